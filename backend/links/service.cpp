// Sections: URLs; referral rules; the service's routes; the landing page.
#include "links/service.h"

#include <algorithm>

#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "auth/crypto.h"
#include "auth/reset_page.h"
#include "platform/json_parse.h"
#include "schedule.h"
#include "referral_link.h"
#include "sec.h"

namespace backend::links {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;

namespace {

// Both lengths count characters kept from the front of a fresh auth::newUserId(). They must stay
// at or below the 32 that validCode accepts, or the service would refuse its own links.
constexpr std::size_t kShortCode = 8;         // "SHORT": letters and digits
constexpr std::size_t kUnguessableCode = 17;  // "UNGUESSABLE"
// In bytes. open refuses a longer device instead of cutting it, so two long names can't fall
// together into one link_opens row.
constexpr std::size_t kMaxDevice = 160;

// Compares case and looks at the scheme alone; an empty string fails, so this also serves as a
// test for "no address".
bool isWebUrl(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

// Checked before a code reaches the database. The ranges are spelled out so that the result does
// not depend on the locale.
bool validCode(std::string_view code) {
    if (code.empty() || code.size() > 32) return false;
    for (const char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Whether the address starts with one of the listed ones.
bool listed(const std::vector<std::string>& prefixes, std::string_view address) {
    // An empty list matches nothing, so a deployment without store addresses shows no store
    // parameter. An empty deepLinkPrefixes means the opposite in shorten, where it allows any web
    // address. The comparison is plain text from the first byte.
    return isWebUrl(address) && std::any_of(prefixes.begin(), prefixes.end(),
                                            [&](const std::string& p) { return address.starts_with(p); });
}

// The parameters of a link that name a store page (the "Get Qor" button) and an image.
constexpr const char* kStoreParams[] = {"afl", "ifl", "ipfl"};
constexpr const char* kImageParam = "si";

// Leaves out the space, control characters and bytes above ASCII; those fail whether char is
// signed (below 33) or unsigned (above 126). An empty string passes, which open needs for a
// request without a device.
bool printable(std::string_view s) {
    for (const char c : s)
        if (c < 33 || c > 126) return false;
    return true;
}

// Gives "" for a missing key, for a value that is not a string, and for params that is not an
// object, since find then returns end(). Callers can't tell these from an empty string.
std::string param(const json& params, const char* key) {
    const auto it = params.find(key);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------
// URLs

std::optional<FormFields> queryParameters(std::string_view url) {
    const auto q = url.find('?');
    // No query is an empty list, not a failure; nullopt is kept for pairs that do not decode.
    if (q == std::string_view::npos) return FormFields{};
    const std::string_view rest = url.substr(q + 1);
    // Without a '#', find gives npos and substr keeps the whole rest. With "?a=1&b=2#top" the
    // pairs decoded are "a=1&b=2".
    return decodePairs(rest.substr(0, rest.find('#')));
}

// ---------------------------------------------------------------------------------
// Referral rules

std::optional<std::string> referralRefusal(Db& db, const Settings& s, const std::string& referrerUserId,
                                           std::int64_t referrerPlayerId, const std::string& friendUid,
                                           const std::string& device, std::int64_t today) {
    // The rules run in order and the first that fails gives the reason. This one needs no query,
    // so it comes first.
    if (friendUid == referrerUserId) return "a player cannot refer themselves";
    // At most one row: device is the primary key of link_opens, and open never replaces a row. The
    // join brings the referrer that shorten stored with the link.
    Query opened = db.query(
        "SELECT o.opened_at, l.referrer FROM link_opens o JOIN short_links l ON l.code = o.code WHERE o.device = ?", device);
    if (!opened.next()) return "no invitation link was opened on this device";
    if (opened.text(1) != referrerUserId) return "the first link opened on this device is another player's";
    const std::int64_t openedAt = opened.integer(0);
    Query account = db.query("SELECT created_at FROM auth_users WHERE uid = ?", friendUid);
    if (!account.next()) return "unknown account";
    const std::int64_t createdAt = account.integer(0);
    // Both ends count, and both times must be in seconds, as open writes opened_at. With the
    // default window of 86400 and an opening at 1000, accounts made from 1000 to 87400 pass; 999
    // and 87401 do not.
    if (createdAt < openedAt || createdAt > openedAt + s.referralWindowSeconds) {
        return "the account was not made through the link";
    }
    // The primary key of referral_credits covers friend_uid alone, so one credit per device rests
    // on this query and the next one, not on the table.
    if (Query credited = db.query("SELECT 1 FROM referral_credits WHERE friend_uid = ? OR device = ?", friendUid, device);
        credited.next()) {
        return "already counted";
    }
    // recordReferral writes the device as trans_id, so a pack under that id means the device has
    // had its reward.
    if (Query pack = db.query("SELECT 1 FROM joker_packs WHERE trans_id = ?", device); pack.next()) return "already counted";
    // Counts credits already written, so with a limit of 20 the twentieth passes (19 found) and
    // the next is refused. today must be numbered as in the call of recordReferral, which fills
    // the day column.
    Query count = db.query("SELECT count(*) FROM referral_credits WHERE referrer_id = ? AND day = ?", referrerPlayerId, today);
    if (count.next() && count.integer(0) >= s.referralDailyLimit) return "the referrer's limit for today is reached";
    return std::nullopt;
}

// Checks nothing itself: call it after referralRefusal returned none, in the same database work,
// so that no other credit comes between. The two rows belong together and no transaction is opened
// here.
void recordReferral(Db& db, const std::string& friendUid, std::int64_t referrerPlayerId, const std::string& device,
                    std::int64_t nowSeconds, std::int64_t today) {
    db.exec("INSERT INTO referral_credits (friend_uid, referrer_id, device, day, at) VALUES (?, ?, ?, ?, ?)", friendUid,
            referrerPlayerId, device, today, nowSeconds);
    db.exec("INSERT INTO joker_packs (trans_id, player_id, kind, at) VALUES (?, ?, 8, ?)", device, referrerPlayerId,
            nowSeconds);
}

// ---------------------------------------------------------------------------------
// The service's routes

Service::Service(Settings settings, Storage& storage, std::function<std::string()> publicBase)
    : settings_(std::move(settings)), storage_(storage), publicBase_(std::move(publicBase)) {}

bool Service::owns(std::string_view path) { return path.starts_with(kApiPrefix) || path.starts_with(kPagePrefix); }

std::string Service::shortLinkOf(std::string_view code) const {
    // publicBase_ is asked anew for each link, so its result is not kept here. The string_views
    // are turned into strings because operator+ does not join them to a std::string.
    return publicBase_() + std::string(kPagePrefix) + std::string(code);
}

asio::awaitable<Reply> Service::handle(verb method, std::string_view path, std::string body,
                                       const std::optional<std::string>& caller, const std::string&) {
    // path is a view and caller a reference, so whoever awaits this must keep both alive until it
    // ends. body lives in this coroutine's frame, which lets shorten and open take it by
    // reference; page gets its own copy of the code.
    if (path.starts_with(kPagePrefix)) {
        if (method != verb::get) co_return errorReply(ErrorCode::WrongMethod, "use GET");
        co_return co_await page(std::string(path.substr(kPagePrefix.size())));
    }
    // Cuts the prefix without looking at it, so handle must be given a path that owns() accepted;
    // substr throws on a shorter one.
    const std::string_view operation = path.substr(kApiPrefix.size());
    if (operation != "shortLinks" && operation != "open") co_return errorReply(ErrorCode::UnknownRoute, "unknown route");
    if (method != verb::post) co_return errorReply(ErrorCode::WrongMethod, "use POST");
    if (operation == "shortLinks") {
        // Making a link needs a player because the hourly limit is counted per caller. open has no
        // such condition, so an app can resolve its link before anyone has signed in.
        if (!caller) co_return errorReply(ErrorCode::NoIdToken, "a short link needs a signed-in player's ID token");
        co_return co_await shorten(body, *caller);
    }
    co_return co_await open(body);
}

asio::awaitable<Reply> Service::shorten(const std::string& body, const std::string& caller) {
    const json request = engine::parseJson(body, engine::JsonShape::Object).value;
    if (!request.is_object()) co_return errorReply(ErrorCode::MalformedLinkRequest, "the body is not a JSON object");
    const std::string longLink = param(request, "longDynamicLink");
    // The bound also limits what is stored, as the deep link and the params are all taken out of
    // this address.
    if (longLink.empty() || longLink.size() > kMaxLongLink || !isWebUrl(longLink)) {
        co_return errorReply(ErrorCode::MalformedLinkRequest, "longDynamicLink must be an http(s) address");
    }
    // Without a suffix object the option stays "SHORT". A suffix object whose option is missing or
    // not a string gives "", which the next check refuses.
    std::string option = "SHORT";
    if (const auto s = request.find("suffix"); s != request.end() && s->is_object()) option = param(*s, "option");
    if (option != "SHORT" && option != "UNGUESSABLE") co_return errorReply(ErrorCode::MalformedLinkRequest, "unknown suffix option");

    const auto query = queryParameters(longLink);
    if (!query) co_return errorReply(ErrorCode::MalformedLinkRequest, "the long link's parameters do not decode");
    json params = json::object();
    json warnings = json::array();
    for (const auto& pair : *query) {
        const std::string& k = pair.first;
        const std::string& v = pair.second;
        // The page shows only the store and image addresses of the deployment.
        const bool store = std::any_of(std::begin(kStoreParams), std::end(kStoreParams), [&](const char* p) { return k == p; });
        // An unlisted address costs the link that parameter and adds a warning, but does not fail
        // the request.
        if ((store && !listed(settings_.storeAddresses, v)) || (k == kImageParam && !listed(settings_.imageAddresses, v))) {
            warnings.push_back(k + " is not an address of this deployment; left out");
            continue;
        }
        // A repeated key keeps its last accepted value: "st=a&st=b" stores "b".
        params[k] = v;
    }
    const std::string deepLink = param(params, "link");
    if (!isWebUrl(deepLink)) co_return errorReply(ErrorCode::MalformedLinkRequest, "the long link has no deep link");
    // Starts true when no prefixes are set, and the loop can only turn false into true, so an
    // empty list allows any deep link that passed isWebUrl.
    bool allowed = settings_.deepLinkPrefixes.empty();
    for (const auto& p : settings_.deepLinkPrefixes) allowed = allowed || deepLink.starts_with(p);
    if (!allowed) co_return errorReply(ErrorCode::DeepLinkNotAllowed, "this deep link is not one of the app's");

    const std::size_t length = option == "SHORT" ? kShortCode : kUnguessableCode;
    // The request's values are captured by copy, so the work does not lean on this frame. It still
    // uses this for the settings and shortLinkOf, so the Service must outlive it.
    Storage::Work work = [this, params, deepLink, length, caller, warnings](Db& db) -> Outcome {
        const std::int64_t now = nowMs() / 1000;
        // A rolling hour rather than a clock hour: a link made exactly 3600 seconds ago no longer
        // counts. min(created_at) is the oldest link still counted, which sets the waiting time
        // below.
        if (Query q = db.query("SELECT count(*), min(created_at) FROM short_links WHERE owner = ? AND created_at > ?",
                               caller, now - 3600);
            q.next() && q.integer(0) >= settings_.shortLinksPerHour) {
            // With the oldest link at 1000 and now at 4000, the wait is 1000 + 3600 - 4000 = 600
            // seconds.
            Reply r = errorReply(ErrorCode::TooManyShortLinks, "too many short links; try again later");
            // When the hour's first link leaves the count.
            r.retryAfterSeconds = std::max<std::int64_t>(1, q.integer(1) + 3600 - now);
            return {std::move(r), {}};
        }
        // A code already taken draws again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::string code = auth::newUserId().substr(0, length);
            // The insert itself finds out whether the code is free: on a conflict no row changes,
            // exec gives 0 and the loop draws again. The referrer is worked out now and stored,
            // because referralRefusal later compares it with the user id.
            if (db.exec("INSERT INTO short_links (code, deep_link, referrer, params, created_at, owner) "
                        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                        code, deepLink, referrerIdOf(deepLink), params.dump(), now, caller) > 0) {
                const std::string link = shortLinkOf(code);
                return {jsonReply(status::ok, json({{"shortLink", link},
                                                    {"previewLink", link + "?d=1"},
                                                    {"warning", warnings}})
                                                  .dump()),
                        {}};
            }
        }
        // Reached when twenty draws in a row were taken; the bound keeps the work from holding the
        // database without end.
        return {errorReply(ErrorCode::NoFreeShortLink, "no free short link"), {}};
    };
    Reply reply = co_await store(storage_, std::move(work));
    co_return reply;
}

asio::awaitable<Reply> Service::open(const std::string& body) {
    const json request = engine::parseJson(body, engine::JsonShape::Object).value;
    if (!request.is_object()) co_return errorReply(ErrorCode::MalformedLinkRequest, "the body is not a JSON object");
    // The view points into request, which is const and lives as long as this frame. contains must
    // come first, since operator[] on a const object requires the key to exist.
    std::string_view link = request.contains("shortLink") && request["shortLink"].is_string()
                                ? std::string_view(request["shortLink"].get_ref<const std::string&>())
                                : std::string_view{};
    // Searches from the end, so a public base that itself contains "/l/" still works. From
    // ".../l/Ab3?d=1" this takes "Ab3?d=1", and the next step leaves "Ab3", so a previewLink
    // resolves like its short link.
    const auto at = link.rfind(kPagePrefix);
    std::string code(at == std::string_view::npos ? std::string_view{} : link.substr(at + kPagePrefix.size()));
    code = code.substr(0, code.find_first_of("?#"));
    if (!validCode(code)) co_return errorReply(ErrorCode::MalformedLinkRequest, "not a short link of this service");
    const std::string device = param(request, "device");
    // An absent device is "" and passes; the link is then resolved without noting an opening, and
    // firstOpen is false.
    if (device.size() > kMaxDevice || !printable(device)) co_return errorReply(ErrorCode::MalformedLinkRequest, "malformed device");

    Storage::Work work = [code, device](Db& db) -> Outcome {
        // Looked up before the insert, so an unknown code leaves no link_opens row behind, and the
        // row's reference to short_links holds.
        Query q = db.query("SELECT deep_link FROM short_links WHERE code = ?", code);
        if (!q.next()) return {errorReply(ErrorCode::UnknownLink, "unknown link"), {}};
        const std::string deepLink = q.text(0);
        bool first = false;
        if (!device.empty()) {
            // The primary key on device makes the first opening win. If a device opens link A and
            // then link B, the row stays with A and its time, the second answer has firstOpen
            // false, and only A's referrer can be credited.
            first = db.exec("INSERT INTO link_opens (device, code, opened_at) VALUES (?, ?, ?) ON CONFLICT DO NOTHING", device, code,
                            nowMs() / 1000) > 0;
        }
        return {jsonReply(status::ok, json({{"link", deepLink}, {"firstOpen", first}}).dump()), {}};
    };
    Reply reply = co_await store(storage_, std::move(work));
    co_return reply;
}

// ---------------------------------------------------------------------------------
// The landing page

namespace {

// Goes into the page's style element unescaped, so it must stay fixed text with nothing from a
// request in it.
constexpr const char* kPageStyle = R"css(
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:grid;place-items:center;color:#f5f7fa;
 font-family:"Open Sans","DejaVu Sans",system-ui,sans-serif;
 background:radial-gradient(circle at 50% 25%,#2b3d63 0,#14213d 55%,#0b132b 100%)}
main{width:min(92vw,440px);padding:30px 28px;border-radius:32px;background:#f7f3e9;color:#1b1b2f;text-align:center;
 box-shadow:0 20px 44px rgba(0,0,0,.4)}
.tiles{display:flex;justify-content:center;gap:8px;margin:-64px 0 18px}
.tiles b{width:56px;height:60px;border-radius:6px;background:#fff4d6;font:800 34px/58px "Open Sans",sans-serif;
 box-shadow:0 6px 0 #e0c48a}
h1{margin:0 0 10px;font-size:26px}
p{margin:0 0 22px;line-height:1.45;color:#5b6275}
a{display:block;margin-top:12px;padding:14px;border-radius:999px;font-weight:700;text-decoration:none}
.open{background:#fca311;color:#1b1b2f;box-shadow:0 5px 0 #d9860a;font-size:19px}
.get{background:#e6dfcc;color:#1b1b2f}
)css";

}  // namespace

asio::awaitable<Reply> Service::page(std::string code) {
    // One answer for a malformed code and for an unknown one. jsonReply serves to build the reply,
    // so the content type has to be replaced afterwards.
    const auto missing = [] {
        Reply r = jsonReply(status::not_found,
                            std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Qor</title><style>") +
                                kPageStyle +
                                "</style></head><body><main><h1>Qor</h1><p>This link does not work. · Bu bağlantı "
                                "çalışmıyor.</p></main></body></html>\n");
        r.contentType = "text/html; charset=utf-8";
        return r;
    };
    if (!validCode(code)) co_return missing();
    // Capturing code by reference works because it is this coroutine's own parameter and the frame
    // waits for the read to finish.
    auto look = [&code](Db& db) -> std::optional<std::string> {
        Query q = db.query("SELECT params FROM short_links WHERE code = ?", code);
        if (!q.next()) return std::nullopt;
        return q.text(0);
    };
    const std::optional<std::string> stored = co_await storage_.read(std::move(look));
    if (!stored) co_return missing();
    // Parses without exceptions. Text that is not JSON gives a discarded value, for which param
    // returns "", so the page still appears with the title "Qor" and no image.
    const json params = json::parse(*stored, nullptr, false);
    const std::string title = param(params, "st").empty() ? "Qor" : param(params, "st");
    const std::string description = param(params, "sd");
    // Links made before the lists were checked are held to them here too.
    std::string image = param(params, kImageParam);
    if (!listed(settings_.imageAddresses, image)) image.clear();
    std::string store;
    for (const char* p : kStoreParams) {
        // The order of kStoreParams is the order of preference: the first one with a listed
        // address wins, and later ones are passed over.
        if (store.empty() && listed(settings_.storeAddresses, param(params, p))) store = param(params, p);
    }
    // Without a store address the deep link takes the button's place, but only when prefixes are
    // configured and it matches one; an open setting never puts an arbitrary deep link there.
    if (store.empty() && !settings_.deepLinkPrefixes.empty() && listed(settings_.deepLinkPrefixes, param(params, "link"))) {
        store = param(params, "link");
    }
    const std::string shortLink = shortLinkOf(code);
    // The title, description and addresses come from whoever made the link, so each goes through
    // esc before it enters the HTML. For the link parameters urlEncode runs first, to keep the
    // address one query value, and esc then fits the result to the attribute.
    const auto esc = [](std::string_view s) { return auth::htmlEscape(s); };

    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" +
                       esc(title) + "</title><meta name=\"description\" content=\"" + esc(description) +
                       "\"><meta property=\"og:type\" content=\"website\"><meta property=\"og:title\" content=\"" +
                       esc(title) + "\"><meta property=\"og:description\" content=\"" + esc(description) + "\">";
    // Also the test for an empty image, as an unlisted one was cleared above.
    if (isWebUrl(image)) html += "<meta property=\"og:image\" content=\"" + esc(image) + "\">";
    html += "<meta property=\"og:url\" content=\"" + esc(shortLink) +
            "\"><meta name=\"twitter:card\" content=\"summary_large_image\"><style>" + kPageStyle +
            "</style></head><body><main><div class=\"tiles\"><b>Q</b><b>O</b><b>R</b></div><h1>" + esc(title) +
            "</h1><p>" + esc(description) + "</p><a class=\"open\" href=\"qor://open?link=" + esc(urlEncode(shortLink)) +
            "\">Open in Qor · Qor'da aç</a>";
    // The browser game on this server, opened with the same link.
    html += "<a class=\"get\" href=\"/play/?link=" + esc(urlEncode(shortLink)) + "\">Play in the browser · Tarayıcıda oyna</a>";
    if (isWebUrl(store)) html += "<a class=\"get\" href=\"" + esc(store) + "\">Get Qor · Qor'u indir</a>";
    html += "</main></body></html>\n";
    Reply r = jsonReply(status::ok, std::move(html));
    r.contentType = "text/html; charset=utf-8";
    co_return r;
}

}  // namespace backend::links
