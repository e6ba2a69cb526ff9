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

namespace {

// Twenty digits in a row: a whole number that may not fit 64 bits.
bool longDigitRun(std::string_view text) {
    int run = 0;
    for (const char c : text) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run >= 20) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FormKey key = formKey("fuzzPass#11");
    static constexpr std::string_view kNames[] = {"userId", "data"};
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::array<backend::FormText, 2> texts;
    (void)backend::decodeFormTexts(in, key, kNames, texts);

    // The input as the word log: a JSON object exactly when the tree takes it for one, but
    // for a whole number past 64 bits, which the tree reads as a fraction, and for a NUL
    // byte, where the tree stops reading; the decoder refuses both.
    std::string log(in);
    const auto decoded = backend::decodeWordLog(log);
    const bool isObject = engine::parseJson(in, engine::JsonShape::Object).ok();
    if (decoded.has_value() && !isObject) __builtin_trap();
    if (!decoded.has_value() && isObject && !longDigitRun(in) && in.find('\0') == std::string_view::npos) {
        __builtin_trap();
    }

    // The input inside a form, as its encrypted text: the decoder reads what the tree reads.
    const std::string body = encodeForm({{"data", std::string(in)}}, key);
    const DecodedForm tree = decodeForm(body, key);
    if (backend::decodeFormTexts(body, key, kNames, texts) != FormError::None || !tree || !texts[1].present ||
        texts[1].value != tree.fields["data"].get<std::string>()) {
        __builtin_trap();
    }
    return 0;
}
