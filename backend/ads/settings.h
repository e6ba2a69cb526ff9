// Settings of the house advertising network's server part: the "ads" object inside the
// settings' "server" object. Every value has a working default; a key file left empty
// sits beside the database.
#pragma once

#include <cstdint>
#include <string>

namespace backend::ads {

struct Settings {
    // File holding the key that signs video tickets and reward receipts; made with a new
    // random key when missing.
    std::string keyFile;
    // Seconds a rewarded video runs before it earns its reward.
    std::int64_t videoSeconds = 15;
    // How long after its start a video can still be reported watched.
    std::int64_t ticketSeconds = 3600;
    // How long a receipt can still be redeemed for its reward.
    std::int64_t receiptSeconds = 86400;
};

// Why the settings cannot be used; empty when they can.
[[nodiscard]] std::string validate(const Settings& s);

}  // namespace backend::ads
