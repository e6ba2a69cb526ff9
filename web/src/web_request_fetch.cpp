// Web requests in the browser: the page's fetch() in place of libcurl, with the same
// interface, time limits and rules (no redirect followed, a reply cut off is a failure).
// Plain http is taken for loopback hosts and for the page's own origin, which the browser
// already reached that way.
#include "platform/web_request.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr std::size_t kMaxBody = 16u << 20;

EM_JS(int, qw_fetch, (const char* method, const char* url, const char* body, int bodyLen, const char* headers, int timeoutMs), {
    return QorWeb.fetch(UTF8ToString(method), UTF8ToString(url), HEAPU8.slice(body, body + bodyLen),
                        UTF8ToString(headers), timeoutMs);
});
EM_JS(void, qw_fetch_abort, (int id), { QorWeb.fetchAbort(id); });
// Why an address may not be used, as the browser parses it; "" when it may.
EM_JS(char*, qw_refused, (const char* url), {
    const why = QorWeb.refusedAddress(UTF8ToString(url));
    return allocateUTF8(why);
});

std::map<int, WebRequest*>& inFlight() {
    static std::map<int, WebRequest*> m;
    return m;
}

} // namespace

struct WebRequest::Transfer {
    int id = 0;
    ~Transfer() {
        if (id > 0 && inFlight().erase(id)) qw_fetch_abort(id);
    }
};

WebRequest::WebRequest(Key, Method m, std::string url, std::string body, int timeout, std::string contentType)
    : method_(m), url_(std::move(url)), body_(std::move(body)), contentType_(std::move(contentType)), timeout_(timeout) {}

WebRequest::~WebRequest() = default;

void WebRequest::send() {
    if (sent_) return;
    sent_ = true;
    if (auto why = refusedAddress(url_)) {
        logError("web request to {} refused: {}", url_, *why);
        result_.finished = true;
        result_.error = *why;
        return;
    }
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [n, v] : headers_) headers[n] = v;
    if (method_ == Method::Post) headers["Content-Type"] = contentType_;
    const int id = qw_fetch(method_ == Method::Post ? "POST" : "GET", url_.c_str(), body_.data(),
                            static_cast<int>(body_.size()), headers.dump().c_str(), timeout_ > 0 ? timeout_ * 1000 : 0);
    transfer_ = std::make_unique<Transfer>();
    transfer_->id = id;
    inFlight()[id] = this;
    if (auto* en = Engine::current()) en->addPoller("web requests", pollWebRequests);
}

// Codes of the page's fetch: 0 a whole reply, 1 a failure, 2 the time limit.
void WebRequest::finish(int code) {
    result_.finished = true;
    result_.timedOut = code == 2;
    result_.complete = code == 0;
    if (code != 0) {
        if (result_.error.empty()) result_.error = code == 2 ? "the request timed out" : "the request failed";
        logWarn("web request to {} failed: {}", url_, result_.error);
        std::string().swap(result_.body);
    }
    if (transfer_) transfer_->id = 0;
    transfer_.reset();
}

std::optional<std::string> refusedAddress(std::string_view url) {
    char* why = qw_refused(std::string(url).c_str());
    std::string w = why ? why : "not a web address";
    std::free(why);
    if (w.empty()) return std::nullopt;
    return w;
}

namespace {
struct Ended {
    int id, code, status;
    std::string body, error;
};
std::vector<Ended>& ended() {
    static std::vector<Ended> v;
    return v;
}
} // namespace

void pollWebRequests() {
    std::vector<Ended> done;
    done.swap(ended());
    for (Ended& d : done) {
        auto it = inFlight().find(d.id);
        if (it == inFlight().end()) continue;
        WebRequest* r = it->second;
        inFlight().erase(it);
        r->result_.gotResponse = d.status > 0;
        r->result_.status = d.status;
        if (d.body.size() > kMaxBody) {
            r->result_.error = "the reply is larger than " + std::to_string(kMaxBody >> 20) + " MiB";
            d.code = 1;
        } else if (d.code == 0) {
            r->result_.body = std::move(d.body);
        }
        if (d.code != 0 && !d.error.empty()) r->result_.error = d.error;
        r->finish(d.code);
    }
}

int webRequestsInFlight() { return static_cast<int>(inFlight().size()); }
void setCertificateBundle(std::string) {}

// Called by the page when a fetch has ended; the next frame's poll hands it over.
void fetchEnded(int id, int code, int status, const char* body, int len, const char* error) {
    ended().push_back({id, code, status, std::string(body, static_cast<std::size_t>(len)), error ? error : ""});
}

} // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void qor_fetch_done(int id, int code, int status, const char* body, int len, const char* error) {
    engine::fetchEnded(id, code, status, body, len, error);
}
