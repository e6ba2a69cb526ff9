#include "round_review.h"

#include "word_log_decode.h"

#include <algorithm>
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

void PlayersWords::read(Db& db, const std::string& lang, std::int64_t gameId) {
    const std::string game = std::to_string(gameId);
    try {
        std::int64_t upTo = -1, count = 0, countedThrough = 0;
        {
            Query q = db.query("SELECT max(id), count(*), sum(CASE WHEN id <= ? THEN 1 ELSE 0 END) FROM word_logs "
                               "WHERE lang = ? AND game_id = ?",
                               readThrough_, lang, game);
            if (q.next()) {
                upTo = q.integer(0);
                count = q.integer(1);
                countedThrough = q.integer(2);
            }
        }
        if (countedThrough != countThrough_) *this = PlayersWords();
        if (count == 0) return;
        readFrom(db, lang, game, upTo);
        readThrough_ = std::max(readThrough_, upTo);
        countThrough_ = count;
    } catch (...) {
        *this = PlayersWords();
        throw;
    }
}

void PlayersWords::readFrom(Db& db, const std::string& lang, const std::string& game, std::int64_t upTo) {
    Query q = db.query(
        "SELECT p.name, w.body FROM word_logs w JOIN players p ON p.user_id = w.user_id "
        "WHERE w.lang = ? AND w.game_id = ? AND w.id > ? AND w.id <= ? AND w.replay_score IS NOT NULL",
        lang, game, readThrough_, upTo);
    while (q.next()) {
        ++players_;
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
            // Ties go to the earlier find: a log of an earlier pass, the first log read in
            // a pass, the first word in it.
            if (letters > longest_.letters || (letters == longest_.letters && points > longest_.points))
                longest_ = {word, name, letters, points};
            if (points > top_.points) top_ = {word, name, letters, points};
        }
    }
}

void PlayersWords::addTo(json& review) const {
    const auto put = [&review](const char* key, const Pick& p) {
        if (p.word.empty()) return;
        review[key] = {{"word", p.word}, {"userName", p.name}, {"points", std::to_string(p.points)}};
    };
    put("longest", longest_);
    put("top", top_);
    // The players of the round whose logs replayed: the ranking's, for the percentile.
    review["players"] = std::to_string(players_);
}

} // namespace backend
