// The statistics of practice games, kept on the device (practice games never reach the
// server): per language the games played, the total and best score, the best word, the
// longest combo and the last 50 scores, in "practice_stats.json" of the data folder.
#pragma once

#include "words/word_info.h"

#include <nlohmann/json.hpp>
#include <string>

namespace results {

inline constexpr std::size_t kLastScores = 50;

// Adds one game to a store ({"tr": {...}, "en": {...}}; anything else starts afresh).
void addPracticeGame(nlohmann::json& store, const std::string& lang, int score, const WordInfoList& log);
// The statistics of a language as the server's "profile/getStats" gives them: "games",
// "average", "best", "last", "longestCombo" and, once a word was accepted, "bestWord".
[[nodiscard]] nlohmann::json practiceStats(const nlohmann::json& store, const std::string& lang);

// The stored file, read and written whole; a missing or unreadable file is an empty store.
[[nodiscard]] nlohmann::json loadPracticeStore();
void savePracticeStore(const nlohmann::json& store);
// A finished practice game of the current record, added to the stored file.
void recordPracticeGame(const std::string& lang, int score, const WordInfoList& log);

} // namespace results
