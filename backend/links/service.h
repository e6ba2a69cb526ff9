// The dynamic-link service of the reference server, which the client's invitation links
// use: it shortens a long dynamic link into a short link on the server's own address,
// serves each short link as a small landing page (the preview's title, description and
// image as the page's meta data, a button that opens Qor through its "qor:" scheme), and
// resolves a short link for the app that was opened with it, noting the first link
// opened on each device.
//
//   POST /links/v1/shortLinks  {"longDynamicLink","suffix":{"option":"SHORT"|"UNGUESSABLE"}}
//                              -> {"shortLink","previewLink","warning":[...]}
//                              with a signed-in player's ID token ("Authorization: Bearer"),
//                              at most shortLinksPerHour an hour for each player
//   POST /links/v1/open        {"shortLink","device"?} -> {"link","firstOpen"}
//   GET  /l/<code>             the landing page
//
// Errors are {"errorCode","errorMessage"} with a 4xx status ("EL1" malformed request,
// "EL2" deep link not allowed, "EL3" unknown link, "EL5" too many short links, with
// Retry-After; "EA1" no valid ID token). Store and image addresses the settings do not
// list are left out of a link (named in its warnings), and never shown on its page.
//
// A referral is credited only through these openings (see referralRefusal).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/verb.hpp>

#include "links/settings.h"
#include "sec.h"
#include "change_reply.h"

namespace backend::links {

inline constexpr std::string_view kApiPrefix = "/links/v1/";
inline constexpr std::string_view kPagePrefix = "/l/";
inline constexpr std::size_t kMaxLongLink = 4096;

// The service's tables: the short links, the first link opened on each device, and the
// referrals credited (one per new account).
inline constexpr const char* kSchema = R"sql(
CREATE TABLE short_links (
    code TEXT PRIMARY KEY,
    deep_link TEXT NOT NULL,
    referrer TEXT NOT NULL,
    params TEXT NOT NULL,
    created_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE link_opens (
    device TEXT PRIMARY KEY,
    code TEXT NOT NULL REFERENCES short_links(code),
    opened_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE referral_credits (
    friend_uid TEXT PRIMARY KEY,
    referrer_id INTEGER NOT NULL,
    device TEXT NOT NULL,
    day INTEGER NOT NULL,
    at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX referral_credits_by_day ON referral_credits (referrer_id, day);
)sql";

// The query parameters of a URL, percent-decoded; none when one does not decode.
[[nodiscard]] std::optional<FormFields> queryParameters(std::string_view url);

// Why a referral by this device's account is not credited to the referrer; none when it
// is to be. The device's first opened short link must be the referrer's, the friend's
// account must have been made after that opening (within the window) and not be the
// referrer's own, the account and the device must not have been credited before, and the
// referrer must be under the day's limit.
[[nodiscard]] std::optional<std::string> referralRefusal(Db& db, const Settings& s, const std::string& referrerUserId,
                                                         std::int64_t referrerPlayerId, const std::string& friendUid,
                                                         const std::string& device, std::int64_t today);
// Notes the credit that referralRefusal allowed.
void recordReferral(Db& db, const std::string& friendUid, std::int64_t referrerPlayerId, const std::string& device,
                    std::int64_t nowSeconds, std::int64_t today);

class Service {
public:
    // publicBase: the server's own address without a trailing "/", where short links live.
    Service(Settings settings, Storage& storage, std::function<std::string()> publicBase);

    // Whether a request path belongs to this service.
    [[nodiscard]] static bool owns(std::string_view path);
    // caller: the user whose valid ID token the request carries, if any.
    [[nodiscard]] boost::asio::awaitable<Reply> handle(boost::beast::http::verb method, std::string_view path,
                                                       std::string body, const std::optional<std::string>& caller,
                                                       const std::string& remote);
    [[nodiscard]] const Settings& settings() const { return settings_; }

private:
    boost::asio::awaitable<Reply> shorten(const std::string& body, const std::string& caller);
    boost::asio::awaitable<Reply> open(const std::string& body);
    boost::asio::awaitable<Reply> page(std::string code);
    [[nodiscard]] std::string shortLinkOf(std::string_view code) const;

    Settings settings_;
    Storage& storage_;
    std::function<std::string()> publicBase_;
};

}  // namespace backend::links
