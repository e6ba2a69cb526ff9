/*
 * Builds word lists and word logs from the letter sequence that a language and a game id generate.
 * Both wordsOfGame and playedLog generate that sequence anew from the same two values, so words
 * from the first fit a log from the second only when language and id agree. logScore then adds up
 * the points that playedLog wrote.
 */
#include "played_game.h"

#include "tools/letterseq/letter_sequence.h"
#include "words/letter_scores.h"
#include "words/play_pace.h"
#include "words/word_finder.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace test_support {

std::vector<std::string> wordsOfGame(const std::string& lang, std::int64_t gameId, std::size_t count,
                                     std::size_t maxLetters) {
    const words::LetterTable& table = words::letterTable(lang);
    std::ifstream list(words::plainWordListPath(QOR_WORDLISTS_DIR, lang));
    const words::WordFinder finder(table, list, maxLetters);
    const std::string letters = letterseq::generate(lang, static_cast<std::uint64_t>(gameId));
    const auto sequence = words::utf8Letters(letters);
    // Only letters dealt by ten seconds before the end of the game count, and the sequence is not
    // repeated here when it is shorter.
    std::vector<std::string> dealt;
    for (int i = 0; i < words::mostLettersDealt(words::kGameSeconds - 10) && i < static_cast<int>(sequence.size()); ++i)
        dealt.emplace_back(sequence[static_cast<std::size_t>(i)]);
    std::vector<std::string> out;
    // Greedy: each round takes the best word of the letters still left, so the list can end before
    // count when no further word is found.
    while (out.size() < count) {
        const auto word = finder.best(dealt);
        if (!word) break;
        // Removes one occurrence per letter of the word: from A, A, B the word AB leaves one A for
        // later words.
        for (const auto l : words::utf8Letters(*word)) dealt.erase(std::find(dealt.begin(), dealt.end(), std::string(l)));
        out.push_back(*word);
    }
    return out;
}

nlohmann::json playedLog(const std::string& userId, const std::string& lang, std::int64_t gameId,
                         const std::vector<std::string>& words) {
    const words::LetterTable& table = words::letterTable(lang);
    const std::string letters = letterseq::generate(lang, static_cast<std::uint64_t>(gameId));
    const auto sequence = words::utf8Letters(letters);
    nlohmann::json list = nlohmann::json::array();
    int second = 3;
    // Each word is logged once the queue has dealt its letters and the earlier words'.
    std::map<std::string, int> used;
    for (const std::string& w : words) {
        // used keeps growing over the words, so a later word also waits for letters to replace
        // those already spent.
        for (const auto l : words::utf8Letters(w)) ++used[std::string(l)];
        // The dealing is replayed from the first letter for each word; n ends as the number of
        // letters needed so far.
        std::map<std::string, int> dealt;
        int n = 0;
        const auto covered = [&] {
            for (const auto& [l, c] : used)
                if (dealt[l] < c) return false;
            return true;
        };
        // The sequence repeats from its start when it runs out. The limit ends the loop for a
        // letter it never contains: with 100 letters, after 2000.
        while (!covered() && n < 10 * static_cast<int>(sequence.size()) + 1000 && !sequence.empty())
            ++dealt[std::string(sequence[static_cast<std::size_t>(n++) % sequence.size()])];
        while (second < words::kGameSeconds && words::mostLettersDealt(second) < n) ++second;
        list.push_back({{"kelime", w},
                        {"accepted", true},
                        {"cheated", false},
                        {"combo_val", 1},
                        {"relative_ts", second},
                        {"raw_pts", static_cast<int>(words::calculateRawScore(table, w))},
                        {"pts", words::calculateWordScore(table, w)}});
        // The next word comes at least four seconds later, so 3 is followed by 7 if its letters
        // are out by then; no time passes the end of the game.
        second = std::min(second + 4, words::kGameSeconds);
    }
    return {{"user_id", userId}, {"game_id", std::to_string(gameId)}, {"app_version", 1},
            {"lang", lang},      {"dic_version", 2},                    {"words", list}};
}

// Truncation comes before adding: two words of 2.5 points give 4, not 5.
int logScore(const nlohmann::json& log) {
    int score = 0;
    for (const auto& w : log["words"])
        if (w["accepted"].get<bool>()) score += static_cast<int>(w["pts"].get<float>());
    return score;
}

}  // namespace test_support
