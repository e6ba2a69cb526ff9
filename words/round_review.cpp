/*
 * Slides a window over the repeating letter string, asks a WordFinder for the top words of each
 * window, and merges them into one ranked list without repeats. reviewLine turns such a list into
 * text, and parseReviewLine reads it back, dropping entries it can't read.
 */
#include "words/round_review.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace words {

std::vector<ReviewWord> bestWordsOfRound(const WordFinder& finder, const LetterTable& table, std::string_view letters,
                                         std::size_t count, std::size_t window, std::size_t dealt) {
    const std::vector<std::string_view> seq = utf8Letters(letters);
    if (seq.empty() || count == 0 || window == 0) return {};
    std::map<std::string, int> found;
    // With 153 letters dealt and a window of 11 there are 143 starts, 0 to 142; a deal no longer
    // than the window gets one.
    const std::size_t starts = dealt > window ? dealt - window + 1 : 1;
    std::vector<std::string> view(window);
    for (std::size_t s = 0; s < starts; ++s) {
        for (std::size_t i = 0; i < window; ++i) view[i] = std::string(seq[(s + i) % seq.size()]);
        // More than the list's length per window: one window's best may repeat another's.
        for (std::string& w : finder.fitting(view, count))
            if (!found.contains(w)) {
                const int pts = static_cast<int>(calculateWordScore(table, w));
                found.emplace(std::move(w), pts);
            }
    }
    std::vector<ReviewWord> out;
    // The map yields the words in byte order, which the stable sort below keeps among equal
    // points.
    for (auto& [w, p] : found) out.push_back({w, p});
    std::stable_sort(out.begin(), out.end(), [](const ReviewWord& a, const ReviewWord& b) { return a.points > b.points; });
    if (out.size() > count) out.resize(count);
    return out;
}

std::string reviewLine(const std::vector<ReviewWord>& words) {
    std::string line;
    for (const ReviewWord& w : words) {
        if (!line.empty()) line += ' ';
        line += w.word + ':' + std::to_string(w.points);
    }
    return line;
}

std::vector<ReviewWord> parseReviewLine(std::string_view line) {
    std::vector<ReviewWord> out;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        // Without a space, substr takes the whole rest; doubled spaces give an empty item, skipped
        // for want of a colon.
        const std::string_view item = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        const std::size_t colon = item.rfind(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        int pts = 0;
        const std::string_view num = item.substr(colon + 1);
        const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), pts);
        // The number has to fill the item: "EV:12x" stops at the x and is dropped, as are an empty
        // number and one too large for int.
        if (ec != std::errc{} || end != num.data() + num.size() || pts < 0) continue;
        out.push_back({std::string(item.substr(0, colon)), pts});
    }
    return out;
}

} // namespace words
