#include "words/md5_parts.h"

// OpenSSL 3 marks its own MD5 functions deprecated in favour of EVP, whose context
// allocates on every initialisation: a word check runs for every word of every replayed
// log, and these work on the stack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/md5.h>

namespace words {

std::array<std::uint8_t, 16> md5OfParts(std::span<const std::string_view> parts) {
    std::array<std::uint8_t, 16> out{};
    MD5_CTX ctx;
    if (MD5_Init(&ctx) != 1) return out;
    for (std::string_view part : parts) {
        if (!part.empty() && MD5_Update(&ctx, part.data(), part.size()) != 1) return {};
    }
    if (MD5_Final(out.data(), &ctx) != 1) return {};
    return out;
}

} // namespace words
#pragma GCC diagnostic pop
