#include "cipher_primitives.h"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace sec_primitives {
namespace {

const EVP_CIPHER* cipherFor(std::size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: return nullptr;
    }
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

} // namespace

std::optional<std::vector<std::uint8_t>> aesCbcEncrypt(Bytes key, Bytes iv, Bytes plain) {
    const EVP_CIPHER* cipher = cipherFor(key.size());
    if (cipher == nullptr || iv.size() != 16) return std::nullopt;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    std::vector<std::uint8_t> out(plain.size() + 16);
    int len = 0;
    int fin = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &len, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &fin) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(len + fin));
    return out;
}

DecryptFailure aesCbcDecrypt(Bytes key, Bytes iv, Bytes cipherText, std::vector<std::uint8_t>& out) {
    const EVP_CIPHER* cipher = cipherFor(key.size());
    if (cipher == nullptr || iv.size() != 16) return DecryptFailure::BadKey;
    // One context a thread, set anew for each text: its allocation was a cost of every form.
    // It keeps the key it was last set with (a server has one): then only the IV is set,
    // as the key's setting (a fetch of the cipher and its key schedule) was most of a form.
    thread_local const CtxPtr ctx(EVP_CIPHER_CTX_new());
    thread_local std::vector<std::uint8_t> keyHeld;
    const bool sameKey = keyHeld.size() == key.size() && std::equal(key.begin(), key.end(), keyHeld.begin());
    out.resize(cipherText.size() + 16);
    int len = 0;
    int fin = 0;
    const int set = !ctx          ? 0
                    : sameKey     ? EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv.data())
                                  : EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data());
    if (set == 1 && !sameKey) keyHeld.assign(key.begin(), key.end());
    if (set != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &len, cipherText.data(), static_cast<int>(cipherText.size())) != 1) {
        keyHeld.clear();
        return DecryptFailure::BadKey;
    }
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &fin) != 1) {
        keyHeld.clear();
        return DecryptFailure::BadPadding;
    }
    out.resize(static_cast<std::size_t>(len + fin));
    return DecryptFailure::None;
}

std::array<std::uint8_t, 32> sha256(Bytes data) {
    std::array<std::uint8_t, 32> out{};
    SHA256(data.data(), data.size(), out.data());
    return out;
}

} // namespace sec_primitives
