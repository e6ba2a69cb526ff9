// The real qor-server of the joker tests, on an ephemeral port: a new player starts with a
// known stock, different for each kind, and a watched video (one second long) adds a
// known reward.
#pragma once

#include "server_process.h"

#include <memory>

namespace test_support {

inline constexpr int kStartLock = 2, kStartTwice = 1, kStartLetter = 4, kVideoReward = 1, kVideoSeconds = 1;

[[nodiscard]] inline std::unique_ptr<testing_request::ServerProcess> startJokerServer() {
    testing_request::ServerOptions o;
    o.server = {{"startingJokers", {{"jokerLock", kStartLock}, {"joker2x", kStartTwice}, {"jokerLetter", kStartLetter}}},
                {"videoPackReward", kVideoReward},
                {"ads", {{"videoSeconds", kVideoSeconds}}}};
    return std::make_unique<testing_request::ServerProcess>(o);
}

} // namespace test_support
