// Failed sign-ins per e-mail address: `limit` failures within `window` seconds block the
// address for `block` seconds, during which every sign-in with it is refused unchecked.
// An attempt counts as a failure from the moment it is admitted until it succeeds, so
// that many guesses sent at once are held to the limit too. Kept in memory: a restart
// forgets it, which only ends blocks early.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend::auth {

class SignInLimiter {
public:
    SignInLimiter(int limit, std::int64_t windowSeconds, std::int64_t blockSeconds);

    // False while the address is blocked; otherwise the attempt is counted.
    [[nodiscard]] bool admit(const std::string& address, std::int64_t now);
    // The attempt succeeded, or the password was set anew: the count starts again.
    void clear(const std::string& address);

private:
    struct Entry {
        std::deque<std::int64_t> failures;
        std::int64_t blockedUntil = 0;
    };
    void prune(std::int64_t now);

    const std::size_t limit_;
    const std::int64_t window_;
    const std::int64_t block_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace backend::auth
