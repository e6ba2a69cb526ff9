#include "round_review.h"

#include "word_log_decode.h"

#include <fstream>
#include <optional>

namespace backend {

using nlohmann::json;

std::shared_ptr<const words::WordFinder> loadReviewWords(const std::string& dir, const std::string& lang) {
    if (dir.empty()) return nullptr;
    std::ifstream in(words::plainWordListPath(dir, lang));
    if (!in) return nullptr;
    auto finder = std::make_shared<const words::WordFinder>(words::letterTable(lang), in, 8);
    return finder->empty() ? nullptr : finder;
}

json bestWordsJson(const words::WordFinder* finder, const std::string& lang, const std::string& letters) {
    json best = json::array();
    if (finder)
        for (const words::ReviewWord& w : words::bestWordsOfRound(*finder, words::letterTable(lang), letters))
            best.push_back({{"word", w.word}, {"points", std::to_string(w.points)}});
    return {{"best", best}};
}

void addPlayersWords(Db& db, const std::string& lang, std::int64_t gameId, json& review) {
    struct Pick {
        std::string word, name;
        std::size_t letters = 0;
        int points = -1;
    };
    Pick longest, top;
    Query q = db.query(
        "SELECT p.name, w.body FROM word_logs w JOIN players p ON p.user_id = w.user_id "
        "WHERE w.lang = ? AND w.game_id = ? AND w.replay_score IS NOT NULL",
        lang, std::to_string(gameId));
    std::int64_t players = 0;
    while (q.next()) {
        ++players;
        // Read as the word log's route reads it, without a JSON tree: at a game of 100,000
        // players the tree's parse of every log held the close up for seconds.
        std::string body = q.text(1);
        const std::optional<DecodedWordLog> log = decodeWordLog(body);
        if (!log || !log->words) continue;
        const std::string name = q.text(0);
        for (const words::LoggedWord& w : *log->words) {
            if (!w.accepted) continue;
            const std::string& word = w.kelime;
            const int points = static_cast<int>(w.pts);
            const std::size_t letters = words::utf8Letters(word).size();
            // Ties go to the earlier find: the first log read, the first word in it.
            if (letters > longest.letters || (letters == longest.letters && points > longest.points))
                longest = {word, name, letters, points};
            if (points > top.points) top = {word, name, letters, points};
        }
    }
    const auto put = [&review](const char* key, const Pick& p) {
        if (p.word.empty()) return;
        review[key] = {{"word", p.word}, {"userName", p.name}, {"points", std::to_string(p.points)}};
    };
    put("longest", longest);
    put("top", top);
    // The players of the round whose logs replayed: the ranking's, for the percentile.
    review["players"] = std::to_string(players);
}

} // namespace backend
