// The authentication service's cryptography, all from libsodium: random ids and secrets,
// Argon2id password hashes, HMAC-SHA256, SHA-256, unpadded URL-safe Base64, and the
// key files of the server's signing keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend::auth {

// Initialises libsodium; false when it cannot be used (no random source).
[[nodiscard]] bool cryptoReady();

inline constexpr std::size_t kUserIdLength = 28;

// 28 letters and digits from the system's cryptographic random source.
[[nodiscard]] std::string newUserId();
[[nodiscard]] bool looksLikeUserId(std::string_view text);

// A secret handed out once (refresh token, reset code): 32 random bytes, Base64URL.
[[nodiscard]] std::string newSecret();

// Secrets are stored only as this digest: SHA-256 in hex.
[[nodiscard]] std::string digestHex(std::string_view secret);

struct HashCost {
    unsigned long long ops = 2;
    std::size_t memoryBytes = 64u << 20;
};

// An Argon2id hash string (algorithm, cost and salt included); none if out of memory.
[[nodiscard]] std::optional<std::string> hashPassword(std::string_view password, const HashCost& cost);
[[nodiscard]] bool verifyPassword(const std::string& hash, std::string_view password);

using Mac = std::array<std::uint8_t, 32>;
[[nodiscard]] Mac hmacSha256(std::string_view key, std::string_view message);
// Constant time.
[[nodiscard]] bool sameMac(const Mac& a, const Mac& b);

[[nodiscard]] std::string base64Url(std::string_view bytes);
// A signing key kept in a file only the server reads: read it, or make the file with a
// new random key when it is missing. `what` names the key in messages. Throws
// std::runtime_error when it cannot.
[[nodiscard]] std::string loadOrMakeKey(const std::string& path, const std::string& what);
[[nodiscard]] std::optional<std::string> fromBase64Url(std::string_view text);

}  // namespace backend::auth
