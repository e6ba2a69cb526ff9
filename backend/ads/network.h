// The house advertising network's server part, a module of the reference server under
// /ads/v1/. As real networks do, it confirms a watched rewarded video to the game server
// itself: the client asks it for a video and reports it watched, and only a video that
// ran its length gets a reward receipt for the player, signed with the network's key,
// which "profile/getJokerPack" redeems once.
//
// Operations (POST, JSON body, the player's ID token in "Authorization: Bearer"; errors
// are {"errorCode","errorMessage"} with a 4xx status):
//   rewarded/start    {"adUnitId"?}   -> {"ticket", "seconds"}   the video starts now
//   rewarded/finish   {"ticket"}      -> {"transactionId"}       the video ran its length
// Tickets and receipts carry what they vouch for, signed (HMAC-SHA256 with keys derived
// from the network's key), so the network keeps no state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "ads/settings.h"
#include "reply.h"

namespace backend::ads {

inline constexpr std::string_view kRoutePrefix = "/ads/v1/";

// What a reward receipt vouches for: the player, and the video it was earned with.
struct Receipt {
    std::string uid;
    std::string videoId;
};

class Network {
public:
    // Reads the signing key (making the key file beside the database when it is missing);
    // throws std::runtime_error when it cannot.
    Network(Settings settings, const std::string& database);

    // `operation` is the target's path after the prefix; `caller` the user whose valid ID
    // token the request carries.
    [[nodiscard]] Reply handle(boost::beast::http::verb method, std::string_view operation, const std::string& body,
                               const std::optional<std::string>& caller) const;

    // The receipt, if this network signed it and it may still be redeemed.
    [[nodiscard]] std::optional<Receipt> verifyReceipt(std::string_view receipt) const;

private:
    [[nodiscard]] std::string sign(std::string_view kind, const nlohmann::json& claims) const;
    [[nodiscard]] Reply start(const nlohmann::json& body, const std::string& uid) const;
    [[nodiscard]] Reply finish(const nlohmann::json& body, const std::string& uid) const;
    [[nodiscard]] std::optional<nlohmann::json> open(std::string_view kind, std::string_view token) const;

    Settings settings_;
    std::string key_;
};

}  // namespace backend::ads
