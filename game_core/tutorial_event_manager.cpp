/*
 * Delivers named events to callbacks through one hub object, which is looked up in the scene when
 * first needed and then remembered. Adding and triggering go through that lookup and do nothing
 * when no hub is found; removal uses the remembered hub without searching. A hub that is destroyed
 * is forgotten, so the next lookup searches again.
 */
#include "game_core/tutorial_event_manager.h"

#include <algorithm>

TutorialEventManager* TutorialEventManager::instance() {
    if (!eventManager) {
        auto* found = engine::app().findComponent<TutorialEventManager>();
        if (!found) return nullptr;
        if (!found->eventDictionary) found->eventDictionary.emplace();
        eventManager = found;
    }
    return eventManager.get();
}

void TutorialEventManager::StartListening(const std::string& eventName, std::uintptr_t id,
                                          std::function<void()> listener) {
    auto* m = instance();
    if (!m) return;
    (*m->eventDictionary)[eventName].push_back({id, std::move(listener)});
}

void TutorialEventManager::StopListening(const std::string& eventName, std::uintptr_t id) {
    auto* m = eventManager.get();
    if (!m || !m->eventDictionary) return;
    auto it = m->eventDictionary->find(eventName);
    if (it == m->eventDictionary->end()) return;
    auto& list = it->second;
    // An id added twice under one event loses both entries in a single call.
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Listener& l) { return l.id == id; }), list.end());
}

void TutorialEventManager::TriggerEvent(const std::string& eventName) {
    auto* m = instance();
    if (!m) return;
    auto it = m->eventDictionary->find(eventName);
    if (it == m->eventDictionary->end()) return;
    // A listener may start or stop listening while the event is delivered.
    const auto listeners = it->second;
    // The copy fixes who is called: if A removes B here, B still gets this one delivery.
    for (const auto& l : listeners) l.call();
}

void TutorialEventManager::onDestroy() {
    if (eventManager.get() == this) eventManager = nullptr;
}
