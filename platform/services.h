// Local stand-ins for the hosted services the game talks to on a phone: analytics and push
// messages. Each keeps what a real service would receive, so that a test or an operator
// can see it, and never pretends that something reached a network. (Dynamic links are
// real: platform/dynamic_links.h.)
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace engine {

// Analytics: every event is appended as one JSON line to analytics.log in the data
// directory (and kept in memory for tests).
class Analytics {
public:
    void setFile(std::string path) { file_ = std::move(path); }
    void logEvent(const std::string& name, const nlohmann::json& params = nlohmann::json::object());
    // The select-content event with its content type.
    void logSelectContent(const std::string& contentType);
    [[nodiscard]] const std::vector<nlohmann::json>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::string file_;
    std::vector<nlohmann::json> events_;
};

// Push messages: topic subscriptions of this device, and the token and message handlers.
class Push {
public:
    void subscribe(const std::string& topic);
    void unsubscribe(const std::string& topic);
    [[nodiscard]] bool subscribed(const std::string& topic) const { return topics_.count(topic) > 0; }
    [[nodiscard]] int subscribeCalls() const { return subscribeCalls_; }
    void onToken(std::function<void(const std::string&)> f) { tokenHandler_ = std::move(f); }
    void onMessage(std::function<void(const nlohmann::json&)> f) { messageHandler_ = std::move(f); }
    void deliver(const nlohmann::json& message) { if (messageHandler_) messageHandler_(message); }

private:
    std::set<std::string> topics_;
    int subscribeCalls_ = 0;
    std::function<void(const std::string&)> tokenHandler_;
    std::function<void(const nlohmann::json&)> messageHandler_;
};

Analytics& analytics();
Push& push();

} // namespace engine
