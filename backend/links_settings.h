// Settings of the dynamic-link service: the "links" object inside the settings' "server"
// object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backend::links {

struct Settings {
    // Deep links the service shortens start with one of these; empty: any http(s) link.
    std::vector<std::string> deepLinkPrefixes;
    // Referrals credited to one player per day at most.
    int referralDailyLimit = 20;
    // An account counts as made through a link when it was made this long after the
    // link's first opening on the device at most.
    std::int64_t referralWindowSeconds = 24 * 3600;
};

}  // namespace backend::links
