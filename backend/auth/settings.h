// Settings of the authentication service: the "auth" object inside the settings' "server"
// object. Every value has a working default; paths left empty sit beside the database.
#pragma once

#include <cstdint>
#include <string>

namespace backend::auth {

struct Settings {
    // File holding the token signing key; made with a new random key when missing.
    std::string keyFile;
    std::int64_t idTokenSeconds = 3600;
    // Failed sign-ins for one address within the window that block it for a while.
    int signInFailureLimit = 5;
    std::int64_t signInFailureWindowSeconds = 300;
    std::int64_t signInBlockSeconds = 900;
    // Failed sign-ins from one client address, whatever the e-mail addresses, within the
    // window that block the client address for signInBlockSeconds.
    int signInAddressFailureLimit = 20;
    std::int64_t signInAddressWindowSeconds = 600;
    // Sign-ups from one client address within the window.
    int signUpLimit = 100;
    std::int64_t signUpWindowSeconds = 3600;
    // Reset mails asked for from one client address, and sent to one e-mail address,
    // within the window.
    int resetMailAddressLimit = 10;
    int resetMailEmailLimit = 3;
    std::int64_t resetMailWindowSeconds = 3600;
    // A refresh token unused this long expires; each use hands out its successor.
    std::int64_t refreshTokenIdleSeconds = 30 * 86400;
    std::int64_t resetCodeSeconds = 3600;
    // Where reset mails are written, one RFC 5322 file each.
    std::string outbox;
    std::string mailFrom = "Qor <no-reply@qor.example>";
    // Base of the links in mails; empty: http://<bind address>:<port>.
    std::string publicAddress;
    // The local development identity provider (the stand-in for the social network).
    bool developmentProvider = false;
    std::int64_t providerTokenSeconds = 3600;
    // Argon2id cost.
    unsigned long long passwordHashOps = 2;
    std::int64_t passwordHashMemoryKiB = 64 * 1024;
};

// Why the settings cannot be used; empty when they can.
[[nodiscard]] std::string validate(const Settings& s);

}  // namespace backend::auth
