// MD5 under the word digests. The desktop, the server and the tools take it from OpenSSL
// (md5_openssl.cpp); the browser build, which has no OpenSSL, from its own source
// (web/crypto_web.cpp). The same known-answer tests run on both.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace words {

// MD5 of the parts one after another; all zeros if the digest fails, which no word file
// holds in practice, so a broken crypto library rejects words instead of crashing.
[[nodiscard]] std::array<std::uint8_t, 16> md5OfParts(std::span<const std::string_view> parts);

} // namespace words
