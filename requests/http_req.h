// The request channel to the game server. A request names a route, carries a form of
// string fields that goes out encrypted as the single field "param", and gets back a JSON
// reply. Two carriers share the same fields and operations: HttpReq, the one shared
// component of the main sequences, and HttpReqMulti, a throw-away object per request for
// requests that overlap with others, made by HttpMultiManager.
//
// A routine drives a carrier like this:
//   carrier.addPostField("userId", id, true);
//   carrier.postRequest("profile/getUser");
//   co_await carrier.waitResponse();
//   carrier.response(onSuccess, onError);
#pragma once

#include "platform/engine.h"
#include "platform/web_request.h"
#include "sec/sec.h"

#include <functional>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Codes the reply callbacks get when no HTTP status is at hand.
inline constexpr int kCodeNoResponse = 0;
inline constexpr int kCodeTimedOut = 12345;

// A reply (null when none arrived) and its code.
using ReplyCallback = std::function<void(const nlohmann::json& reply, int code)>;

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
};

// The fields and operations both carriers have.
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
    // A copy (a cloned per-request object) starts without a request of its own.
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
    // Calls exactly one of the two callbacks for the finished request.
    void response(const ReplyCallback& onSuccess, const ReplyCallback& onError) const;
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

// A per-request carrier on an object of its own; its owner destroys the object when done.
class HttpReqMulti : public engine::Behaviour<HttpReqMulti>, public RequestChannel {
public:
    void awake() override;
};

// Makes per-request carriers from a template object that carries an HttpReqMulti.
class HttpMultiManager : public engine::Behaviour<HttpMultiManager> {
public:
    static inline engine::Ref<HttpMultiManager> instance;
    bool operator==(const HttpMultiManager&) const = default;
    engine::ObjRef reqObject;

    void awake() override;
    // A fresh active copy of the template beside it, with the shared carrier's apiLink;
    // null without a template. The caller owns (and destroys) the object.
    HttpReqMulti* createReqObject();
    void remapRefs(const engine::CloneMap& m) override { reqObject.remap(m); }
};

// --- Requests as routines ----------------------------------------------------------------
//
// The exchange of the generic request: up to maxTry tries for as long as no JSON reply
// has arrived; a timeout that is not the carrier's last try (its maxTry) is tried again
// and leaves out's code as it was; anything else is the answer. Every failure and the
// finished exchange are logged as "request" analytics events.
// own: a carrier of the caller's; null: the shared carrier, with the form it holds.
engine::Routine exchangeRequest(RequestChannel* own, std::string action, bool post, int maxTry, Reply* out);

// One route on a carrier of its own (the form given here, the shared carrier's address
// and limits), so requests may overlap: `Reply r = co_await sendRequest("game/scores", form);`
// Build the form in a local and move it in.
[[nodiscard]] engine::Task<Reply> sendRequest(std::string action, FormFields form, bool post = true, int maxTry = 1);

// The own loops of tries that some routes run instead of the generic request: at most the
// carrier's maxTry tries, each waited for and classified. A success reply is kept and ends
// the tries; an error reply is kept (replacing an earlier one) and ends them only when
// anyReplyEnds; a try without a reply clears the kept error reply.
struct Tries {
    nlohmann::json success;   // null: none
    nlohmann::json error;     // null: none
    int code = kCodeNoResponse;
};
// own: a carrier of the caller's; null: the shared carrier. The form is the carrier's.
[[nodiscard]] engine::Task<Tries> postTries(RequestChannel* own, std::string action, bool anyReplyEnds);

// The objects of the request channel under parent: "HttpReq", and "HttpMultiManager"
// with its inactive template "ReqObject".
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
