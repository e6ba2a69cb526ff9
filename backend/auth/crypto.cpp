/*
 * Puts libsodium behind small functions that take and return strings, arrays and optionals.
 * cryptoReady has to succeed before the others are used, because libsodium asks for its
 * initialisation first. newSecret draws random bytes and passes them through base64Url, and
 * loadOrMakeKey stores such a secret as a new key file or hands an existing file to readKey. The
 * one thing kept between calls is the result of the initialisation.
 */
#include "auth/crypto.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace backend::auth {

namespace {

// Encoder and decoder share this variant, so what base64Url makes fromBase64Url takes back. Its
// alphabet has no '+', '/' or '=', so a secret can stand in a URL query unescaped.
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr std::size_t kMinKeyLength = 32;

// Trailing line ends and spaces are dropped before the length is checked, so the newline that
// loadOrMakeKey writes never becomes part of the key. A file of 31 characters and a newline is
// refused.
std::string readKey(const std::string& path, const std::string& what) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw std::runtime_error("cannot read the " + what + " file " + path);
    std::stringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (key.size() < kMinKeyLength) {
        throw std::runtime_error("the " + what + " in " + path + " is shorter than 32 characters");
    }
    return key;
}

bool alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool cryptoReady() {
    // sodium_init gives 0 the first time, 1 when it was done already and -1 on failure. The static
    // runs it once, even with several threads here, and keeps a failure too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string newUserId() {
    // sizeof counts the closing NUL, so the draw below is over 62 values, 0 to 61, and cannot pick
    // the NUL.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(kUserIdLength, '0');
    // randombytes_uniform draws without modulo bias.
    for (char& c : id) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return id;
}

// Checks the form only; issuedUserId tells whether such a user exists.
bool looksLikeUserId(std::string_view text) {
    if (text.size() != kUserIdLength) return false;
    for (const char c : text) {
        if (!alphanumeric(c)) return false;
    }
    return true;
}

std::string newSecret() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    const std::string text = base64Url({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    // Unlike a plain memset, this is not optimised away.
    sodium_memzero(bytes.data(), bytes.size());
    return text;
}

// Unsalted, so the same secret gives the same digest and can be found by equality in a table.
// Passwords need hashPassword instead.
std::string digestHex(std::string_view secret) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    // 32 bytes give 64 digits, and one place more holds the NUL that sodium_bin2hex writes.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

std::optional<std::string> hashPassword(std::string_view password, const HashCost& cost) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.ops, cost.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::nullopt;
    }
    return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    // Cost and salt are read from the hash string, so old hashes still verify after the configured
    // cost changes.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

Mac hmacSha256(std::string_view key, std::string_view message) {
    // The init, update, final form takes a key of any length; the one-shot call is fixed to 32
    // bytes.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    Mac mac{};
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);
    return mac;
}

bool sameMac(const Mac& a, const Mac& b) { return sodium_memcmp(a.data(), b.data(), a.size()) == 0; }

std::string base64Url(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      kVariant);
    out.resize(out.size() - 1);  // The terminating NUL
    return out;
}

std::optional<std::string> fromBase64Url(std::string_view text) {
    // Room for the result with some to spare: 43 characters give 35 places for 32 bytes.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can stop at a foreign character and still report success,
    // so end must have reached the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, kVariant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string loadOrMakeKey(const std::string& path, const std::string& what) {
    if (std::filesystem::exists(path)) return readKey(path, what);
    const std::string key = newSecret();
    // O_EXCL refuses a file that appeared after the check above; the EEXIST branch then uses that
    // file's key instead of overwriting it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return readKey(path, what);
        throw std::runtime_error("cannot make the " + what + " file " + path + ": " + std::strerror(errno));
    }
    const std::string line = key + "\n";
    // A short write or a failed fsync counts as failure, and the file is removed so that the next
    // start does not read half a key.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write the " + what + " file " + path);
    }
    std::cerr << "qor-server: made a new " << what << " in " << path << '\n';
    return key;
}

}  // namespace backend::auth
