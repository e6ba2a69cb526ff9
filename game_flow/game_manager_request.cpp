// The generic request routine on the shared carrier: tries, the loading overlay and the
// "request" analytics events around one route.
#include "game_flow/game_manager.h"

#include "platform/log.h"
#include "platform/services.h"
#include "screens/loading_manager.h"
#include "server/http_req.h"

engine::Routine GameManager::request(std::string action, RequestTypes type, bool hasLoading, int maxTry) {
    if (hasLoading)
        if (auto* loading = LoadingManager::instance.get()) loading->enableLoading("", 5, false, "");
    const double t0 = engine::time().realtimeSinceStartup;
    reqJsn = nullptr;

    int i = 0;
    auto onSuccess = [this](const nlohmann::json& reply, int code) {
        reqJsn = reply;
        stCode = code;
    };
    auto onError = [this, &i](const nlohmann::json& reply, int code) {
        const int carrierTries = HttpReq::req ? HttpReq::req->maxTry : 1;
        if (code == kCodeTimedOut && i < carrierTries - 1) {
            reqJsn = nullptr;
            engine::analytics().logEvent("request", {{"error_type", "timeout"}});
            return;
        }
        reqJsn = reply;
        stCode = code;
        engine::analytics().logEvent("request", {{"error_type", "error"}});
        engine::analytics().logEvent("request", {{"error_code", code}});
    };

    while (i < maxTry && reqJsn.is_null()) {
        HttpReq* carrier = HttpReq::req.get();
        if (!carrier) {
            engine::logError("request \"{}\": there is no request channel", action);
            onError(nullptr, kCodeNoResponse);
            ++i;
            continue;
        }
        if (type == POST) carrier->postRequest(action);
        else carrier->getRequest(action);
        co_await carrier->waitResponse();
        // The carrier outlives scene loads; this only guards against its removal.
        if (HttpReq::req) HttpReq::req->response(onSuccess, onError);
        else onError(nullptr, kCodeNoResponse);
        ++i;
    }

    if (hasLoading)
        if (auto* loading = LoadingManager::instance.get()) loading->disableLoading(true);
    engine::analytics().logEvent("request", {{"action", action}});
    engine::analytics().logEvent("request", {{"time", engine::time().realtimeSinceStartup - t0}});
}
