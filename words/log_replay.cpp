#include "words/log_replay.h"

#include "words/play_pace.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace words {

namespace {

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
    // The word as scored: the logged one, or a copy with the joker tile in its place.
    std::string withJoker;
    std::string_view read = w.kelime;
    if (s.jokerValue != 0) {
        const auto it = std::find_if(s.letters.begin(), s.letters.end(),
                                     [&](std::string_view l) { return table.value(l) == s.jokerValue; });
        if (it == s.letters.end()) {
            why = "raw points that no letter of the word explains";
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(it->data() - w.kelime.data());
        withJoker = w.kelime.substr(0, at) + std::string(kJoker) + w.kelime.substr(at + it->size());
        read = withJoker;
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

namespace {

// The letters of a game's queue, each by a small number, and counts of them in arrays:
// counting into maps keyed by strings was the most of a replay.
class LetterCounts {
public:
    explicit LetterCounts(const std::vector<std::string_view>& sequence) {
        ids_.reserve(sequence.size());
        for (const auto l : sequence) {
            if (id(l) == other()) letters_.push_back(l);
            ids_.push_back(id(l));
        }
    }
    // The number of a letter; other() for one the queue never deals.
    [[nodiscard]] std::size_t id(std::string_view letter) const {
        return static_cast<std::size_t>(
            std::find_if(letters_.begin(), letters_.end(), [&](std::string_view l) { return sameLetter(l, letter); }) -
            letters_.begin());
    }
    [[nodiscard]] std::size_t size() const { return letters_.size() + 1; }
    [[nodiscard]] std::string_view letter(std::size_t id) const { return letters_[id]; }
    [[nodiscard]] std::size_t other() const { return letters_.size(); }
    // What the queue has dealt after n letters; it repeats from its start.
    [[nodiscard]] std::vector<int> dealt(int n) const {
        std::vector<int> d(size(), 0);
        for (int i = 0; i < n; ++i) ++d[ids_[static_cast<std::size_t>(i) % ids_.size()]];
        return d;
    }
    // d, what the queue had dealt after `count` letters, made what it has dealt after n.
    void dealTo(std::vector<int>& d, int& count, int n) const {
        if (n < count) {
            d = dealt(n);
            count = n;
        }
        for (; count < n; ++count) ++d[ids_[static_cast<std::size_t>(count) % ids_.size()]];
    }

private:
    std::vector<std::string_view> letters_;
    std::vector<std::size_t> ids_;
};

// No letter used more often than dealt; none of the letters never dealt.
bool fits(const std::vector<int>& used, const std::vector<int>& dealt) {
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i] > dealt[i]) return false;
    }
    return true;
}

}  // namespace

Replay replayWordLog(const LetterTable& table, std::string_view letters,
                     const std::function<bool(std::string_view)>& isWord, const std::vector<LoggedWord>& log,
                     JokersHeld jokers) {
    const std::vector<std::string_view> sequence = utf8Letters(letters);
    if (sequence.empty()) return refused("the game has no letters");
    if (log.size() > kMaxLoggedWords) return refused("more words than a game has time for");

    // The letters the queue deals in a whole game; the sequence repeats from its start.
    const LetterCounts ids(sequence);
    const std::vector<int> dealt = ids.dealt(mostLettersDealt(kGameSeconds + 1));

    std::vector<int> used(ids.size(), 0);
    std::vector<std::size_t> jokerWord;
    std::vector<std::string_view> jokerLetters;
    int jokerValue = 0;
    int doubledWords = 0;
    // Each accepted word's letters and second, for the check against the queue's pace;
    // the joker's word is the one at jokerAt.
    std::vector<std::pair<int, std::vector<std::size_t>>> timed;
    timed.reserve(log.size());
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
        std::vector<std::size_t> wordIds;
        wordIds.reserve(s->letters.size());
        for (const auto l : s->letters) wordIds.push_back(ids.id(l));
        if (s->jokerValue != 0) {
            if (!jokerWord.empty()) return refused("more than one word with the letter joker");
            if (jokers.letter < 1) return refused("a letter joker's word without a letter joker");
            jokerWord = wordIds;
            jokerLetters = s->letters;
            jokerValue = s->jokerValue;
            jokerAt = timed.size();
        } else {
            for (const auto id : wordIds) ++used[id];
        }
        barPoints += s->barPoints;
        score += static_cast<int>(s->points);
        timed.emplace_back(w.relativeTs, std::move(wordIds));
    }

    // The letter of the joker's word at skip may be the joker tile: of the joker's value.
    const auto mayBeJoker = [&](std::size_t skip) { return table.value(jokerLetters[skip]) == jokerValue; };
    bool lettersFit = jokerWord.empty() && fits(used, dealt);
    // The joker tile stood for one letter of its word: any of the letters of its value.
    for (std::size_t skip = 0; !lettersFit && skip < jokerWord.size(); ++skip) {
        if (!mayBeJoker(skip)) continue;
        std::vector<int> withJokerWord = used;
        for (std::size_t i = 0; i < jokerWord.size(); ++i)
            if (i != skip) ++withJokerWord[jokerWord[i]];
        lettersFit = fits(withJokerWord, dealt);
    }
    if (!lettersFit) return refused("words of letters the game did not deal");

    // By each word's second, the words logged until then hold no more of a letter than the
    // queue had dealt (the log lists its words by points, not by time).
    std::vector<std::size_t> order(timed.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return timed[a].first < timed[b].first; });
    const auto inTime = [&](std::size_t skip) {
        std::vector<int> sofar(ids.size(), 0);
        // The words come by their seconds: what the queue had dealt by each is counted on
        // from the one before, not from the start.
        std::vector<int> dealtBy(ids.size(), 0);
        int dealtCount = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const auto& [second, word] = timed[order[k]];
            const bool joker = !jokerWord.empty() && order[k] == jokerAt;
            for (std::size_t i = 0; i < word.size(); ++i)
                if (!joker || i != skip) ++sofar[word[i]];
            // Words of one second are checked together, once the last of them is in.
            if (k + 1 < order.size() && timed[order[k + 1]].first == second) continue;
            ids.dealTo(dealtBy, dealtCount, mostLettersDealt(second + kLogSecondsTolerance));
            if (!fits(sofar, dealtBy)) return false;
        }
        return true;
    };
    bool timely = jokerWord.empty() && inTime(0);
    for (std::size_t skip = 0; !timely && skip < jokerWord.size(); ++skip) {
        if (mayBeJoker(skip)) timely = inTime(skip);
    }
    if (!timely) return refused("a word of letters the queue had not dealt by its second");

    // Words of one letter are played but not logged: they may have poured their letters'
    // points into the bar too (one of them doubled).
    double unlogged = 0;
    int bestSingle = 0;
    for (std::size_t id = 0; id < ids.other(); ++id) {
        const std::string_view letter = ids.letter(id);
        if (dealt[id] == 0 || letter == kJoker || !isWord(letter)) continue;
        unlogged += static_cast<double>(table.value(letter)) * dealt[id];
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
