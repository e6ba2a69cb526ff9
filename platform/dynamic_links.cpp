/*
 * Builds long links from their components, has the link service shorten or resolve links, and
 * queues arriving links until a handler takes them. open() unwraps the app's own scheme, asks the
 * service for the deep link behind a short link and passes other links straight to receive(). That
 * method only queues; deliver() runs later through answerLater and hands the queue to the handler
 * in order of arrival. Service calls and deferred deliveries carry life_, the token that reset()
 * replaces.
 */
#include "platform/dynamic_links.h"

#include "platform/json_call.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/url.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr int kTimeoutSeconds = 10;
constexpr std::string_view kAppLink = "qor://open?";
constexpr std::string_view kShortPath = "/l/";

} // namespace

// --- Building --------------------------------------------------------------------------------

std::string DynamicLinkComponents::longDynamicLink() const {
    std::string base = domainUriPrefix;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string out = base + "/?";
    bool first = true;
    // The separator depends on what was already written, not on position: with an empty link and
    // the package name "x" the query is "apn=x", with no stray '&'.
    auto add = [&](const char* key, const std::string& value) {
        if (value.empty()) return;
        if (!first) out += '&';
        first = false;
        out += key;
        out += '=';
        // A deep link may hold '&' and '=' itself; unencoded, they would read as further
        // parameters of the long link.
        out += percentEncode(value);
    };
    add("link", link);
    add("apn", android.packageName);
    add("afl", android.fallbackUrl);
    add("amv", android.minimumVersion > 0 ? std::to_string(android.minimumVersion) : std::string());
    add("ibi", ios.bundleId);
    add("ifl", ios.fallbackUrl);
    add("imv", ios.minimumVersion);
    add("ipbi", ipad.bundleId);
    add("ipfl", ipad.fallbackUrl);
    add("st", social.title);
    add("sd", social.description);
    add("si", social.imageUrl);
    return out;
}

// --- The service -----------------------------------------------------------------------------

DynamicLinks::DynamicLinks() = default;

std::string DynamicLinks::serviceAddress() const {
    std::string a = service_.empty() ? platform().setting("client.linkService") : service_;
    // An empty address stays empty; any other gets its slash, since callers append "shortLinks" or
    // "open" directly.
    if (!a.empty() && a.back() != '/') a += '/';
    return a;
}

void DynamicLinks::reset() {
    handler_ = nullptr;
    pending_.clear();
    received_.clear();
    service_.clear();
    // Answers still on their way are dropped.
    life_ = std::make_shared<const int>(0);
}

void DynamicLinks::shortenLink(const std::string& longLink, ShortPathLength length, ShortLinkHandler done,
                               const std::string& idToken) {
    const nlohmann::json body = {{"longDynamicLink", longLink},
                                 {"suffix", {{"option", length == ShortPathLength::Short ? "SHORT" : "UNGUESSABLE"}}}};
    postJsonCall(serviceAddress() + "shortLinks", body, kTimeoutSeconds, life_, [done = std::move(done)](const JsonAnswer& a) {
        ShortLink r;
        r.url = jsonText(a.body, "shortLink");
        // A successful answer without a short link counts as a failure too, so a result that is
        // ok() has a url.
        if (!a.ok() || r.url.empty()) {
            r.faulted = true;
            r.error = a.answered ? "the link service answered " + std::to_string(a.status) + " " + jsonText(a.body, "errorCode")
                                 : a.error;
            logWarn("dynamic links: no short link: {}", r.error);
        } else {
            r.previewUrl = jsonText(a.body, "previewLink");
            if (const auto w = a.body.find("warning"); w != a.body.end() && w->is_array())
                for (const auto& x : *w)
                    if (x.is_string()) r.warnings.push_back(x.get<std::string>());
        }
        if (done) done(r);
    }, idToken.empty() ? std::vector<std::pair<std::string, std::string>>{}
                       : std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer " + idToken}});
}

// --- Receiving -------------------------------------------------------------------------------

std::string DynamicLinks::shortLinkOfAppLink(const std::string& url) {
    if (url.rfind(kAppLink, 0) != 0) return {};
    std::string_view query = std::string_view(url).substr(kAppLink.size());
    // For the query "a=1&link=b%2Fc" the first pass drops "a=1" and the second returns "b/c". An
    // empty "link=" gives the same "" as no link at all.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.rfind("link=", 0) == 0) return percentDecode(pair.substr(5));
    }
    return {};
}

bool DynamicLinks::isShortLink(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    // Searching from behind the "//" keeps its second slash from counting as the start of "/l/"
    // when the host is just "l".
    const auto at = url.find(kShortPath, url.find("//") + 2);
    if (at == std::string::npos) return false;
    const std::string code = url.substr(at + kShortPath.size());
    if (code.empty()) return false;
    // Anything but letters and digits after the path disqualifies the URL: "/l/Ab3" passes,
    // "/l/Ab3?x=1" does not, and open() then raises it unresolved.
    for (const char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

void DynamicLinks::open(const std::string& url) {
    std::string link = url;
    if (link.rfind("qor:", 0) == 0) {
        link = shortLinkOfAppLink(url);
        if (link.empty()) {
            logWarn("dynamic links: an app link without a short link is ignored");
            return;
        }
    }
    if (!isShortLink(link)) {
        receive(link);
        return;
    }
    // The service notes this device's first opened link and gives the deep link.
    const nlohmann::json body = {{"shortLink", link}, {"device", "dev_" + platform().deviceId()}};
    postJsonCall(serviceAddress() + "open", body, kTimeoutSeconds, life_, [this](const JsonAnswer& a) {
        const std::string deep = jsonText(a.body, "link");
        if (!a.ok() || deep.empty()) {
            logWarn("dynamic links: the link could not be resolved ({})",
                    a.answered ? std::to_string(a.status) + " " + jsonText(a.body, "errorCode") : a.error);
            return;
        }
        receive(deep);
    });
}

void DynamicLinks::receive(const std::string& url) {
    pending_.push_back(url);
    // Each received link schedules a delivery; the first to run with a handler takes the whole
    // queue, and later ones find it empty.
    answerLater(life_, [this] { deliver(); });
}

void DynamicLinks::onLink(LinkHandler f) {
    handler_ = std::move(f);
    if (!pending_.empty()) answerLater(life_, [this] { deliver(); });
}

void DynamicLinks::deliver() {
    // Without a handler the queue is left untouched, and onLink() schedules another delivery once
    // one is set.
    if (!handler_) return;
    // The queue is emptied before the handler runs, so a link received during the loop is queued
    // afresh and does not disturb it.
    const std::vector<std::string> links = std::move(pending_);
    pending_.clear();
    for (const auto& l : links) {
        received_.push_back(l);
        logInfo("dynamic links: link received");
        handler_(l);
    }
}

DynamicLinks& dynamicLinks() {
    static DynamicLinks d;
    return d;
}

} // namespace engine
