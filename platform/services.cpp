/*
 * Records analytics events in memory and, once a path is set, in a file, and tracks push topics in
 * a set. Callers share one instance of each through the two accessors.
 */
#include "platform/services.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <cstdio>

namespace engine {

void Analytics::logEvent(const std::string& name, const nlohmann::json& params) {
    nlohmann::json e = {{"event", name}, {"params", params}};
    if (auto* en = Engine::current()) e["time"] = en->time().realtimeSinceStartup;
    events_.push_back(e);
    // Event 10001 drops the oldest 5000, leaving 5001 in memory; the file isn't trimmed.
    if (events_.size() > 10000) events_.erase(events_.begin(), events_.begin() + 5000);
    if (file_.empty()) return;
    if (std::FILE* f = std::fopen(file_.c_str(), "a")) {
        // With the default handler, invalid UTF-8 in an event would make dump throw; here it
        // becomes a replacement character.
        const std::string line = e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

void Analytics::logSelectContent(const std::string& contentType) {
    logEvent("select_content", {{"content_type", contentType}});
}

void Push::subscribe(const std::string& topic) {
    // Counts repeated calls too, while the set holds a topic once.
    ++subscribeCalls_;
    topics_.insert(topic);
    logInfo("push messages: subscribed to \"{}\"", topic);
}

void Push::unsubscribe(const std::string& topic) {
    topics_.erase(topic);
    logInfo("push messages: unsubscribed from \"{}\"", topic);
}

Analytics& analytics() {
    static Analytics a;
    return a;
}
Push& push() {
    static Push p;
    return p;
}

} // namespace engine
