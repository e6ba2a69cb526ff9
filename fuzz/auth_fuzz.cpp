// The authentication service's helpers that read what clients send: ID and provider
// tokens, the Authorization header, e-mail addresses, Base64url.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "auth/crypto.h"
#include "auth/mail.h"
#include "auth/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace backend::auth;
    static const bool ready = cryptoReady();
    if (!ready) { std::fputs("auth fuzz: check 1 failed\n", stderr); __builtin_trap(); }
    static const Tokens tokens("a fuzzing key that is long enough to sign with");
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    constexpr std::int64_t kNow = 1'800'000'000;
    // Nothing made up passes as a token of the key.
    if (tokens.verifyIdToken(in, kNow) || tokens.verifyProviderToken(in, kNow)) { std::fputs("auth fuzz: check 2 failed\n", stderr); __builtin_trap(); }
    (void)bearerToken(in);
    if (const auto address = normalEmail(in)) {
        if (normalEmail(*address) != address) { std::fputs("auth fuzz: check 3 failed\n", stderr); __builtin_trap(); }
    }
    if (!in.empty() && fromBase64Url(base64Url(in)) != std::string(in)) { std::fputs("auth fuzz: check 4 failed\n", stderr); __builtin_trap(); }
    (void)fromBase64Url(in);
    // A token of the key for any user id (28 letters and digits) verifies as that user.
    std::string uid;
    for (const char c : in) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && uid.size() < 28) uid += c;
    }
    uid.resize(28, 'Q');
    const auto claims = tokens.verifyIdToken(tokens.idToken(uid, kNow, 3600), kNow);
    if (!claims || claims->uid != uid) { std::fputs("auth fuzz: check 5 failed\n", stderr); __builtin_trap(); }
    return 0;
}
