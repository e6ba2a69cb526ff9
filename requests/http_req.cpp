#include "requests/http_req.h"

#include "platform/auth_service.h"
#include "platform/json_parse.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/services.h"

#include <algorithm>
#include <charconv>
#include <limits>

// --- Carrier operations ----------------------------------------------------------------

void RequestChannel::addPostField(const std::string& key, const std::string& value, bool init) {
    if (init) dic.clear();
    auto it = std::find_if(dic.begin(), dic.end(), [&](const auto& f) { return f.first == key; });
    if (it != dic.end()) it->second = value;
    else dic.emplace_back(key, value);
}

void RequestChannel::getRequest(const std::string& address) {
    cnn = engine::WebRequest::get(apiLink + address, timeoutLimit);
    sentRoute_ = address;
}

void RequestChannel::postRequest(const std::string& address) {
    cnn = engine::WebRequest::postForm(apiLink + address, dicToForm(), timeoutLimit);
    sentRoute_ = address;
}

engine::Routine RequestChannel::waitResponse() {
    // The request is held by value: the routine must not reach back into a carrier that
    // may be destroyed while it waits.
    std::shared_ptr<engine::WebRequest> request = cnn;
    if (!request) co_return;
    // A form acts for the signed-in player: it carries the player's ID token, which the
    // server checks against the form's "userId".
    if (request->method() == engine::WebRequest::Method::Post && !request->sent()) {
        std::string token;
        co_await engine::signedInIdToken(&token);
        if (!token.empty()) request->setHeader("Authorization", "Bearer " + token);
    }
    co_await request->finished();
}

Reply RequestChannel::result() const {
    if (!cnn || !cnn->done()) return {nullptr, kCodeNoResponse};
    const engine::WebResult& r = cnn->result();
    if (r.timedOut) return {nullptr, kCodeTimedOut};
    // A reply cut off in the middle arrived no more than one that never came.
    if (!r.gotResponse || r.status <= 0 || !r.complete) return {nullptr, kCodeNoResponse};
    return {parseReply(r.body, sentRoute_, repliesWithArray(sentRoute_)), r.status};
}

std::string RequestChannel::dicToForm() const {
    return encodeForm(dic, formKey(engine::platform().setting("requestPassphrase")));
}

// --- Components ------------------------------------------------------------------------

void HttpReq::awake() {
    if (!engine::claimInstance(this, req, /*persist=*/true)) return;
    dic.clear();
    const std::string lang = engine::prefs().getString("lang");
    const bool turkish = lang == "tr" || (lang != "en" && engine::platform().systemLanguageIsTurkish());
    apiLink = apiLinkFor(turkish ? "tr" : "en");
}

void buildRequestChannel(engine::Object* parent) { engine::Object::create("HttpReq", parent)->addComponent<HttpReq>(); }

// --- Requests ------------------------------------------------------------------------------

namespace {

void logFailure(int code, bool timeout) {
    if (timeout) {
        engine::analytics().logEvent("request", {{"error_type", "timeout"}});
        return;
    }
    engine::analytics().logEvent("request", {{"error_type", "error"}});
    engine::analytics().logEvent("request", {{"error_code", code}});
}

engine::Routine tryUntilJsonReply(RequestChannel& carrier, std::string action, bool post, int maxTry, Reply* out) {
    const double t0 = engine::time().realtimeSinceStartup;
    out->json = nullptr;
    for (int i = 0; i < maxTry && out->json.is_null(); ++i) {
        if (post) carrier.postRequest(action);
        else carrier.getRequest(action);
        co_await carrier.waitResponse();
        Reply got = carrier.result();
        if (got.statusOk()) {
            *out = std::move(got);
            continue;
        }
        const int sharedTries = HttpReq::req ? HttpReq::req->maxTry : 1;
        if (got.code == kCodeTimedOut && i < sharedTries - 1) {
            out->json = nullptr;
            logFailure(got.code, true);
            continue;
        }
        *out = std::move(got);
        logFailure(out->code, false);
    }
    engine::analytics().logEvent("request", {{"action", action}});
    engine::analytics().logEvent("request", {{"time", engine::time().realtimeSinceStartup - t0}});
}

engine::Routine tryUntilSuccess(RequestChannel& carrier, std::string action, bool post, bool anyReplyEnds,
                                Reply* out) {
    Reply success{nullptr, kCodeNoResponse};
    Reply error{nullptr, kCodeNoResponse};
    int lastCode = kCodeNoResponse;
    for (int i = 0; i < carrier.maxTry && success.json.is_null() && !(anyReplyEnds && !error.json.is_null()); ++i) {
        if (post) carrier.postRequest(action);
        else carrier.getRequest(action);
        co_await carrier.waitResponse();
        Reply got = carrier.result();
        lastCode = got.code;
        if (got.statusOk()) success = std::move(got);
        else error = std::move(got);
    }
    // The code goes with the reply handed back, so that an error reply never reads as a success.
    if (!success.json.is_null()) *out = std::move(success);
    else if (!error.json.is_null()) *out = std::move(error);
    else *out = {nullptr, lastCode};
}

engine::Routine sendOnOwnCarrier(std::string action, FormFields form, RequestOptions options, Reply* out) {
    if (!HttpReq::req) {
        engine::logError("request \"{}\": there is no request channel", action);
        co_return;
    }
    RequestChannel own(*HttpReq::req);
    own.dic = std::move(form);
    if (options.apiLink) own.apiLink = *options.apiLink;
    if (options.timeoutLimit) own.timeoutLimit = *options.timeoutLimit;
    switch (options.until) {
    case TryUntil::JsonReply:
        co_await tryUntilJsonReply(own, std::move(action), options.post, options.maxTry, out);
        break;
    case TryUntil::SuccessReply:
    case TryUntil::AnyReply:
        co_await tryUntilSuccess(own, std::move(action), options.post, options.until == TryUntil::AnyReply, out);
        break;
    case TryUntil::Once:
        if (options.post) own.postRequest(action);
        else own.getRequest(action);
        co_await own.waitResponse();
        *out = own.result();
        break;
    }
}

} // namespace

engine::Task<Reply> sendRequest(std::string action, FormFields form, RequestOptions options) {
    return engine::Task<Reply>::make([&](Reply* out) {
        return sendOnOwnCarrier(std::move(action), std::move(form), std::move(options), out);
    });
}

// --- Addresses and replies -------------------------------------------------------------

std::string serverBaseAddress(std::string_view lang) {
    std::string base = engine::platform().setting(lang == "tr" ? "client.serverTR" : "client.serverEN");
    if (base.empty()) engine::logError("no game server address for \"{}\" in the deployment settings", lang);
    else if (base.back() != '/') base += '/';
    return base;
}

std::string apiLinkFor(std::string_view lang) { return serverBaseAddress(lang) + "index.php?r="; }

std::optional<std::string> replyText(const nlohmann::json& member) {
    if (member.is_string()) return member.get<std::string>();
    if (member.is_number_integer()) return std::to_string(member.get<long long>());
    return std::nullopt;
}

std::optional<int> replyInt(const nlohmann::json& member) {
    if (member.is_number_integer()) {
        const long long v = member.get<long long>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    if (!member.is_string()) return std::nullopt;
    const auto& s = member.get_ref<const std::string&>();
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

bool repliesWithArray(std::string_view route) { return route == "game/getGameServerInfo"; }

nlohmann::json parseReply(std::string_view body, std::string_view route, bool arrayAllowed) {
    if (body.empty()) return nullptr;
    auto parsed = engine::parseJson(body, arrayAllowed ? engine::JsonShape::ObjectOrArray : engine::JsonShape::Object);
    if (parsed) return std::move(parsed.value);
    engine::logWarn("the reply of \"{}\" is unusable: {}", route, parsed.problem);
    return nullptr;
}
