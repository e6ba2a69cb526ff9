// Tokens the authentication service signs and checks: ID tokens of its users and the
// access tokens of its development identity provider.
//
// Both have the compact JWT form  base64url(header) "." base64url(claims) "." base64url(mac)
// with the fixed header {"alg":"HS256","typ":"JWT"} and an HMAC-SHA256 over the first two
// parts. Each kind has its own key, derived from the service's signing key, and its own
// audience, so that a token of one kind never passes as the other.
//   ID token claims:        {"iss":"qor-auth","aud":"qor","sub":<user id>,"iat":<s>,"exp":<s>}
//   Provider token claims:  {"iss":"qor-auth","aud":"qor-dev-provider","sub":<account>,
//                            "scope":[<permission>...],"iat":<s>,"exp":<s>}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::auth {

struct IdClaims {
    std::string uid;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
};

struct ProviderClaims {
    std::string account;
    std::vector<std::string> permissions;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
};

class Tokens {
public:
    explicit Tokens(std::string_view signingKey);

    [[nodiscard]] std::string idToken(const std::string& uid, std::int64_t now, std::int64_t lifetime) const;
    // None for a token that is malformed, signed with another key, of the other kind or
    // expired at `now` (Unix seconds).
    [[nodiscard]] std::optional<IdClaims> verifyIdToken(std::string_view token, std::int64_t now) const;

    [[nodiscard]] std::string providerToken(const std::string& account, const std::vector<std::string>& permissions,
                                            std::int64_t now, std::int64_t lifetime) const;
    [[nodiscard]] std::optional<ProviderClaims> verifyProviderToken(std::string_view token, std::int64_t now) const;

private:
    std::string idKey_;
    std::string providerKey_;
};

// The token of an "Authorization: Bearer <token>" header value.
[[nodiscard]] std::optional<std::string_view> bearerToken(std::string_view authorization);

}  // namespace backend::auth
