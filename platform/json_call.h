// Calls to a JSON service (the authentication service, the social network's provider) on
// the web-request channel, answered on the main thread: every answer reaches its callback
// from the engine's frame (or from pollJsonCalls), never from inside the call that asked,
// and not at all once the owner that made the call is gone.
#pragma once

#include "platform/json_parse.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct JsonAnswer {
    bool answered = false;  // A status line arrived
    int status = 0;
    nlohmann::json body;    // Null when the body was not usable JSON
    std::string error;      // Why nothing was answered
    [[nodiscard]] bool ok() const { return answered && status >= 200 && status <= 299 && body.is_object(); }
};

// Held by whoever makes calls; when it expires, its calls are dropped unanswered.
using CallOwner = std::weak_ptr<const void>;
using JsonCallback = std::function<void(const JsonAnswer&)>;

// headers: request headers besides the content type (an "Authorization", say).
void postJsonCall(const std::string& url, const nlohmann::json& body, int timeoutSeconds, CallOwner owner,
                  JsonCallback done, const std::vector<std::pair<std::string, std::string>>& headers = {});
void getJsonCall(const std::string& url, int timeoutSeconds, CallOwner owner, JsonCallback done);
// Runs done at the next poll: an answer known without a request arrives like the others.
void answerLater(CallOwner owner, std::function<void()> done);

// Hands finished calls to their callbacks; the engine runs it every frame.
void pollJsonCalls();
[[nodiscard]] int jsonCallsPending();

} // namespace engine
