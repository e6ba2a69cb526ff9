/*
 * Counts attempts per key and blocks a key once its rule's limit is reached. Limits::wait() runs a
 * script in Redis when an address is configured, and turns to the rule's own SignInLimiter when
 * there is none or when the call throws. Both counters return the seconds a block has left, or 0,
 * and both admit the attempt that reaches the limit: the block meets the next one.
 */
#include "auth/limiter.h"

#include <algorithm>
#include <iostream>

#include "schedule.h"

namespace backend::auth {

namespace {
// Above this many keys, stale ones are dropped before another is added.
constexpr std::size_t kPruneAbove = 4096;

// Counts an attempt unless the key is blocked; returns the block's seconds left (0: admitted).
// KEYS: the count, the block. ARGV: limit, window, block, count (1 or 0).
constexpr const char* kAttemptScript = R"lua(
local left = redis.call('TTL', KEYS[2])
if left > 0 then return left end
if ARGV[4] ~= '1' then return 0 end
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('EXPIRE', KEYS[1], ARGV[2]) end
if n >= tonumber(ARGV[1]) then
  redis.call('SET', KEYS[2], '1', 'EX', ARGV[3])
  redis.call('DEL', KEYS[1])
end
return 0
)lua";

// Redis expiry runs in real seconds, so the counts in memory use the wall clock too and blocks
// last equally long in both.
std::int64_t wallSeconds() { return wallMs() / 1000; }
}  // namespace

// A limit below 1 is raised to 1; a negative one cast to size_t would become huge and never block.
SignInLimiter::SignInLimiter(int limit, std::int64_t windowSeconds, std::int64_t blockSeconds)
    : limit_(static_cast<std::size_t>(std::max(1, limit))), window_(windowSeconds), block_(blockSeconds) {}

std::int64_t SignInLimiter::wait(const std::string& key, std::int64_t now, bool count) {
    std::lock_guard lock(mutex_);
    if (entries_.size() > kPruneAbove) prune(now);
    const auto found = entries_.find(key);
    // Tested before counting, so attempts made during a block do not lengthen it.
    if (found != entries_.end() && found->second.blockedUntil > now) return found->second.blockedUntil - now;
    if (!count) return 0;
    // The entry is made here, after the early returns, so merely asking for the wait does not grow
    // the map.
    Entry& e = entries_[key];
    while (!e.failures.empty() && e.failures.front() <= now - window_) e.failures.pop_front();
    e.failures.push_back(now);
    // With limit 3, window 60 and block 60, attempts at 0, 10 and 20 return 0; the third sets
    // blockedUntil to 80, and an attempt at 25 returns 55.
    if (e.failures.size() >= limit_) {
        e.blockedUntil = now + block_;
        e.failures.clear();
    }
    return 0;
}

void SignInLimiter::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

// Drops entries that would act like absent ones: no running block and no failure inside the
// window. The caller holds mutex_.
void SignInLimiter::prune(std::int64_t now) {
    std::erase_if(entries_, [&](const auto& e) {
        const Entry& v = e.second;
        return v.blockedUntil <= now && (v.failures.empty() || v.failures.back() <= now - window_);
    });
}

Limits::Limits(Storage& storage, std::optional<RedisAddress> redis) : storage_(storage), redis_(std::move(redis)) {}

void Limits::add(const std::string& name, LimitRule r) {
    std::lock_guard lock(mutex_);
    // Adding a name again replaces its SignInLimiter, so rules have to be in place before wait()
    // or clear() uses them.
    rules_[name] = Rule{r, std::make_unique<SignInLimiter>(r.limit, r.windowSeconds, r.blockSeconds)};
}

Limits::Rule& Limits::rule(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto it = rules_.find(name);
    if (it == rules_.end()) throw std::logic_error("no limit named " + name);
    // The reference outlives the lock; std::map keeps its nodes in place when other rules are
    // added.
    return it->second;
}

void Limits::redisFailed(const std::exception& e) {
    std::lock_guard lock(mutex_);
    if (redisDown_) return;
    redisDown_ = true;
    std::cerr << "qor-server: the limits count in this instance alone until Redis answers: " << e.what() << '\n';
}

boost::asio::awaitable<std::int64_t> Limits::wait(std::string name, std::string key, bool count) {
    Rule& r = rule(name);
    if (redis_) {
        try {
            auto job = [address = *redis_, r = r.r, name, key, count](Db&) {
                const RedisReply reply = threadRedis(address).command(
                    {"EVAL", kAttemptScript, "2", "qor:limit:" + name + ":" + key, "qor:block:" + name + ":" + key,
                     std::to_string(r.limit), std::to_string(r.windowSeconds), std::to_string(r.blockSeconds),
                     count ? "1" : "0"});
                // An error reply is thrown here, so its integer field is not mistaken for a wait
                // of 0.
                if (reply.type != RedisReply::Type::Integer) throw RedisError("the limit script failed: " + reply.text);
                return reply.integer;
            };
            const std::int64_t left = co_await storage_.read(std::move(job));
            {
                std::lock_guard lock(mutex_);
                if (redisDown_) std::cerr << "qor-server: the limits count in Redis again\n";
                redisDown_ = false;
            }
            co_return left;
        } catch (const std::exception& e) {
            redisFailed(e);
        }
    }
    co_return r.memory->wait(key, wallSeconds(), count);
}

boost::asio::awaitable<void> Limits::clear(std::string name, std::string key) {
    Rule& r = rule(name);
    // Cleared even when Redis is in use, since attempts may have been counted here while Redis did
    // not answer.
    r.memory->clear(key);
    if (!redis_) co_return;
    try {
        auto job = [address = *redis_, name, key](Db&) {
            (void)threadRedis(address).command({"DEL", "qor:limit:" + name + ":" + key, "qor:block:" + name + ":" + key});
            return true;
        };
        (void)co_await storage_.read(std::move(job));
    } catch (const std::exception& e) {
        redisFailed(e);
    }
}

}  // namespace backend::auth
