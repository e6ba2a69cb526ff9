// Web requests: a GET, or a POST of a URL-encoded form or of JSON, with a time limit. All requests
// share one libcurl multi handle that the engine advances once per frame, so a request
// never blocks the frame loop; a routine waits for one with `co_await request->finished()`
// or `co_await engine::until([&] { return request->done(); })`.
//
// Only HTTPS is spoken to the outside, with the peer's certificate and host name checked;
// plain http is accepted for loopback hosts only (a local server). No redirect is
// followed: a 3xx answer is a result like any other.
#pragma once

#include "platform/routine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct WebResult {
    bool finished = false;
    bool timedOut = false;
    bool gotResponse = false;  // A status line arrived
    bool complete = false;     // The whole reply arrived; a body cut off is dropped
    int status = 0;
    std::string body;
    std::string error;  // Why the request failed; empty when it got an answer
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    enum class Method { Get, Post };

    // timeoutSeconds <= 0: no time limit of its own.
    [[nodiscard]] static std::shared_ptr<WebRequest> get(std::string url, int timeoutSeconds);
    [[nodiscard]] static std::shared_ptr<WebRequest> postForm(std::string url, std::string formBody, int timeoutSeconds);
    [[nodiscard]] static std::shared_ptr<WebRequest> postJson(std::string url, std::string jsonBody, int timeoutSeconds);

    struct Key {
    private:
        Key() = default;
        friend class WebRequest;
    };
    WebRequest(Key, Method m, std::string url, std::string body, int timeout,
               std::string contentType = "application/x-www-form-urlencoded");
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    // A request still in flight is cancelled.
    ~WebRequest();

    // Starts the transfer; later calls do nothing. A refused address finishes at once
    // with an error.
    void send();
    // A request header (such as "Authorization"), sent with the request; set before it is
    // sent. A name given again takes the new value. Values are never logged.
    void setHeader(std::string name, std::string value);

    [[nodiscard]] bool sent() const { return sent_; }
    [[nodiscard]] bool done() const { return result_.finished; }
    [[nodiscard]] const WebResult& result() const { return result_; }
    [[nodiscard]] Method method() const { return method_; }
    [[nodiscard]] const std::string& url() const { return url_; }
    [[nodiscard]] const std::string& body() const { return body_; }
    [[nodiscard]] int timeoutSeconds() const { return timeout_; }
    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

    // `co_await request->finished()` sends the request (if not yet sent) and resumes once
    // it has finished.
    struct Finished {
        std::shared_ptr<WebRequest> request;
        [[nodiscard]] bool await_ready() const { return request->done(); }
        bool await_suspend(Routine::Handle h);
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Finished finished() { return {shared_from_this()}; }

private:
    struct Transfer;
    friend void pollWebRequests();
    void finish(int curlCode);

    Method method_;
    std::string url_;
    std::string body_;
    std::string contentType_;
    std::vector<std::pair<std::string, std::string>> headers_;
    int timeout_;
    bool sent_ = false;
    WebResult result_;
    std::unique_ptr<Transfer> transfer_;
};

// Why an address may not be used (not http or https, plain http to a host that is not
// loopback, unparsable); none when it may.
[[nodiscard]] std::optional<std::string> refusedAddress(std::string_view url);

// The certificates that https servers are checked against; empty (the start): libcurl's
// built-in bundle. A bundle that is missing refuses every https request with that error.
void setCertificateBundle(std::string path);

// Advances every request in flight without waiting; the engine calls it each frame.
// Code running without an engine (tools) may call it in its own loop.
void pollWebRequests();
[[nodiscard]] int webRequestsInFlight();

} // namespace engine
