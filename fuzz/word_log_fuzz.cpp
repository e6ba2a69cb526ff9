// The decoders of the busiest routes, which read no JSON tree: any body gives texts or an
// error, and any text a word log or none, as the tree sees it; nothing crashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "form_fields.h"
#include "platform/json_parse.h"
#include "word_log_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FormKey key = formKey("fuzzPass#11");
    static constexpr std::string_view kNames[] = {"userId", "data"};
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::array<backend::FormText, 2> texts;
    (void)backend::decodeFormTexts(in, key, kNames, texts);

    // The input as the word log: a JSON object exactly when the tree takes it for one.
    std::string log(in);
    const auto decoded = backend::decodeWordLog(log);
    if (decoded.has_value() != engine::parseJson(in, engine::JsonShape::Object).ok()) __builtin_trap();

    // The input inside a form, as its encrypted text: the decoder reads what the tree reads.
    const std::string body = encodeForm({{"data", std::string(in)}}, key);
    const DecodedForm tree = decodeForm(body, key);
    if (backend::decodeFormTexts(body, key, kNames, texts) != FormError::None || !tree || !texts[1].present ||
        texts[1].value != tree.fields["data"].get<std::string>()) {
        __builtin_trap();
    }
    return 0;
}
