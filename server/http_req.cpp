/*
 * Builds requests to the game server, turns their outcomes into callbacks, and creates the objects
 * that carry them. A carrier gathers form fields in dic, starts a request that replaces the one in
 * cnn, waits for it through waitResponse, and then lets response sort the result. Because a
 * carrier holds one request at a time, parallel requests need carriers of their own, which
 * createReqObject clones from an inactive template. Clones follow the language chosen by the
 * shared HttpReq, so that one should be awake before they are made.
 */
#include "server/http_req.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <algorithm>

// --- Carrier operations ----------------------------------------------------------------

void RequestChannel::addPostField(const std::string& key, const std::string& value, bool init) {
    // Without init, fields of the previous form stay and are sent again. A repeated key overwrites
    // its value in place: a=1, b=2, a=3 leaves a=3, b=2.
    if (init) dic.clear();
    auto it = std::find_if(dic.begin(), dic.end(), [&](const auto& f) { return f.first == key; });
    if (it != dic.end()) it->second = value;
    else dic.emplace_back(key, value);
}

void RequestChannel::getRequest(const std::string& address) {
    cnn = engine::WebRequest::get(apiLink + address, timeoutLimit);
}

void RequestChannel::postRequest(const std::string& address) {
    // The form is encoded here, so fields added afterwards do not reach this request.
    cnn = engine::WebRequest::postForm(apiLink + address, dicToForm(), timeoutLimit);
}

engine::Routine RequestChannel::waitResponse() {
    // The request is held by value: the routine must not reach back into a carrier that
    // may be destroyed while it waits.
    std::shared_ptr<engine::WebRequest> request = cnn;
    // With no request started the routine ends at once, and response then reports kCodeNoResponse.
    if (!request) co_return;
    co_await request->finished();
}

// Call this after waitResponse has finished, since a request still under way counts as no
// response. Transport failures pass null JSON to onError; a server's error status passes the
// parsed body.
void RequestChannel::response(const ReplyCallback& onSuccess, const ReplyCallback& onError) const {
    const nlohmann::json none;
    if (!cnn || !cnn->done()) {
        onError(none, kCodeNoResponse);
        return;
    }
    const engine::WebResult& r = cnn->result();
    // Tested before gotResponse, or a timeout without a response would be reported as
    // kCodeNoResponse.
    if (r.timedOut) {
        onError(none, kCodeTimedOut);
        return;
    }
    if (!r.gotResponse || r.status <= 0) {
        onError(none, kCodeNoResponse);
        return;
    }
    const nlohmann::json reply = parseReply(r.body);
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
    // A stored "tr" or "en" wins over the system language; any other value leaves the choice to
    // the system.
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
    // Replaces the link that awake may have defaulted to Turkish.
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

// --- Addresses and replies -------------------------------------------------------------

std::string serverBaseAddress(std::string_view lang) {
    std::string base = engine::platform().setting(lang == "tr" ? "client.serverTR" : "client.serverEN");
    // The slash lets callers append a path directly. An empty setting is logged and returned
    // empty.
    if (base.empty()) engine::logError("no game server address for \"{}\" in the deployment settings", lang);
    else if (base.back() != '/') base += '/';
    return base;
}

std::string apiLinkFor(std::string_view lang) { return serverBaseAddress(lang) + "index.php?r="; }

nlohmann::json parseReply(std::string_view body) {
    nlohmann::json j = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    // Malformed text parses to a discarded value, which is neither kind, so it becomes null like a
    // bare scalar such as 7.
    if (j.is_object() || j.is_array()) return j;
    return nullptr;
}
