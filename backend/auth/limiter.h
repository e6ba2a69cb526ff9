// Limits on attempts per key (an e-mail address, a client's address): `limit` attempts
// within `window` seconds block the key for `block` seconds, during which every attempt
// with it is refused unchecked.
//
// SignInLimiter keeps the counts of one rule in this process's memory: a restart forgets
// them, which only ends blocks early. Limits holds every rule of the service; with the
// storage of many instances its counts live in Redis (with their expiry), so that each
// instance sees every attempt, and an instance that cannot reach Redis counts in its own
// memory until it can.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "redis.h"
#include "storage.h"

namespace backend::auth {

class SignInLimiter {
public:
    SignInLimiter(int limit, std::int64_t windowSeconds, std::int64_t blockSeconds);

    // False while the key is blocked; otherwise the attempt is counted.
    [[nodiscard]] bool admit(const std::string& key, std::int64_t now) { return wait(key, now, true) == 0; }
    // Seconds until the key may try again (0: now), counting the attempt when `count` and
    // the key is not blocked.
    [[nodiscard]] std::int64_t wait(const std::string& key, std::int64_t now, bool count);
    // The attempt succeeded, or the password was set anew: the count starts again.
    void clear(const std::string& key);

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

struct LimitRule {
    int limit = 1;
    std::int64_t windowSeconds = 60;
    std::int64_t blockSeconds = 60;
};

class Limits {
public:
    // redis: where the counts of many instances live; none: this process's memory.
    Limits(Storage& storage, std::optional<RedisAddress> redis);

    void add(const std::string& rule, LimitRule r);
    // Seconds until the key may try again under the rule (0: it may now, and the attempt
    // is counted when `count`).
    [[nodiscard]] boost::asio::awaitable<std::int64_t> wait(std::string rule, std::string key, bool count = true);
    [[nodiscard]] boost::asio::awaitable<void> clear(std::string rule, std::string key);

private:
    struct Rule {
        LimitRule r;
        std::unique_ptr<SignInLimiter> memory;
    };
    Rule& rule(const std::string& name);
    // When Redis cannot be reached: said once until it answers again.
    void redisFailed(const std::exception& e);

    Storage& storage_;
    std::optional<RedisAddress> redis_;
    std::map<std::string, Rule> rules_;
    std::mutex mutex_;
    bool redisDown_ = false;
};

}  // namespace backend::auth
