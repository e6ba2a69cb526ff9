/*
 * Signs claims into compact tokens and reads them back, with a separate key for each kind of
 * token. sign() and open() do the shared work, while the Tokens methods choose the key and
 * audience and turn the claims that come back into their own structs. Both directions depend on
 * the same header() text and on a MAC taken over the encoded parts, so a change to one must be
 * matched in the other. The caller passes in the time; no clock is read here.
 */
#include "auth/tokens.h"

#include <nlohmann/json.hpp>

#include "auth/crypto.h"
#include "json_scan.h"

namespace backend::auth {

namespace {

using nlohmann::json;

constexpr std::string_view kIssuer = "qor-auth";
constexpr std::string_view kIdAudience = "qor";
constexpr std::string_view kProviderAudience = "qor-dev-provider";
constexpr std::size_t kMaxTokenLength = 4096;
// A token issued this far in the future (a clock set back) is still taken.
constexpr std::int64_t kClockSkew = 300;

const std::string& header() {
    static const std::string h = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    return h;
}

// The key is the raw MAC of the purpose text, so it can hold zero bytes and is built with an
// explicit length. Changing a purpose text changes the key, and tokens signed before that no
// longer verify.
std::string derive(std::string_view signingKey, std::string_view purpose) {
    const Mac mac = hmacSha256(signingKey, purpose);
    return {reinterpret_cast<const char*>(mac.data()), mac.size()};
}

std::string sign(const std::string& key, const json& claims) {
    std::string text = header() + "." + base64Url(claims.dump());
    const Mac mac = hmacSha256(key, text);
    return text + "." + base64Url({reinterpret_cast<const char*>(mac.data()), mac.size()});
}

// The claims of a token, as the checks below read them.
struct Claims {
    std::string sub;
    std::int64_t iat = 0;
    std::int64_t exp = 0;
    std::vector<std::string> scope;
};

// An integer member as the signer wrote it; a fraction or another type is none.
std::optional<std::int64_t> integerMember(const simdjson::dom::object& o, std::string_view name) {
    const auto v = o[name];
    if (v.error()) return std::nullopt;
    if (std::int64_t i = 0; v.get(i) == simdjson::SUCCESS) return i;
    // One above the signed range reads as it always did, wrapped.
    if (std::uint64_t u = 0; v.get(u) == simdjson::SUCCESS) return static_cast<std::int64_t>(u);
    return std::nullopt;
}

// The view points into the parsed document, so whatever must outlive the parse has to be copied. A
// missing member and one that is not a string both read as empty.
std::string_view textMember(const simdjson::dom::object& o, std::string_view name) {
    std::string_view t;
    return o[name].get(t) == simdjson::SUCCESS ? t : std::string_view{};
}

// The claims of a token that carries this key's signature, is meant for `audience` and is
// valid at `now`. Read without a JSON tree: this runs for every request that carries one.
std::optional<Claims> open(const std::string& key, std::string_view token, std::string_view audience,
                           std::int64_t now, bool withScope) {
    if (token.size() > kMaxTokenLength) return std::nullopt;
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // In "a.b" the first and last dot are both at 1, so it is refused: three parts need two
    // distinct dots.
    if (firstDot == std::string_view::npos || firstDot == lastDot) return std::nullopt;
    // The header is fixed: no token chooses its own algorithm.
    if (token.substr(0, firstDot) != header()) return std::nullopt;
    const auto macText = fromBase64Url(token.substr(lastDot + 1));
    // The length has to match before the copy below, because `given` is a fixed array.
    if (!macText || macText->size() != Mac{}.size()) return std::nullopt;
    Mac given{};
    std::copy(macText->begin(), macText->end(), given.begin());
    // The MAC covers everything before the last dot, which is the text sign() hashed. Checking it
    // here means only claims signed with this key reach the JSON parser.
    if (!sameMac(hmacSha256(key, token.substr(0, lastDot)), given)) return std::nullopt;

    auto claimsText = fromBase64Url(token.substr(firstDot + 1, lastDot - firstDot - 1));
    if (!claimsText) return std::nullopt;
    // simdjson may read past the end of its input, so the text is padded before it is parsed.
    json_scan::pad(*claimsText);
    simdjson::dom::object o;
    if (json_scan::parse(*claimsText).get(o) != simdjson::SUCCESS) return std::nullopt;
    Claims c;
    c.sub = std::string(textMember(o, "sub"));
    if (textMember(o, "iss") != kIssuer || textMember(o, "aud") != audience || c.sub.empty()) return std::nullopt;
    const auto iat = integerMember(o, "iat");
    const auto exp = integerMember(o, "exp");
    if (!iat || !exp) return std::nullopt;
    // Expiry is exclusive and the skew inclusive: at now = 1000 a token with exp 1000 is refused,
    // one with iat 1300 is taken and one with iat 1301 is not.
    if (*exp <= now || *iat > now + kClockSkew) return std::nullopt;
    c.iat = *iat;
    c.exp = *exp;
    // A missing scope is no error and leaves the list empty; entries that are not strings are
    // skipped.
    if (simdjson::dom::array scope; withScope && o["scope"].get(scope) == simdjson::SUCCESS) {
        for (const auto p : scope) {
            if (std::string_view t; p.get(t) == simdjson::SUCCESS) c.scope.emplace_back(t);
        }
    }
    return c;
}

}  // namespace

Tokens::Tokens(std::string_view signingKey)
    : idKey_(derive(signingKey, "qor-auth id token")), providerKey_(derive(signingKey, "qor-auth provider token")) {}

std::string Tokens::idToken(const std::string& uid, std::int64_t now, std::int64_t lifetime) const {
    return sign(idKey_, {{"iss", kIssuer}, {"aud", kIdAudience}, {"sub", uid}, {"iat", now}, {"exp", now + lifetime}});
}

std::optional<IdClaims> Tokens::verifyIdToken(std::string_view token, std::int64_t now) const {
    auto claims = open(idKey_, token, kIdAudience, now, false);
    if (!claims) return std::nullopt;
    IdClaims c{std::move(claims->sub), claims->iat, claims->exp};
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
    auto claims = open(providerKey_, token, kProviderAudience, now, true);
    if (!claims) return std::nullopt;
    return ProviderClaims{std::move(claims->sub), std::move(claims->scope), claims->iat, claims->exp};
}

// The scheme matches in either case, so "BEARER  abc " yields "abc". The result is a view into the
// header value and lives no longer than that.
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
    // A value of "Bearer" and several spaces passes the length check but has nothing left after
    // trimming.
    if (token.empty()) return std::nullopt;
    return token;
}

}  // namespace backend::auth
