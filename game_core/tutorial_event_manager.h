// The tutorial's event hub: named events with parameterless listeners, delivered
// synchronously in the order the listeners were added.
#pragma once

#include "platform/engine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TutorialEventManager : public engine::Behaviour<TutorialEventManager> {
public:
    // A listener with an identity, so that the one added can be removed again.
    struct Listener {
        std::uintptr_t id = 0;
        std::function<void()> call;
    };

    // Empty until the first instance lookup gives it one.
    std::optional<std::map<std::string, std::vector<Listener>, std::less<>>> eventDictionary;

    // The known live instance, or the first one in the loaded scene; none without one.
    [[nodiscard]] static TutorialEventManager* instance();

    // id identifies the listener for StopListening (the owner's address, say).
    static void StartListening(const std::string& eventName, std::uintptr_t id, std::function<void()> listener);
    static void StopListening(const std::string& eventName, std::uintptr_t id);
    static void TriggerEvent(const std::string& eventName);

    void onDestroy() override;

private:
    static inline engine::Ref<TutorialEventManager> eventManager;
};
