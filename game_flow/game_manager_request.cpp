// The generic request: the loading overlay around one exchange of a route, with the reply
// left in reqJsn and stCode; on the shared carrier with the form it holds, or on a
// carrier of its own with the form given, handing the reply back as well.
#include "game_flow/game_manager.h"

#include "game_core/loading_manager.h"

#include <optional>

engine::Routine GameManager::request(std::string action, RequestTypes type, bool hasLoading, int maxTry) {
    co_await requestOn(nullptr, std::move(action), type, hasLoading, maxTry, nullptr);
}

engine::Task<Reply> GameManager::request(std::string action, FormFields form, RequestTypes type, bool hasLoading,
                                         int maxTry) {
    return engine::Task<Reply>::make([&](Reply* out) {
        return requestWithForm(std::move(action), std::move(form), type, hasLoading, maxTry, out);
    });
}

engine::Routine GameManager::requestWithForm(std::string action, FormFields form, RequestTypes type, bool hasLoading,
                                             int maxTry, Reply* out) {
    // Without the shared carrier there is no address to copy; the exchange reports that.
    std::optional<RequestChannel> own;
    if (HttpReq::req) {
        own.emplace(*HttpReq::req);
        own->dic = std::move(form);
    }
    co_await requestOn(own ? &*own : nullptr, std::move(action), type, hasLoading, maxTry, out);
}

engine::Routine GameManager::requestOn(RequestChannel* own, std::string action, RequestTypes type, bool hasLoading,
                                       int maxTry, Reply* out) {
    if (hasLoading)
        if (auto* loading = LoadingManager::instance.get()) loading->enableLoading("", 5, false, "");
    reqJsn = nullptr;
    Reply reply{nullptr, stCode};
    co_await exchangeRequest(own, std::move(action), type == POST, maxTry, &reply);
    reqJsn = reply.json;
    stCode = reply.code;
    if (out) *out = std::move(reply);
    if (hasLoading)
        if (auto* loading = LoadingManager::instance.get()) loading->disableLoading(true);
}
