// The encrypted form and its URL encoding: any body decodes to fields or to an error, and
// fields encoded decode to themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FormKey key = formKey("fuzzPass#11");
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    (void)decodeForm(in, key);
    (void)decodePairs(in);
    if (const auto decoded = urlDecode(in)) {
        if (urlDecode(urlEncode(*decoded)) != decoded) __builtin_trap();
    }
    // The input as the value of a field: the form it makes decodes.
    const FormFields fields{{"userId", std::string(in)}};
    const DecodedForm form = decodeForm(encodeForm(fields, key), key);
    if (!form || !form.fields.contains("userId")) __builtin_trap();
    return 0;
}
