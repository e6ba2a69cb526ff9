/*
 * Turns a watched video into a signed reward receipt in two requests without storing anything in
 * between. start() signs a ticket with the player, a random video id, the start time and the
 * length; finish() opens that ticket, checks the player and the time that has passed, and signs a
 * receipt with the same video id, which verifyReceipt() later opens. sign() and open() are the two
 * halves of one token format and have to change together.
 */
#include "ads/network.h"

#include <filesystem>

#include "auth/crypto.h"
#include "platform/json_parse.h"
#include "schedule.h"

namespace backend::ads {

namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;

constexpr std::size_t kMaxToken = 512;
constexpr std::size_t kMaxAdUnit = 64;

// Videos are timed on the server's clock, which runs at the clock rate the game's clock
// runs at, so a video counted down in game time has run its length here too.
std::int64_t nowSeconds() { return nowMs() / 1000; }

// A missing member and one of another type both read as "", so callers need a single test for
// empty.
std::string text(const json& j, const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string validate(const Settings& s) {
    if (s.videoSeconds < 1 || s.videoSeconds > 600) return "ads: videoSeconds must lie in 1..600";
    // With videoSeconds 15 and ticketSeconds 10, finish() would call a video cut short after 12
    // seconds and its ticket expired after 16, so no reward could be earned.
    if (s.ticketSeconds < s.videoSeconds || s.receiptSeconds < 60) {
        return "ads: ticketSeconds must be at least videoSeconds, and receiptSeconds at least 60";
    }
    return {};
}

Network::Network(Settings settings, const std::string& database) : settings_(std::move(settings)) {
    if (!auth::cryptoReady()) throw std::runtime_error("libsodium cannot be initialised");
    // A bare database name such as "game.db" has an empty parent path; the key file then lands in
    // the working directory.
    if (settings_.keyFile.empty()) {
        settings_.keyFile = (std::filesystem::path(database).parent_path() / "qor-ads.key").string();
    }
    key_ = auth::loadOrMakeKey(settings_.keyFile, "advertising signing key");
}

// base64url(claims) "." base64url(HMAC-SHA256 of kind "." that text); each kind has its
// own key, so a ticket never passes as a receipt.
std::string Network::sign(std::string_view kind, const json& claims) const {
    // The HMAC covers the encoded text, so open() can check it before it decodes or parses
    // anything.
    const std::string body = auth::base64Url(claims.dump());
    const auth::Mac kindKey = auth::hmacSha256(key_, kind);
    const auth::Mac mac = auth::hmacSha256({reinterpret_cast<const char*>(kindKey.data()), kindKey.size()}, body);
    return body + "." + auth::base64Url({reinterpret_cast<const char*>(mac.data()), mac.size()});
}

std::optional<json> Network::open(std::string_view kind, std::string_view token) const {
    if (token.size() > kMaxToken) return std::nullopt;
    const auto dot = token.find('.');
    if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
    const auto given = auth::fromBase64Url(token.substr(dot + 1));
    // The length has to be checked before the copy below, which would otherwise write past the
    // fixed array.
    if (!given || given->size() != auth::Mac{}.size()) return std::nullopt;
    auth::Mac mac{};
    std::copy(given->begin(), given->end(), mac.begin());
    const auth::Mac kindKey = auth::hmacSha256(key_, kind);
    if (!auth::sameMac(auth::hmacSha256({reinterpret_cast<const char*>(kindKey.data()), kindKey.size()},
                                        token.substr(0, dot)),
                       mac)) {
        return std::nullopt;
    }
    const auto claims = auth::fromBase64Url(token.substr(0, dot));
    if (!claims) return std::nullopt;
    // With exceptions off, text that does not parse gives a discarded value, which is_object()
    // refuses as well.
    json j = json::parse(*claims, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

Reply Network::handle(verb method, std::string_view operation, const std::string& body,
                      const std::optional<std::string>& caller) const {
    const bool known = operation == "rewarded/start" || operation == "rewarded/finish";
    if (!known) return errorReply(ErrorCode::AdUnknownOperation, "unknown operation");
    if (method != verb::post) return errorReply(ErrorCode::AdWrongMethod, "use POST");
    const json parsed = engine::parseJson(body, engine::JsonShape::Object).value;
    if (!parsed.is_object()) return errorReply(ErrorCode::AdMalformedRequest, "the request is not a JSON object");
    // A video is watched by a player the authentication service vouches for.
    if (!caller) return errorReply(ErrorCode::AdNoIdToken, "the request carries no valid ID token");
    return operation == "rewarded/start" ? start(parsed, *caller) : finish(parsed, *caller);
}

Reply Network::start(const json& body, const std::string& uid) const {
    const std::string unit = text(body, "adUnitId");
    if (unit.size() > kMaxAdUnit) return errorReply(ErrorCode::AdMalformedRequest, "adUnitId is too long");
    // "start" is in milliseconds and "len" in seconds. The length travels in the ticket, so a
    // changed setting does not alter videos already running.
    const json claims = {{"sub", uid},
                         {"vid", auth::newSecret().substr(0, 22)},
                         {"start", nowMs()},
                         {"len", settings_.videoSeconds}};
    return jsonReply(status::ok, json({{"ticket", sign("ticket", claims)}, {"seconds", settings_.videoSeconds}}).dump());
}

Reply Network::finish(const json& body, const std::string& uid) const {
    auto claims = open("ticket", text(body, "ticket"));
    // operator[] adds a null for a missing claim, so an absent claim fails the type test like a
    // wrong one.
    if (!claims || !(*claims)["start"].is_number_integer() || !(*claims)["len"].is_number_integer() ||
        !(*claims)["vid"].is_string()) {
        return errorReply(ErrorCode::AdMalformedRequest, "not a ticket of this network");
    }
    if (text(*claims, "sub") != uid) return errorReply(ErrorCode::AdAnotherPlayersTicket, "the ticket is another player's");
    // For a length of 15, 14999 ms is too short and 15000 ms is enough; a ticket is still good at
    // exactly ticketSeconds.
    const std::int64_t ran = nowMs() - (*claims)["start"].get<std::int64_t>();
    if (ran < (*claims)["len"].get<std::int64_t>() * 1000) {
        return errorReply(ErrorCode::AdVideoCutShort, "the video has not run its length");
    }
    if (ran > settings_.ticketSeconds * 1000) return errorReply(ErrorCode::AdTicketExpired, "the ticket has expired");
    // Finishing one ticket twice gives receipts with the same "vid", so the video stays
    // recognisable when a receipt is redeemed.
    const json receipt = {{"sub", uid}, {"vid", (*claims)["vid"]}, {"iat", nowSeconds()}};
    return jsonReply(status::ok, json({{"transactionId", sign("receipt", receipt)}}).dump());
}

std::optional<Receipt> Network::verifyReceipt(std::string_view receipt) const {
    auto claims = open("receipt", receipt);
    if (!claims || !(*claims)["iat"].is_number_integer()) return std::nullopt;
    const std::string uid = text(*claims, "sub");
    const std::string vid = text(*claims, "vid");
    if (uid.empty() || vid.empty()) return std::nullopt;
    const std::int64_t age = nowSeconds() - (*claims)["iat"].get<std::int64_t>();
    // A receipt dated up to 300 seconds ahead of this clock still passes, which allows for a clock
    // set back or another machine's clock.
    if (age < -300 || age > settings_.receiptSeconds) return std::nullopt;
    return Receipt{uid, vid};
}

}  // namespace backend::ads
