/*
 * Keeps each address's recent attempts in a map under one mutex; admit records an attempt before
 * its outcome is known, so the caller must call clear on success.
 */
#include "auth/limiter.h"

#include <algorithm>

namespace backend::auth {

namespace {
// Above this many addresses, stale ones are dropped before another is added.
constexpr std::size_t kPruneAbove = 4096;
}  // namespace

SignInLimiter::SignInLimiter(int limit, std::int64_t windowSeconds, std::int64_t blockSeconds)
    : limit_(static_cast<std::size_t>(std::max(1, limit))), window_(windowSeconds), block_(blockSeconds) {}

bool SignInLimiter::admit(const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() > kPruneAbove) prune(now);
    Entry& e = entries_[address];
    if (e.blockedUntil > now) return false;
    while (!e.failures.empty() && e.failures.front() <= now - window_) e.failures.pop_front();
    e.failures.push_back(now);
    // With a limit of 5 the fifth attempt is still admitted but starts the block, and the sixth is
    // refused.
    if (e.failures.size() >= limit_) {
        e.blockedUntil = now + block_;
        e.failures.clear();
    }
    return true;
}

void SignInLimiter::clear(const std::string& address) {
    std::lock_guard lock(mutex_);
    entries_.erase(address);
}

void SignInLimiter::prune(std::int64_t now) {
    std::erase_if(entries_, [&](const auto& e) {
        const Entry& v = e.second;
        // Drops only entries that could no longer change an answer of admit.
        return v.blockedUntil <= now && (v.failures.empty() || v.failures.back() <= now - window_);
    });
}

}  // namespace backend::auth
