/*
 * Keeps last-seen times by user id and a separate count under one mutex: touch grows both,
 * takeSeen empties only the times, and set or recount then replaces the count.
 */
#include "routes/online_counter.h"

#include <algorithm>

namespace backend {

void OnlineCounter::touch(const std::string& userId, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (const auto it = seen_.find(userId); it != seen_.end()) {
        it->second = now;
        return;
    }
    if (seen_.size() >= limit_) return;
    seen_.emplace(userId, now);
    ++count_;
}

std::int64_t OnlineCounter::valueWith(const std::string& userId) {
    std::lock_guard lock(mutex_);
    const bool counted = seen_.contains(userId) || seen_.size() >= limit_;
    return count_.load() + (counted ? 0 : 1);
}

std::vector<std::pair<std::string, std::int64_t>> OnlineCounter::takeSeen() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::int64_t>> out(seen_.begin(), seen_.end());
    // count_ stays as it was, so value() still includes the players just handed over.
    seen_.clear();
    return out;
}

void OnlineCounter::set(std::int64_t count) {
    std::lock_guard lock(mutex_);
    // With 5 players held and a limit of 100, a count of 3 becomes 5 and 250 becomes 100.
    count_ = std::min(std::max(count, static_cast<std::int64_t>(seen_.size())), static_cast<std::int64_t>(limit_));
}

void OnlineCounter::recount(std::int64_t now, std::int64_t windowMs) {
    std::lock_guard lock(mutex_);
    std::erase_if(seen_, [&](const auto& e) { return e.second < now - windowMs; });
    count_ = static_cast<std::int64_t>(seen_.size());
}

}  // namespace backend
