#include "platform/json_call.h"

#include "platform/engine.h"
#include "platform/json_parse.h"
#include "platform/log.h"
#include "platform/web_request.h"

#include <vector>

namespace engine {

namespace {

struct Call {
    std::shared_ptr<WebRequest> request;
    CallOwner owner;
    JsonCallback done;
};

struct Later {
    CallOwner owner;
    std::function<void()> done;
};

std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}

std::vector<Later>& laters() {
    static std::vector<Later> l;
    return l;
}

// Set while the answers are handed out: a callback that makes the next call must not
// replace the poller that is running it.
bool g_polling = false;

void needPolling() {
    if (g_polling) return;
    if (auto* e = Engine::current()) e->addPoller("json calls", pollJsonCalls);
}

void start(std::shared_ptr<WebRequest> request, CallOwner owner, JsonCallback done) {
    request->send();
    calls().push_back({std::move(request), std::move(owner), std::move(done)});
    needPolling();
}

JsonAnswer answerOf(const std::string& url, const WebResult& r) {
    JsonAnswer a;
    a.answered = r.gotResponse;
    a.status = r.status;
    a.error = r.gotResponse ? std::string() : (r.error.empty() ? std::string("no answer") : r.error);
    // A body cut off in the middle is no answer, whatever its first part says.
    if (r.gotResponse && !r.complete) {
        a.answered = false;
        a.error = r.error.empty() ? std::string("the answer was cut off") : r.error;
        return a;
    }
    auto parsed = parseJson(r.body);
    if (parsed) a.body = std::move(parsed.value);
    else if (!r.body.empty()) logWarn("the answer of {} is unusable: {}", url, parsed.problem);
    return a;
}

} // namespace

void postJsonCall(const std::string& url, const nlohmann::json& body, int timeoutSeconds, CallOwner owner,
                  JsonCallback done, const std::vector<std::pair<std::string, std::string>>& headers) {
    auto request = WebRequest::postJson(url, body.dump(), timeoutSeconds);
    for (const auto& [name, value] : headers) request->setHeader(name, value);
    start(std::move(request), std::move(owner), std::move(done));
}

void getJsonCall(const std::string& url, int timeoutSeconds, CallOwner owner, JsonCallback done) {
    start(WebRequest::get(url, timeoutSeconds), std::move(owner), std::move(done));
}

void answerLater(CallOwner owner, std::function<void()> done) {
    laters().push_back({std::move(owner), std::move(done)});
    needPolling();
}

void pollJsonCalls() {
    struct Guard {
        Guard() { g_polling = true; }
        ~Guard() { g_polling = false; }
    } guard;
    // Taken out first: the callbacks may make new calls.
    std::vector<Later> due;
    due.swap(laters());
    std::vector<Call> finished;
    auto& all = calls();
    for (auto it = all.begin(); it != all.end();) {
        if (it->owner.expired() || it->request->done()) {
            finished.push_back(std::move(*it));
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& l : due) {
        if (!l.owner.expired()) l.done();
    }
    for (auto& c : finished) {
        // An owner may go away in an earlier callback of this same poll.
        if (!c.owner.expired()) c.done(answerOf(c.request->url(), c.request->result()));
    }
}

int jsonCallsPending() { return static_cast<int>(calls().size() + laters().size()); }

} // namespace engine
