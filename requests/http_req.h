// The request channel to the game server. A request names a route, carries a form of
// string fields that goes out encrypted as the single field "param", and gets back a JSON
// reply, all in one call: `Reply reply = co_await sendRequest("profile/getUser", std::move(form));`
#pragma once

#include "platform/engine.h"
#include "platform/web_request.h"
#include "sec/sec.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Codes a reply carries when no HTTP status is at hand.
inline constexpr int kCodeNoResponse = 0;
inline constexpr int kCodeTimedOut = 12345;

// The callers' test of a reply: good when present, without an "errorCode" member
// (whatever its value), and with a code from 199 to 299.
[[nodiscard]] inline bool isGoodReply(const nlohmann::json& reply, int code) {
    return !reply.is_null() && !(reply.is_object() && reply.contains("errorCode")) && code >= 199 && code <= 299;
}

// A request's reply as a value: json is null when none arrived.
struct Reply {
    nlohmann::json json;
    int code = kCodeNoResponse;
    [[nodiscard]] bool good() const { return isGoodReply(json, code); }
    // Whether the server answered with a success status (200 to 298), whatever the body.
    [[nodiscard]] bool statusOk() const { return code >= 200 && code <= 298; }
    // A success status with a JSON body.
    [[nodiscard]] bool succeeded() const { return !json.is_null() && statusOk(); }
};

// A carrier of one request: the address, limits and form, and the request in flight.
class RequestChannel {
public:
    // The request in flight or last sent.
    std::shared_ptr<engine::WebRequest> cnn;
    // The form being built, in insertion order.
    FormFields dic;
    // Server base address followed by "index.php?r=".
    std::string apiLink;
    // Tries the loops of the callers allow.
    int maxTry = 3;
    // Seconds; 0 or less: no time limit of the request's own.
    int timeoutLimit = 5;

    RequestChannel() = default;
    // A copy (a request's own carrier) starts without a request of its own.
    RequestChannel(const RequestChannel& o)
        : dic(o.dic), apiLink(o.apiLink), maxTry(o.maxTry), timeoutLimit(o.timeoutLimit) {}
    RequestChannel& operator=(const RequestChannel&) = delete;
    bool operator==(const RequestChannel&) const = default;

    // With init, the form starts empty first. A key added again keeps its place and takes
    // the new value.
    void addPostField(const std::string& key, const std::string& value, bool init);
    // A GET of apiLink + address; the form is not sent (and stays as it is).
    void getRequest(const std::string& address);
    // A POST of the encrypted form to apiLink + address. The word log, which has an
    // address of its own, sets apiLink to that address and posts to "".
    void postRequest(const std::string& address);
    // Sends cnn and ends once it has finished: answered, failed or timed out. A POST goes
    // with the signed-in player's ID token ("Authorization: Bearer"), fetched anew first
    // when it is about to expire.
    [[nodiscard]] engine::Routine waitResponse();
    // The finished request's reply: its status with the parsed body, or kCodeTimedOut or
    // kCodeNoResponse without one.
    [[nodiscard]] Reply result() const;
    // The body of the encrypted form: "param=" and the URL-encoded Base64 cipher text.
    [[nodiscard]] std::string dicToForm() const;

private:
    // The route of cnn, which tells what shape its reply must have.
    std::string sentRoute_;
};

// The shared carrier; one live instance, kept across scene loads.
class HttpReq : public engine::Behaviour<HttpReq>, public RequestChannel {
public:
    static inline engine::Ref<HttpReq> req;
    bool operator==(const HttpReq&) const = default;
    void awake() override;
};

// How the tries of a request end.
enum class TryUntil : std::uint8_t {
    // The generic exchange: up to the request's maxTry tries for as long as no JSON reply
    // has arrived; a timeout that is not the shared carrier's last try (its maxTry) is
    // tried again and leaves the code as it was; anything else is the answer. Every
    // failure and the finished exchange are logged as "request" analytics events.
    JsonReply,
    // The own tries of the accounts' and the referral's routes: at most the carrier's
    // maxTry tries; a success reply ends them, an error reply is kept (replacing an earlier
    // one) and tried again, a try without a reply clears the kept error reply.
    SuccessReply,
    // The same, but an error reply ends the tries too.
    AnyReply,
    // One try, nothing logged (the word log).
    Once,
};

// Name the options in a local before the co_await: g++ 12 destroys a braced temporary in a
// co_await expression twice.
struct RequestOptions {
    bool post = true;
    // The tries of TryUntil::JsonReply; the others take the carrier's maxTry.
    int maxTry = 1;
    TryUntil until = TryUntil::JsonReply;
    // An address of its own that the route follows instead of the game server's.
    std::optional<std::string> apiLink = std::nullopt;
    // Seconds instead of the shared carrier's; 0 or less: no time limit of its own.
    std::optional<int> timeoutLimit = std::nullopt;
};

// A route on a carrier of its own (the form given here, the shared carrier's address and
// limits), so requests may overlap. Build the form in a local and move it in. Without the
// shared carrier there is no address: the reply is none, with a log line.
[[nodiscard]] engine::Task<Reply> sendRequest(std::string action, FormFields form, RequestOptions options = {});

// The object of the request channel under parent: "HttpReq".
void buildRequestChannel(engine::Object* parent);

// The base address of the game server of a language ("tr", anything else English),
// from the deployment settings, ending in "/".
[[nodiscard]] std::string serverBaseAddress(std::string_view lang);
// That address followed by "index.php?r=".
[[nodiscard]] std::string apiLinkFor(std::string_view lang);

// Whether a route answers with a JSON array; every other route's reply is an object.
[[nodiscard]] bool repliesWithArray(std::string_view route);

// A reply body as JSON: an object, or with arrayAllowed an array too; null for anything
// else (an empty body, an error page, a bare value, nesting deeper than JSON from outside
// may go), with a log line naming the route and why.
[[nodiscard]] nlohmann::json parseReply(std::string_view body, std::string_view route = {}, bool arrayAllowed = false);

// A whole number of a reply, which arrives as decimal text (or, leniently, as a JSON
// integer); none for anything else.
[[nodiscard]] std::optional<int> replyInt(const nlohmann::json& member);
// The text of a reply member: a string as it is, a JSON integer in decimal; none else.
[[nodiscard]] std::optional<std::string> replyText(const nlohmann::json& member);
