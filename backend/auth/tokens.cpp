/*
 * Signs and checks compact HMAC-SHA256 tokens of two kinds, and takes the token out of an
 * Authorization header. Both kinds go through the same pair of helpers: sign serialises the claims
 * and appends the MAC, open undoes this and gives back claims whose issuer, audience, subject and
 * times have been checked. The public methods add the key and audience of their kind and turn the
 * JSON into a plain struct. The two derived keys are set in the constructor and the methods are
 * const; the current time comes from the caller.
 */
#include "auth/tokens.h"

#include <nlohmann/json.hpp>

#include "auth/crypto.h"

namespace backend::auth {

namespace {

using nlohmann::json;

constexpr std::string_view kIssuer = "qor-auth";
constexpr std::string_view kIdAudience = "qor";
constexpr std::string_view kProviderAudience = "qor-dev-provider";
constexpr std::size_t kMaxTokenLength = 4096;
// A token issued this far in the future (a clock set back) is still taken.
constexpr std::int64_t kClockSkew = 300;

// Encoded once and kept, because signing and checking both need it. open compares this exact text,
// so changing even the member order here makes tokens already issued fail.
const std::string& header() {
    static const std::string h = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    return h;
}

// The result is the raw MAC bytes held in a string, not text; it may contain zero bytes and serves
// as an HMAC key.
std::string derive(std::string_view signingKey, std::string_view purpose) {
    const Mac mac = hmacSha256(signingKey, purpose);
    return {reinterpret_cast<const char*>(mac.data()), mac.size()};
}

// The MAC covers the encoded text, not the JSON, so open can check a token without serialising its
// claims again.
std::string sign(const std::string& key, const json& claims) {
    std::string text = header() + "." + base64Url(claims.dump());
    const Mac mac = hmacSha256(key, text);
    return text + "." + base64Url({reinterpret_cast<const char*>(mac.data()), mac.size()});
}

// The claims of a token that carries this key's signature, is meant for `audience` and is
// valid at `now`.
std::optional<json> open(const std::string& key, std::string_view token, std::string_view audience,
                         std::int64_t now) {
    if (token.size() > kMaxTokenLength) return std::nullopt;
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Without a dot both searches give npos; with a single dot both give the same position. Either
    // way there are no three parts.
    if (firstDot == std::string_view::npos || firstDot == lastDot) return std::nullopt;
    // The header is fixed: no token chooses its own algorithm.
    if (token.substr(0, firstDot) != header()) return std::nullopt;
    const auto macText = fromBase64Url(token.substr(lastDot + 1));
    // The copy below writes into a fixed-size array, so the decoded length has to match exactly
    // first.
    if (!macText || macText->size() != Mac{}.size()) return std::nullopt;
    Mac given{};
    std::copy(macText->begin(), macText->end(), given.begin());
    // The claims are decoded and parsed after this check, so the JSON parser sees just text that
    // was signed with this key.
    if (!sameMac(hmacSha256(key, token.substr(0, lastDot)), given)) return std::nullopt;

    const auto claimsText = fromBase64Url(token.substr(firstDot + 1, lastDot - firstDot - 1));
    if (!claimsText) return std::nullopt;
    // With exceptions turned off, a parse failure gives a discarded value, which the object test
    // then refuses.
    json claims = json::parse(*claimsText, nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    // A missing or non-string claim reads as empty, which matches neither the issuer nor the
    // audience and is refused as a subject.
    const auto text = [&](const char* name) {
        const auto it = claims.find(name);
        return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto iat = claims.find("iat");
    const auto exp = claims.find("exp");
    if (text("iss") != kIssuer || text("aud") != audience || text("sub").empty()) return std::nullopt;
    if (iat == claims.end() || !iat->is_number_integer() || exp == claims.end() || !exp->is_number_integer()) {
        return std::nullopt;
    }
    // The expiry second itself is already too late: issued at 1000 for 3600 seconds, a token
    // passes at 4599 and fails at 4600. With the clock at 1000, an issue time of 1300 is taken and
    // 1301 is not.
    if (exp->get<std::int64_t>() <= now || iat->get<std::int64_t>() > now + kClockSkew) return std::nullopt;
    return claims;
}

}  // namespace

Tokens::Tokens(std::string_view signingKey)
    : idKey_(derive(signingKey, "qor-auth id token")), providerKey_(derive(signingKey, "qor-auth provider token")) {}

std::string Tokens::idToken(const std::string& uid, std::int64_t now, std::int64_t lifetime) const {
    return sign(idKey_, {{"iss", kIssuer}, {"aud", kIdAudience}, {"sub", uid}, {"iat", now}, {"exp", now + lifetime}});
}

std::optional<IdClaims> Tokens::verifyIdToken(std::string_view token, std::int64_t now) const {
    const auto claims = open(idKey_, token, kIdAudience, now);
    if (!claims) return std::nullopt;
    // These reads rely on open having checked that all three members exist with these types.
    IdClaims c{(*claims)["sub"].get<std::string>(), (*claims)["iat"].get<std::int64_t>(),
               (*claims)["exp"].get<std::int64_t>()};
    if (!looksLikeUserId(c.uid)) return std::nullopt;
    return c;
}

std::string Tokens::providerToken(const std::string& account, const std::vector<std::string>& permissions,
                                  std::int64_t now, std::int64_t lifetime) const {
    return sign(providerKey_, {{"iss", kIssuer},
                               {"aud", kProviderAudience},
                               {"sub", account},
                               {"scope", permissions},
                               {"iat", now},
                               {"exp", now + lifetime}});
}

std::optional<ProviderClaims> Tokens::verifyProviderToken(std::string_view token, std::int64_t now) const {
    const auto claims = open(providerKey_, token, kProviderAudience, now);
    if (!claims) return std::nullopt;
    ProviderClaims c{(*claims)["sub"].get<std::string>(), {}, (*claims)["iat"].get<std::int64_t>(),
                     (*claims)["exp"].get<std::int64_t>()};
    // The scope is not among the claims open checks: a missing one gives no permissions, and
    // entries that are not strings are skipped.
    if (const auto scope = claims->find("scope"); scope != claims->end() && scope->is_array()) {
        for (const json& p : *scope) {
            if (p.is_string()) c.permissions.push_back(p.get<std::string>());
        }
    }
    return c;
}

// The scheme matches in any letter case. The result is a view into the argument, so the header
// text must outlive it.
std::optional<std::string_view> bearerToken(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = authorization[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return std::nullopt;
    }
    std::string_view token = authorization.substr(scheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token.empty()) return std::nullopt;
    return token;
}

}  // namespace backend::auth
