// A player's statistics in one language, for the statistics screen: games ranked, their
// average and best score, the last 50 scores (oldest first), and, from the word logs of
// those games still kept (the server keeps them wordLogDays), the best word and the
// longest combo.
#pragma once

#include "storage.h"

#include <nlohmann/json.hpp>
#include <string>

namespace backend {

inline constexpr int kStatsLastScores = 50;

// {"games", "average", "best", "last": [...], "bestWord": {"word", "points"}, "longestCombo"},
// numbers as decimal text; an "EP3" error object for an unknown player.
[[nodiscard]] nlohmann::json playerStats(Db& db, const std::string& lang, const std::string& userId);

} // namespace backend
