/*
 * Runs HTTP requests without blocking the frame, all on one shared libcurl multi handle. Sending
 * checks the address and, for https, the certificate bundle, then sets up an easy handle, adds it
 * to the multi handle and registers the poll with the current engine. Each poll moves the
 * transfers on and hands a completed one back to its request, which fills in the result and frees
 * the transfer. A request that is refused or cannot start is finished before send returns. The
 * multi handle and its count have no lock, so sending, polling and destroying requests belong on
 * one thread.
 */
#include "platform/web_request.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <arpa/inet.h>
#include <csignal>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

namespace engine {

namespace {

// A reply larger than this is cut off as a failure; no game reply comes near it.
constexpr std::size_t kMaxBody = 16u << 20;

// inFlight counts the easy handles now in the multi handle: send raises it after a successful add,
// and the Transfer destructor lowers it on removal.
struct Multi {
    CURLM* handle = nullptr;
    int inFlight = 0;
    Multi() {
        // A peer that closes its end must be an error of the write, not the end of the
        // process; libcurl leaves the signal alone when told not to use signals.
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        handle = curl_multi_init();
    }
    ~Multi();
};

// Set once the process-wide multi handle is gone (static destruction), so that a request
// that outlives it does not touch it.
bool g_multiGone = false;

Multi::~Multi() {
    // The flag is raised before the handle goes, so that a Transfer destroyed later skips the
    // removal.
    g_multiGone = true;
    curl_multi_cleanup(handle);
    curl_global_cleanup();
}

Multi& multi() {
    static Multi m;
    return m;
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// Gives "" for a part that is absent. The lower-casing lets callers compare scheme and host
// exactly; it would spoil a part where case matters, such as a path.
std::string urlPart(CURLU* u, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(u, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string s(text);
    curl_free(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool loopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    in_addr a{};
    // The whole 127 block counts as loopback: in host byte order its first address is 0x7F000001,
    // and shifting that right by 24 bits leaves 127. Names other than localhost are not resolved,
    // so they do not count.
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Parses the address once; the transfer then uses this same parse, so the check and the
// connection cannot disagree about the host.
std::optional<std::string> checkAddress(std::string_view url, UrlPtr& out) {
    // Returns the reason for a refusal, or nullopt when the address may be used; out is set only
    // in that second case.
    UrlPtr u(curl_url());
    if (!u) return "out of memory";
    // With no flags libcurl does not guess a scheme, so an address without one is refused here.
    if (curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return "not a web address";
    const std::string scheme = urlPart(u.get(), CURLUPART_SCHEME);
    const std::string host = urlPart(u.get(), CURLUPART_HOST);
    if (host.empty()) return "no host in the address";
    if (scheme != "https" && scheme != "http") return "only https addresses are used";
    if (scheme == "http" && !loopbackHost(host)) return "plain http is used for loopback hosts only";
    out = std::move(u);
    return std::nullopt;
}

std::string& bundleSetting() {
    static std::string path;
    return path;
}

// The certificates that https servers are checked against: the setting, else libcurl's own.
std::string certificateBundle() {
    if (!bundleSetting().empty()) return bundleSetting();
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    if (v && v->cainfo) return v->cainfo;
    // Empty when libcurl names neither a file nor a directory; missingBundle then has no path to
    // test and lets the request go on.
    return v && v->capath ? v->capath : "";
}

// Why https cannot be checked: a bundle that is not there. Logged once per bundle.
std::optional<std::string> missingBundle() {
    const std::string bundle = certificateBundle();
    if (bundle.empty() || ::access(bundle.c_str(), R_OK) == 0) return std::nullopt;
    std::string why = "no certificate bundle at " + bundle + ", so no server's certificate can be checked";
    static std::mutex m;
    static std::set<std::string> told;
    std::lock_guard lock(m);
    // insert reports true only the first time a path is seen, which limits the log to one line,
    // while each request still gets the reason as its error.
    if (told.insert(bundle).second) logError("secure connections refused: {}", why);
    return why;
}

// Lets finish tell a reply over the limit from other write errors, which libcurl reports with the
// same code.
struct BodySink {
    std::string* body = nullptr;
    bool tooLarge = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t len = size * n;
    // Tested before appending, so the body never grows past the limit: exactly 16777216 bytes are
    // accepted, one more ends the transfer.
    if (sink->body->size() + len > kMaxBody) {
        sink->tooLarge = true;
        return 0;  // Aborts the transfer
    }
    sink->body->append(data, len);
    return len;
}

} // namespace

// Owns what one running transfer needs. The easy handle holds plain pointers to url, headers,
// error and sink, so this object must stay at one address and outlive the handle. Hence the order
// in the destructor: out of the multi handle, then the handle itself, then the header list.
struct WebRequest::Transfer {
    CURL* easy = nullptr;
    UrlPtr url;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    BodySink sink;
    // False until the add succeeds, so a Transfer dropped on an early return from send neither
    // removes the handle nor lowers the count.
    bool inMulti = false;
    ~Transfer() {
        if (easy) {
            if (inMulti && !g_multiGone) {
                curl_multi_remove_handle(multi().handle, easy);
                --multi().inFlight;
            }
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }
};

WebRequest::WebRequest(Key, Method m, std::string url, std::string body, int timeout, std::string contentType)
    : method_(m), url_(std::move(url)), body_(std::move(body)), contentType_(std::move(contentType)), timeout_(timeout) {}

// Destroying a request in flight cancels it: transfer_ takes its handle out of the multi handle,
// so no later poll meets the pointer to this request.
WebRequest::~WebRequest() = default;

void WebRequest::send() {
    // A request is sent once; further calls do nothing, even after a refusal.
    if (sent_) return;
    sent_ = true;
    // Fetched before the checks, so that libcurl's global set-up comes before its other calls
    // here.
    Multi& m = multi();
    UrlPtr parsed;
    if (auto why = checkAddress(url_, parsed)) {
        logError("web request to {} refused: {}", url_, *why);
        result_.finished = true;
        result_.error = *why;
        return;
    }
    const bool secure = urlPart(parsed.get(), CURLUPART_SCHEME) == "https";
    if (auto why = secure ? missingBundle() : std::nullopt) {
        result_.finished = true;
        result_.error = *why;
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy || !m.handle) {
        logError("web request to {} not started: libcurl is not available", url_);
        result_.finished = true;
        result_.error = "libcurl is not available";
        return;
    }
    t->url = std::move(parsed);
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_CURLU, t->url.get());
    // The poll finds the request through this pointer, so the request must not move in memory
    // while its transfer runs.
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Only the given address was checked, so a redirect is not followed; it comes back as an
    // ordinary reply with its 3xx status.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!bundleSetting().empty()) curl_easy_setopt(e, CURLOPT_CAINFO, bundleSetting().c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    // The reply gathers directly in result_.body, so that holds a partial body until the request
    // is finished.
    t->sink.body = &result_.body;
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->sink);
    // An empty proxy string also overrides proxies set in the environment, so a loopback request
    // goes straight to this machine.
    if (loopbackHost(urlPart(t->url.get(), CURLUPART_HOST))) curl_easy_setopt(e, CURLOPT_PROXY, "");
    // Given in seconds and passed in milliseconds, so 30 becomes 30000; zero or less leaves the
    // whole transfer without a time limit.
    if (timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_) * 1000L);
    for (const auto& [name, value] : headers_)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    if (method_ == Method::Post) {
        // The body goes in one piece, without waiting for a "100 Continue".
        t->headers = curl_slist_append(t->headers, "Expect:");
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + contentType_).c_str());
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl does not copy these bytes, so body_ must stay unchanged until the transfer ends.
        // The explicit size lets a body contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (const CURLMcode rc = curl_multi_add_handle(m.handle, e); rc != CURLM_OK) {
        logError("web request to {} not started: {}", url_, curl_multi_strerror(rc));
        result_.finished = true;
        result_.error = curl_multi_strerror(rc);
        return;
    }
    t->inMulti = true;
    ++m.inFlight;
    transfer_ = std::move(t);
    // Without a current engine nothing is registered, and the transfer advances only when
    // pollWebRequests is called directly.
    if (auto* en = Engine::current()) en->addPoller("web requests", pollWebRequests);
}

// complete means the transfer ran to its end, whatever the status: a 404 is complete with status
// 404. A reply cut off after its headers has gotResponse true and complete false.
void WebRequest::finish(int curlCode) {
    long status = 0;
    curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
    result_.finished = true;
    result_.gotResponse = status > 0;
    result_.status = static_cast<int>(status);
    result_.timedOut = curlCode == CURLE_OPERATION_TIMEDOUT;
    result_.complete = curlCode == CURLE_OK;
    if (curlCode != CURLE_OK) {
        // Tested first, because libcurl's own message would speak only of a failed write.
        if (transfer_->sink.tooLarge)
            result_.error = "the reply is larger than " + std::to_string(kMaxBody >> 20) + " MiB";
        else
            result_.error = transfer_->error[0] ? transfer_->error : curl_easy_strerror(static_cast<CURLcode>(curlCode));
        logWarn("web request to {} failed: {}", url_, result_.error);
        // What arrived of a body cut off is never read as a reply.
        std::string().swap(result_.body);
    }
    // Last, because the status and the error text above are read from the transfer that this
    // frees.
    transfer_.reset();
}

// Applies the same address rules as send without starting anything; the certificate bundle is not
// looked at.
std::optional<std::string> refusedAddress(std::string_view url) {
    UrlPtr parsed;
    return checkAddress(url, parsed);
}

void pollWebRequests() {
    Multi& m = multi();
    if (m.inFlight == 0) return;
    int running = 0;
    curl_multi_perform(m.handle, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Copied out before finish runs, since that removes the easy handle and the message is no
        // longer valid afterwards.
        const CURLcode code = msg->data.result;
        char* owner = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner) reinterpret_cast<WebRequest*>(owner)->finish(code);
    }
}

int webRequestsInFlight() { return multi().inFlight; }

// Counts for requests sent from now on, as libcurl copies the path when a request is set up. An
// empty path goes back to libcurl's own bundle.
void setCertificateBundle(std::string path) { bundleSetting() = std::move(path); }

} // namespace engine
