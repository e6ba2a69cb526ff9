// The players' ids the routes have found, kept in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace backend {

// Players' ids by user id, as found in the storage: an id never changes once made, and
// at a game's end every player's score and word log ask for theirs within seconds. Each
// stripe forgets all it holds when full.
class PlayerIds {
public:
    [[nodiscard]] std::optional<std::int64_t> find(const std::string& userId);
    void keep(const std::string& userId, std::int64_t id);

private:
    static constexpr std::size_t kStripes = 16;
    static constexpr std::size_t kPerStripe = 16384;
    struct Stripe {
        std::mutex mutex;
        std::unordered_map<std::string, std::int64_t> ids;
    };
    Stripe& stripe(const std::string& userId) { return stripes_[std::hash<std::string>{}(userId) % kStripes]; }
    std::array<Stripe, kStripes> stripes_;
};

}  // namespace backend
