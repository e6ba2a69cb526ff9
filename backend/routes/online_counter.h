// The count of players online in a language.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backend {

// Registered players seen in the last few minutes: those whose requests succeeded on a
// route that acts for a known player, counted here, or across instances from what each
// hands on (takeSeen) to Redis. At most `limit` are held; beyond, the count stays until
// the next recount lets the quiet ones go.
class OnlineCounter {
public:
    void setLimit(std::size_t limit) { limit_ = limit; }
    void touch(const std::string& userId, std::int64_t now);
    void recount(std::int64_t now, std::int64_t windowMs);
    // The players seen since the last call, with when.
    [[nodiscard]] std::vector<std::pair<std::string, std::int64_t>> takeSeen();
    // The count of every instance, taken a moment ago: never below the players this one
    // saw since (who may not have reached that count yet), nor above the limit.
    void set(std::int64_t count);
    [[nodiscard]] std::int64_t value() const { return count_.load(); }
    // The count once this player is in it.
    [[nodiscard]] std::int64_t valueWith(const std::string& userId);

private:
    std::mutex mutex_;
    std::size_t limit_ = 1'000'000;
    std::unordered_map<std::string, std::int64_t> seen_;
    std::atomic<std::int64_t> count_{0};
};

}  // namespace backend
