// The controller's request: the loading overlay around one exchange of a route.
#include "game_flow/game_manager.h"

#include "game_core/loading_manager.h"

// The arguments come in by value and are moved on into requestWithForm, whose coroutine then owns
// them while it waits.
engine::Task<Reply> GameManager::request(std::string action, FormFields form, RequestTypes type, bool hasLoading,
                                         int maxTry) {
    return engine::Task<Reply>::make([&](Reply* out) {
        return requestWithForm(std::move(action), std::move(form), type, hasLoading, maxTry, out);
    });
}

// The reply goes out through a pointer, so its target must live until the routine ends. Whatever
// the reply says, the overlay comes down.
engine::Routine GameManager::requestWithForm(std::string action, FormFields form, RequestTypes type, bool hasLoading,
                                             int maxTry, Reply* out) {
    if (hasLoading)
        if (auto* loading = LoadingManager::instance.get()) loading->enableLoading("", 5, false, "");
    const RequestOptions options{.post = type == POST, .maxTry = maxTry};
    *out = co_await sendRequest(std::move(action), std::move(form), options);
    // Looked up again, since the manager found before the wait may be gone by now.
    if (hasLoading)
        if (auto* loading = LoadingManager::instance.get()) loading->disableLoading(true);
}
