// What a game shows: its letter sequence, derived from the game id so that every
// player gets the same one, and a few words with their meaning and kind, picked from
// the language's word info list by the same id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace backend {

struct GameData {
    std::string letters;
    nlohmann::json wordInfo;  // Array of {kelime, anlam, baslikTur}
};

class GameContent {
public:
    static constexpr std::size_t kWordsPerGame = 5;

    // `words` is the language's word info list (an array; anything else is taken as empty).
    GameContent(std::string lang, nlohmann::json words);

    // Loads "wordinfo_<lang>.json" from `dir`; a missing or broken file gives no words
    // and a message in `warning`.
    [[nodiscard]] static GameContent load(const std::string& lang, const std::string& dir, std::string& warning);

    [[nodiscard]] std::shared_ptr<const GameData> game(std::int64_t gameId);
    [[nodiscard]] std::size_t wordCount() const { return words_.size(); }

private:
    std::string lang_;
    nlohmann::json words_;
    std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
    std::map<std::int64_t, std::shared_ptr<const GameData>> cache_;
};

}  // namespace backend
