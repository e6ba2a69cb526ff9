#include "words/log_replay.h"

#include "words/play_pace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace words {

namespace {

using Counts = std::map<std::string, int, std::less<>>;

// Whether the logged points are these points, as the client's float arithmetic gives
// them (the log's number may have been written with fewer digits).
bool samePoints(double logged, float expected) {
    const double e = expected;
    return std::abs(logged - e) <= 1e-3 * std::max(1.0, std::abs(e));
}

Replay refused(std::string why) { return {false, 0, std::move(why)}; }

// An accepted word as the replay reads it: its letters from the queue, and what it adds.
struct Scored {
    std::vector<std::string_view> letters;
    int jokerValue = 0;     // The value of the letter the joker tile stood for; 0 without one
    bool doubled = false;
    float barPoints = 0;    // What the word poured into the combo bar
    float points = 0;       // What it added to the score, before truncation
};

std::optional<Scored> scoreWord(const LetterTable& table, const LoggedWord& w, std::string& why) {
    Scored s;
    s.letters = utf8Letters(w.kelime);
    if (s.letters.size() < 2 || s.letters.size() > static_cast<std::size_t>(kTableLimit)) {
        why = "a word of " + std::to_string(s.letters.size()) + " letters";
        return std::nullopt;
    }
    for (const auto l : s.letters) {
        if (l == kJoker || !table.contains(l)) {
            why = "a letter outside the language's set";
            return std::nullopt;
        }
    }
    // The raw points leave out the joker letter's value: the difference names it.
    const int raw = static_cast<int>(calculateRawScore(table, w.kelime));
    s.jokerValue = raw - w.rawPts;
    std::string read = w.kelime;
    if (s.jokerValue != 0) {
        const auto it = std::find_if(s.letters.begin(), s.letters.end(),
                                     [&](std::string_view l) { return table.value(l) == s.jokerValue; });
        if (it == s.letters.end()) {
            why = "raw points that no letter of the word explains";
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(it->data() - w.kelime.data());
        read = w.kelime.substr(0, at) + std::string(kJoker) + w.kelime.substr(at + it->size());
    }
    const float combo = static_cast<float>(w.comboVal);
    for (const bool doubled : {false, true}) {
        const float score = calculateWordScore(table, read, doubled);
        if (!samePoints(w.pts, score * combo)) continue;
        s.doubled = doubled;
        s.barPoints = score;
        s.points = score * combo;
        return s;
    }
    why = "points that the scoring rules do not give";
    return std::nullopt;
}

}  // namespace

int highestComboLevel(double points) {
    const double step = ComboBar{}.comboStandartValue;
    const double climb = 3 * points;
    int level = 1;
    // Climbing past levels 1 to L takes more than step x (1 + ... + L) of it.
    while (climb > step * level * (level + 1) / 2.0 && level < 100000) ++level;
    return level;
}

Replay replayWordLog(const LetterTable& table, std::string_view letters,
                     const std::function<bool(std::string_view)>& isWord, const std::vector<LoggedWord>& log,
                     JokersHeld jokers) {
    const std::vector<std::string_view> sequence = utf8Letters(letters);
    if (sequence.empty()) return refused("the game has no letters");
    if (log.size() > kMaxLoggedWords) return refused("more words than a game has time for");

    // The letters the queue deals in a whole game; the sequence repeats from its start.
    Counts dealt;
    const int dealtCount = mostLettersDealt(kGameSeconds + 1);
    for (int i = 0; i < dealtCount; ++i) ++dealt[std::string(sequence[static_cast<std::size_t>(i) % sequence.size()])];

    Counts used;
    std::vector<std::string_view> jokerWord;
    int jokerValue = 0;
    int doubledWords = 0;
    // Each accepted word's letters and second, for the check against the queue's pace;
    // the joker's word is the one at jokerAt.
    std::vector<std::pair<int, std::vector<std::string_view>>> timed;
    std::size_t jokerAt = 0;
    double barPoints = 0;
    int score = 0;
    for (const LoggedWord& w : log) {
        if (w.relativeTs < 0 || w.relativeTs > kGameSeconds + 1) return refused("a word played outside the game's time");
        if (w.comboVal < 1) return refused("a combo level below 1");
        if (!w.accepted) continue;
        if (w.cheated) return refused("a word marked as cheated");
        if (!isWord(w.kelime)) return refused("an accepted word that is not in the dictionary");
        std::string why;
        const auto s = scoreWord(table, w, why);
        if (!s) return refused(why);
        if (s->doubled && ++doubledWords > 1) return refused("more than one word doubled");
        if (s->doubled && doubledWords > jokers.doubled) return refused("a doubled word without a double-word joker");
        if (s->jokerValue != 0) {
            if (!jokerWord.empty()) return refused("more than one word with the letter joker");
            if (jokers.letter < 1) return refused("a letter joker's word without a letter joker");
            jokerWord = s->letters;
            jokerValue = s->jokerValue;
            jokerAt = timed.size();
        } else {
            for (const auto l : s->letters) ++used[std::string(l)];
        }
        barPoints += s->barPoints;
        score += static_cast<int>(s->points);
        timed.emplace_back(w.relativeTs, s->letters);
    }

    const auto fits = [&](const Counts& u) {
        return std::all_of(u.begin(), u.end(), [&](const auto& e) {
            const auto d = dealt.find(e.first);
            return d != dealt.end() && e.second <= d->second;
        });
    };
    bool lettersFit = jokerWord.empty() && fits(used);
    // The joker tile stood for one letter of its word: any of the letters of its value.
    for (std::size_t skip = 0; !lettersFit && skip < jokerWord.size(); ++skip) {
        if (table.value(jokerWord[skip]) != jokerValue) continue;
        Counts withJokerWord = used;
        for (std::size_t i = 0; i < jokerWord.size(); ++i)
            if (i != skip) ++withJokerWord[std::string(jokerWord[i])];
        lettersFit = fits(withJokerWord);
    }
    if (!lettersFit) return refused("words of letters the game did not deal");

    // By each word's second, the words logged until then hold no more of a letter than the
    // queue had dealt (the log lists its words by points, not by time).
    std::vector<std::size_t> order(timed.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return timed[a].first < timed[b].first; });
    const auto dealtBy = [&](int second) {
        Counts d;
        const int n = mostLettersDealt(second + kLogSecondsTolerance);
        for (int i = 0; i < n; ++i) ++d[std::string(sequence[static_cast<std::size_t>(i) % sequence.size()])];
        return d;
    };
    const auto inTime = [&](std::size_t skip) {
        Counts sofar;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const auto& [second, word] = timed[order[k]];
            const bool joker = !jokerWord.empty() && order[k] == jokerAt;
            for (std::size_t i = 0; i < word.size(); ++i)
                if (!joker || i != skip) ++sofar[std::string(word[i])];
            // Words of one second are checked together, once the last of them is in.
            if (k + 1 < order.size() && timed[order[k + 1]].first == second) continue;
            const Counts d = dealtBy(second);
            for (const auto& [letter, count] : sofar) {
                const auto it = d.find(letter);
                if (it == d.end() || count > it->second) return false;
            }
        }
        return true;
    };
    bool timely = jokerWord.empty() && inTime(0);
    for (std::size_t skip = 0; !timely && skip < jokerWord.size(); ++skip) {
        if (table.value(jokerWord[skip]) == jokerValue) timely = inTime(skip);
    }
    if (!timely) return refused("a word of letters the queue had not dealt by its second");

    // Words of one letter are played but not logged: they may have poured their letters'
    // points into the bar too (one of them doubled).
    double unlogged = 0;
    int bestSingle = 0;
    for (const auto& [letter, count] : dealt) {
        if (letter == kJoker || !isWord(letter)) continue;
        unlogged += static_cast<double>(table.value(letter)) * count;
        bestSingle = std::max(bestSingle, table.value(letter));
    }
    const int reachable = highestComboLevel(barPoints + unlogged + bestSingle);
    for (const LoggedWord& w : log) {
        if (w.comboVal > reachable) {
            return refused("a combo level of " + std::to_string(w.comboVal) + " where the bar reaches " +
                           std::to_string(reachable));
        }
    }
    return {true, score, {}};
}

}  // namespace words
