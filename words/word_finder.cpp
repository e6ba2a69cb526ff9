/*
 * Loads a word list once and sorts it by score, best first, so a query walks it from the top and
 * stops when it has enough words. Each entry holds its letters as table indices plus a bit mask,
 * which rules words out before any tiles are counted. The table is held by reference and has to
 * outlive the finder.
 */
#include "words/word_finder.h"

#include <algorithm>
#include <array>

namespace words {

WordFinder::WordFinder(const LetterTable& table, std::istream& in, std::size_t maxLetters) : table_(table) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Entry e;
        e.word = line;
        bool ok = true;
        for (auto l : utf8Letters(line)) {
            const int i = indexOf(l);
            if (i < 0) {
                ok = false;
                break;
            }
            e.letters.push_back(static_cast<std::uint8_t>(i));
            // The index is a bit position here and a slot of the 32 counters in fitting, so it has
            // to stay below 32.
            e.uses |= 1U << i;
        }
        if (!ok || e.letters.size() < 2 || e.letters.size() > maxLetters) continue;
        e.score = calculateWordScore(table_, line);
        entries_.push_back(std::move(e));
    }
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
}

int WordFinder::indexOf(std::string_view letter) const {
    // Adding to i, not subtracting from size(), keeps an empty table from wrapping around.
    for (std::size_t i = 0; i + 1 < table_.letters.size(); ++i)   // the joker is not a tile here
        if (table_.letters[i] == letter) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> WordFinder::best(const std::vector<std::string>& available) const {
    auto one = fitting(available, 1);
    if (one.empty()) return std::nullopt;
    return std::move(one.front());
}

std::vector<std::string> WordFinder::fitting(const std::vector<std::string>& available, std::size_t limit) const {
    std::vector<std::string> out;
    std::array<int, 32> have{};
    std::uint32_t haveAny = 0;
    for (const auto& l : available) {
        if (int i = indexOf(l); i >= 0) {
            ++have[static_cast<std::size_t>(i)];
            haveAny |= 1U << i;
        }
    }
    for (const auto& e : entries_) {
        if (out.size() >= limit) break;
        // Most words hold a letter not in view: one test rules them out before counting.
        if ((e.uses & ~haveAny) != 0) continue;
        // The mask ignores repeats: with one A in view, AA passes it, then the count goes 1, 0, -1
        // and the word is refused. Counting uses the tiles up, so each word starts from a fresh
        // copy.
        std::array<int, 32> left = have;
        bool fits = true;
        for (auto i : e.letters)
            if (--left[i] < 0) {
                fits = false;
                break;
            }
        if (fits) out.push_back(e.word);
    }
    return out;
}

std::string plainWordListPath(const std::string& dir, const std::string& lang) {
    return dir + "/words_" + (lang == "tr" ? "tr" : "en") + ".txt";
}

}  // namespace words
