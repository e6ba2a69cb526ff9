/*
 * Decrypts a form into a buffer the thread reuses, parses it there and copies the wanted strings
 * out, so they outlive the next call's overwrite.
 */
#include "form_fields.h"

#include "json_scan.h"

namespace backend {

FormError decodeFormTexts(std::string_view body, const FormKey& key, std::span<const std::string_view> names,
                          std::span<FormText> out) {
    thread_local std::string plain;
    // Reset before the first return, so a failed call leaves no values from an earlier request.
    for (FormText& t : out) t = {};
    if (const FormError e = decryptForm(body, key, plain); e != FormError::None) return e;
    // simdjson reads past the end of its input, so the padding comes before the parse.
    json_scan::pad(plain);
    simdjson::dom::object form;
    if (json_scan::parse(plain).get_object().get(form) != simdjson::SUCCESS) return FormError::NotJsonObject;
    for (const auto [name, value] : form) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (name != names[i]) continue;
            std::string_view text;
            out[i].present = value.get_string().get(text) == simdjson::SUCCESS;
            if (out[i].present) {
                // Room for a second parse: a member may hold a document of its own.
                out[i].value.reserve(text.size() + simdjson::SIMDJSON_PADDING);
                out[i].value.assign(text);
            } else {
                // A later duplicate that is no string undoes the earlier one:
                // {"score":"5","score":7} ends not present and empty.
                out[i].value.clear();
            }
        }
    }
    return FormError::None;
}

}  // namespace backend
