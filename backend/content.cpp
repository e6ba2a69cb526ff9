/*
 * Produces what a game shows, its letters and a few word entries, from the language and game id,
 * and keeps recent results in a small cache. Loading filters the word list once; after that game
 * only reads it, so the shared state that changes is the cache, guarded by the mutex. A missing or
 * unusable word file is a warning and not a failure: the games still get their letters.
 */
#include "content.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/json_parse.h"
#include "platform/xoshiro.h"
#include "tools/letterseq/letter_sequence.h"

namespace backend {

namespace {

using engine::splitmix64;

// Presence is tested before each lookup, because indexing a const JSON object with a missing key
// is not allowed.
bool isWordEntry(const nlohmann::json& w) {
    return w.is_object() && w.contains("kelime") && w["kelime"].is_string() && w.contains("anlam") &&
           w["anlam"].is_string() && w.contains("baslikTur") && w["baslikTur"].is_string();
}

}  // namespace

GameContent::GameContent(std::string lang, nlohmann::json words) : lang_(std::move(lang)), words_(nlohmann::json::array()) {
    if (!words.is_array()) return;
    for (auto& w : words) {
        if (isWordEntry(w)) {
            // Copies just the three members games show; anything else in an entry is dropped.
            words_.push_back({{"kelime", w["kelime"]}, {"anlam", w["anlam"]}, {"baslikTur", w["baslikTur"]}});
        }
    }
}

GameContent GameContent::load(const std::string& lang, const std::string& dir, std::string& warning) {
    const std::string path = dir + "/wordinfo_" + lang + ".json";
    std::ifstream in(path);
    if (!in) {
        warning = "no word info file " + path + "; games of \"" + lang + "\" show no words";
        return GameContent(lang, nlohmann::json::array());
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json words = engine::parseJson(text.str()).value;
    if (!words.is_array()) {
        warning = "word info file " + path + " is not a JSON array; games of \"" + lang + "\" show no words";
        return GameContent(lang, nlohmann::json::array());
    }
    return GameContent(lang, std::move(words));
}

std::shared_ptr<const GameData> GameContent::game(std::int64_t gameId) {
    // Held while a game is built too, so simultaneous callers do not build the same one twice.
    std::lock_guard lock(*mutex_);
    if (const auto it = cache_.find(gameId); it != cache_.end()) return it->second;

    auto data = std::make_shared<GameData>();
    data->letters = letterseq::generate(lang_, static_cast<std::uint64_t>(gameId));
    data->wordInfo = nlohmann::json::array();
    // Distinct words drawn by a generator seeded with the game id.
    std::uint64_t state = static_cast<std::uint64_t>(gameId) ^ 0x51ED270B27A3C4D1ULL;
    std::vector<std::size_t> picked;
    // The cap lets the loop end, since it draws again on a repeated index: three entries give
    // three picks, and an empty list gives none and never reaches the modulo.
    const std::size_t want = std::min(kWordsPerGame, words_.size());
    while (picked.size() < want) {
        const std::size_t i = splitmix64(state) % words_.size();
        if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
    }
    for (const std::size_t i : picked) data->wordInfo.push_back(words_[i]);

    // The map is ordered by id, so going beyond eight entries drops the lowest id: adding game 9
    // to games 1 to 8 removes game 1. Callers still holding that game keep it alive through their
    // shared pointer.
    cache_.emplace(gameId, data);
    while (cache_.size() > 8) cache_.erase(cache_.begin());
    return data;
}

}  // namespace backend
