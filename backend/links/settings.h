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
    // A referral is credited once the friend has this many ranked games.
    int referralMinRankedGames = 1;
    // Referrals reported from one client address per day at most.
    int referralsPerAddressPerDay = 5;
    // The landing page's "Get Qor" button and preview image take only addresses that
    // start with one of these; an address of neither list is refused.
    std::vector<std::string> storeAddresses;
    std::vector<std::string> imageAddresses;
    // Short links a signed-in player may make per hour.
    int shortLinksPerHour = 30;
};

}  // namespace backend::links
