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
