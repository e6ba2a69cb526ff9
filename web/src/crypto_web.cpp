// MD5, SHA-256 and AES-CBC in the browser build, which has no OpenSSL: the page's
// QorCrypto (qor_page.js), on the audited @noble/hashes and @noble/ciphers packages.
// Synchronous, as the desktop's calls are; the same known-answer tests run on both.
#include "sec/cipher_primitives.h"
#include "words/md5_parts.h"

#include <emscripten.h>

#include <string>

namespace {

// Each writes its result to out and returns its length; -1 for a bad key or padding.
EM_JS(int, qc_md5, (const unsigned char* data, int len, unsigned char* out), {
    return QorCrypto.md5(HEAPU8.subarray(data, data + len), out);
});
EM_JS(int, qc_sha256, (const unsigned char* data, int len, unsigned char* out), {
    return QorCrypto.sha256(HEAPU8.subarray(data, data + len), out);
});
EM_JS(int, qc_aes_cbc, (int encrypt, const unsigned char* key, int keyLen, const unsigned char* iv, const unsigned char* data,
                        int len, unsigned char* out), {
    return QorCrypto.aesCbc(encrypt, HEAPU8.subarray(key, key + keyLen), HEAPU8.subarray(iv, iv + 16),
                            HEAPU8.subarray(data, data + len), out);
});

} // namespace

namespace words {

std::array<std::uint8_t, 16> md5OfParts(std::span<const std::string_view> parts) {
    std::string all;
    for (std::string_view p : parts) all.append(p);
    std::array<std::uint8_t, 16> out{};
    if (qc_md5(reinterpret_cast<const unsigned char*>(all.data()), static_cast<int>(all.size()), out.data()) != 16) return {};
    return out;
}

} // namespace words

namespace sec_primitives {

std::optional<std::vector<std::uint8_t>> aesCbcEncrypt(Bytes key, Bytes iv, Bytes plain) {
    if ((key.size() != 16 && key.size() != 24 && key.size() != 32) || iv.size() != 16) return std::nullopt;
    std::vector<std::uint8_t> out(plain.size() + 16);
    const int n = qc_aes_cbc(1, key.data(), static_cast<int>(key.size()), iv.data(), plain.data(),
                             static_cast<int>(plain.size()), out.data());
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

DecryptFailure aesCbcDecrypt(Bytes key, Bytes iv, Bytes cipher, std::vector<std::uint8_t>& out) {
    if ((key.size() != 16 && key.size() != 24 && key.size() != 32) || iv.size() != 16) return DecryptFailure::BadKey;
    out.assign(cipher.size(), 0);
    const int n = qc_aes_cbc(0, key.data(), static_cast<int>(key.size()), iv.data(), cipher.data(),
                             static_cast<int>(cipher.size()), out.data());
    if (n < 0) return DecryptFailure::BadPadding;
    out.resize(static_cast<std::size_t>(n));
    return DecryptFailure::None;
}

std::array<std::uint8_t, 32> sha256(Bytes data) {
    std::array<std::uint8_t, 32> out{};
    qc_sha256(data.data(), static_cast<int>(data.size()), out.data());
    return out;
}

} // namespace sec_primitives
