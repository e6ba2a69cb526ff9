// The cipher's primitives under the text cipher: AES-CBC and SHA-256. The desktop, the
// server and the tools take them from OpenSSL (cipher_openssl.cpp); the browser build,
// which has no OpenSSL, from its own source (web/crypto_web.cpp). The same known-answer
// tests run on both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sec_primitives {

using Bytes = std::span<const std::uint8_t>;

// AES-CBC with PKCS#7 padding; the key length (16, 24 or 32) picks AES-128, -192 or -256.
// None for a bad key or IV (16 bytes) size.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> aesCbcEncrypt(Bytes key, Bytes iv, Bytes plain);

enum class DecryptFailure { None, BadKey, BadPadding };
// Decrypts whole blocks into out; BadPadding for a wrong key or a damaged last block.
[[nodiscard]] DecryptFailure aesCbcDecrypt(Bytes key, Bytes iv, Bytes cipher, std::vector<std::uint8_t>& out);

[[nodiscard]] std::array<std::uint8_t, 32> sha256(Bytes data);

} // namespace sec_primitives
