/*
 * Folds each finished practice game into a per-language JSON record and turns that record into
 * display statistics. recordPracticeGame loads the whole store, adds the game and writes the whole
 * store back, while practiceStats only reads a store handed to it. Counts and scores are read
 * through number(), so a missing or mistyped one counts as 0 instead of failing.
 */
#include "results/practice_stats.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <algorithm>
#include <filesystem>
#include <cmath>

namespace results {

using nlohmann::json;

namespace {

std::int64_t number(const json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::string storePath() { return engine::platform().dataDir() + "/practice_stats.json"; }

} // namespace

void addPracticeGame(json& store, const std::string& lang, int score, const WordInfoList& log) {
    // Indexing by key throws on a JSON value that is neither an object nor null, so other types
    // are replaced first.
    if (!store.is_object()) store = json::object();
    json& s = store[lang];
    if (!s.is_object()) s = json::object();
    s["games"] = number(s, "games") + 1;
    s["total"] = number(s, "total") + score;
    s["best"] = std::max<std::int64_t>(number(s, "best"), score);
    std::int64_t combo = number(s, "longestCombo");
    for (const WordInfo& w : log.words) {
        if (!w.accepted) continue;
        combo = std::max<std::int64_t>(combo, w.combo_val);
        // The first accepted word is stored even at 0 points; after that only a higher score
        // replaces it, so a tie keeps the earlier word.
        if (!s.contains("bestWord") || static_cast<std::int64_t>(w.pts) > number(s, "bestWordPoints")) {
            s["bestWord"] = w.kelime;
            s["bestWordPoints"] = static_cast<std::int64_t>(w.pts);
        }
    }
    s["longestCombo"] = combo;
    json last = s.contains("last") && s["last"].is_array() ? s["last"] : json::array();
    // The oldest score is at the front and is dropped first: the 51st game pushes out the 1st.
    last.push_back(score);
    while (last.size() > kLastScores) last.erase(last.begin());
    s["last"] = last;
}

json practiceStats(const json& store, const std::string& lang) {
    const json none = json::object();
    const json& s = store.is_object() && store.contains(lang) && store[lang].is_object() ? store[lang] : none;
    const std::int64_t games = number(s, "games");
    // No games gives 0 rather than a division by zero; otherwise halves round away from zero, so
    // 250 points in 4 games give 63.
    const std::int64_t average =
        games > 0 ? std::llround(static_cast<double>(number(s, "total")) / static_cast<double>(games)) : 0;
    json last = json::array();
    if (const auto it = s.find("last"); it != s.end() && it->is_array())
        for (const json& v : *it)
            if (v.is_number_integer()) last.push_back(std::to_string(v.get<std::int64_t>()));
    // Numbers leave as decimal text because StatsView::show accepts only strings.
    json out = {{"games", std::to_string(games)},
                {"average", std::to_string(average)},
                {"best", std::to_string(number(s, "best"))},
                {"last", last},
                {"longestCombo", std::to_string(number(s, "longestCombo"))}};
    if (const auto w = s.find("bestWord"); w != s.end() && w->is_string())
        out["bestWord"] = {{"word", *w}, {"points", std::to_string(number(s, "bestWordPoints"))}};
    return out;
}

json loadPracticeStore() {
    std::string text;
    if (!engine::readFile(storePath(), text)) return json::object();
    // With exceptions off, a failed parse returns a discarded value, which is_object() rejects
    // along with valid JSON of another type.
    json j = json::parse(text, nullptr, false);
    if (j.is_object()) return j;
    // Kept aside, so that the next game's write does not replace what it holds.
    std::error_code ec;
    std::filesystem::rename(storePath(), storePath() + ".unreadable", ec);
    engine::logWarn("the practice statistics in {} are unreadable; moved aside{}", storePath(), ec ? " failed" : "");
    return json::object();
}

void savePracticeStore(const json& store) {
    if (!engine::writeFileAtomically(storePath(), store.dump()))
        engine::logWarn("the practice statistics could not be written to {}", storePath());
}

void recordPracticeGame(const std::string& lang, int score, const WordInfoList& log) {
    json store = loadPracticeStore();
    addPracticeGame(store, lang, score, log);
    savePracticeStore(store);
}

} // namespace results
