// The error kinds of the authentication service, numbered as the hosted services' SDKs
// number them. The numbers travel in the service's error replies ("errorKind"), so the
// server and the client layer share this one list.
#pragma once

#include <string_view>

namespace engine {

enum class AuthErrorKind : int {
    General = 1,
    EmailAlreadyInUse = 8,
    CredentialAlreadyInUse = 10,
    InvalidEmail = 11,
    WrongPassword = 12,
    TooManyRequests = 13,
    UserNotFound = 14,
    ProviderAlreadyLinked = 15,
    WeakPassword = 23,
    NoSignedInUser = 24,
    MissingEmail = 37,
    MissingPassword = 38,
};

// The kind's name as it stands in an error reply's "errorCode"; "" for a number that is
// not a kind.
[[nodiscard]] constexpr std::string_view authErrorName(AuthErrorKind kind) {
    switch (kind) {
        case AuthErrorKind::General: return "general";
        case AuthErrorKind::EmailAlreadyInUse: return "email-already-in-use";
        case AuthErrorKind::CredentialAlreadyInUse: return "credential-already-in-use";
        case AuthErrorKind::InvalidEmail: return "invalid-email";
        case AuthErrorKind::WrongPassword: return "wrong-password";
        case AuthErrorKind::TooManyRequests: return "too-many-requests";
        case AuthErrorKind::UserNotFound: return "user-not-found";
        case AuthErrorKind::ProviderAlreadyLinked: return "provider-already-linked";
        case AuthErrorKind::WeakPassword: return "weak-password";
        case AuthErrorKind::NoSignedInUser: return "no-signed-in-user";
        case AuthErrorKind::MissingEmail: return "missing-email";
        case AuthErrorKind::MissingPassword: return "missing-password";
    }
    return "";
}

// A number read from a reply as a kind; anything unknown is a general failure.
[[nodiscard]] constexpr AuthErrorKind authErrorKindOf(long long number) {
    const auto kind = static_cast<AuthErrorKind>(static_cast<int>(number));
    return number > 0 && number < 100 && !authErrorName(kind).empty() ? kind : AuthErrorKind::General;
}

// Passwords shorter than this are weak (kind 23); counted in characters.
inline constexpr int kMinPasswordLength = 6;

} // namespace engine
