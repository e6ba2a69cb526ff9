/*
 * Each user id hashes to one stripe, so a call waits only for others on that stripe.
 */
#include "routes/player_ids.h"

namespace backend {

std::optional<std::int64_t> PlayerIds::find(const std::string& userId) {
    Stripe& s = stripe(userId);
    std::lock_guard lock(s.mutex);
    const auto it = s.ids.find(userId);
    if (it == s.ids.end()) return std::nullopt;
    return it->second;
}

void PlayerIds::keep(const std::string& userId, std::int64_t id) {
    Stripe& s = stripe(userId);
    std::lock_guard lock(s.mutex);
    // Cleared before the insert, so the new id is kept.
    if (s.ids.size() >= kPerStripe) s.ids.clear();
    s.ids.emplace(userId, id);
}

}  // namespace backend
