// The text cipher: any text decrypts to a text or an error, never a crash, and what is
// encrypted decrypts to its ASCII form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FormKey key = formKey("fuzzPass#11");
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const Sec sec;
    (void)sec.DecryptString(in, key.key, key.iv);
    (void)base64Decode(in);
    const std::string sealed = sec.EncryptString(in, key.key, key.iv);
    const DecryptResult back = sec.DecryptString(sealed, key.key, key.iv);
    if (!back || back.text != toAscii(in)) __builtin_trap();
    // A key or IV of a wrong size is refused, not read past.
    (void)sec.DecryptString(in, Bytes(data, size < 40 ? size : 40), Bytes(data, size < 16 ? size : 16));
    return 0;
}
