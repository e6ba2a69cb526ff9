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

void RequestChannel::response(const ReplyCallback& onSuccess, const ReplyCallback& onError) const {
    const nlohmann::json none;
    if (!cnn || !cnn->done()) {
        onError(none, kCodeNoResponse);
        return;
    }
    const engine::WebResult& r = cnn->result();
    if (r.timedOut) {
        onError(none, kCodeTimedOut);
        return;
    }
    // A reply cut off in the middle arrived no more than one that never came.
    if (!r.gotResponse || r.status <= 0 || !r.complete) {
        onError(none, kCodeNoResponse);
        return;
    }
    const nlohmann::json reply = parseReply(r.body, sentRoute_, repliesWithArray(sentRoute_));
    if (r.status >= 200 && r.status <= 298) onSuccess(reply, r.status);
    else onError(reply, r.status);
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

void HttpReqMulti::awake() {
    if (apiLink.empty()) apiLink = apiLinkFor("tr");
}

void HttpMultiManager::awake() { engine::claimInstance(this, instance, /*persist=*/true); }

HttpReqMulti* HttpMultiManager::createReqObject() {
    engine::Object* tpl = reqObject.get();
    if (!tpl) {
        engine::logError("HttpMultiManager has no request object template");
        return nullptr;
    }
    engine::Object* copy = tpl->clone(tpl->parent());
    copy->setLocalEulerAngles({0, 0, 0});
    copy->setActive(true);
    auto* multi = copy->getComponent<HttpReqMulti>();
    if (!multi) {
        engine::logError("the request object template carries no HttpReqMulti");
        copy->destroy();
        return nullptr;
    }
    multi->cnn.reset();
    if (HttpReq::req) multi->apiLink = HttpReq::req->apiLink;
    return multi;
}

void buildRequestChannel(engine::Object* parent) {
    engine::Object::create("HttpReq", parent)->addComponent<HttpReq>();
    engine::Object* manager = engine::Object::create("HttpMultiManager", parent);
    engine::Object* tpl = engine::Object::create("ReqObject", manager);
    tpl->setActive(false);
    tpl->addComponent<HttpReqMulti>();
    manager->addComponent<HttpMultiManager>()->reqObject = tpl;
}

// --- Requests as routines ----------------------------------------------------------------

engine::Routine exchangeRequest(RequestChannel* own, std::string action, bool post, int maxTry, Reply* out) {
    const double t0 = engine::time().realtimeSinceStartup;
    out->json = nullptr;
    int i = 0;
    auto onSuccess = [out](const nlohmann::json& reply, int code) {
        out->json = reply;
        out->code = code;
    };
    auto onError = [out, &i](const nlohmann::json& reply, int code) {
        const int carrierTries = HttpReq::req ? HttpReq::req->maxTry : 1;
        if (code == kCodeTimedOut && i < carrierTries - 1) {
            out->json = nullptr;
            engine::analytics().logEvent("request", {{"error_type", "timeout"}});
            return;
        }
        out->json = reply;
        out->code = code;
        engine::analytics().logEvent("request", {{"error_type", "error"}});
        engine::analytics().logEvent("request", {{"error_code", code}});
    };

    while (i < maxTry && out->json.is_null()) {
        // The shared carrier outlives scene loads; this only guards against its removal.
        RequestChannel* carrier = own ? own : HttpReq::req.get();
        if (!carrier) {
            engine::logError("request \"{}\": there is no request channel", action);
            onError(nullptr, kCodeNoResponse);
            ++i;
            continue;
        }
        if (post) carrier->postRequest(action);
        else carrier->getRequest(action);
        co_await carrier->waitResponse();
        carrier = own ? own : HttpReq::req.get();
        if (carrier) carrier->response(onSuccess, onError);
        else onError(nullptr, kCodeNoResponse);
        ++i;
    }

    engine::analytics().logEvent("request", {{"action", action}});
    engine::analytics().logEvent("request", {{"time", engine::time().realtimeSinceStartup - t0}});
}

namespace {

engine::Routine sendOnOwnCarrier(std::string action, FormFields form, bool post, int maxTry, Reply* out) {
    if (!HttpReq::req) {
        engine::logError("request \"{}\": there is no request channel", action);
        co_return;
    }
    RequestChannel own(*HttpReq::req);
    own.dic = std::move(form);
    co_await exchangeRequest(&own, std::move(action), post, maxTry, out);
}

} // namespace

engine::Task<Reply> sendRequest(std::string action, FormFields form, bool post, int maxTry) {
    return engine::Task<Reply>::make([&](Reply* out) {
        return sendOnOwnCarrier(std::move(action), std::move(form), post, maxTry, out);
    });
}

namespace {

engine::Routine runTries(RequestChannel* own, std::string action, bool anyReplyEnds, Tries* out) {
    auto onSuccess = [out](const nlohmann::json& reply, int code) {
        out->success = reply;
        out->code = code;
    };
    auto onError = [out](const nlohmann::json& reply, int code) {
        out->error = reply;
        out->code = code;
    };
    for (int i = 0;; ++i) {
        RequestChannel* carrier = own ? own : HttpReq::req.get();
        if (!carrier) {
            engine::logError("request \"{}\": there is no request channel", action);
            co_return;
        }
        if (i >= carrier->maxTry || !out->success.is_null() || (anyReplyEnds && !out->error.is_null())) co_return;
        carrier->postRequest(action);
        co_await carrier->waitResponse();
        carrier = own ? own : HttpReq::req.get();
        if (carrier) carrier->response(onSuccess, onError);
    }
}

} // namespace

engine::Task<Tries> postTries(RequestChannel* own, std::string action, bool anyReplyEnds) {
    return engine::Task<Tries>::make([&](Tries* out) { return runTries(own, std::move(action), anyReplyEnds, out); });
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
