/*
 * Looks up a word's meaning in a tab-separated text held in memory. The constructor cuts the text
 * into sorted line views, which line() searches by binary search and find() splits into fields.
 * The views point into text_, so it must stay unchanged while they are in use.
 */
#include "words/meanings.h"

#include <algorithm>

namespace words {

namespace {
std::string_view key(std::string_view line) { return line.substr(0, line.find('\t')); }
} // namespace

Meanings::Meanings(std::string text) : text_(std::move(text)) {
    std::string_view rest(text_);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view l = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // A line without a tab is dropped; line() relies on that when it skips the word and one
        // tab.
        if (l.find('\t') != std::string_view::npos) lines_.push_back(l);
    }
    // Sorted by the tool; sorted again so that a hand-edited file still finds its words.
    std::stable_sort(lines_.begin(), lines_.end(), [](std::string_view a, std::string_view b) { return key(a) < key(b); });
}

std::optional<std::string_view> Meanings::line(std::string_view word) const {
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), word,
                                     [](std::string_view l, std::string_view w) { return key(l) < w; });
    // lower_bound gives the first key not below the word, which may be a different word; among
    // duplicate keys the first in the file wins.
    if (it == lines_.end() || key(*it) != word) return std::nullopt;
    return it->substr(word.size() + 1);
}

std::optional<Meaning> Meanings::find(std::string_view word) const {
    std::optional<std::string_view> rest = line(word);
    if (!rest) return std::nullopt;
    Meaning m;
    m.word = std::string(word);
    m.lemma = m.word;
    // A rest such as "=go" sends the lookup on to the line of "go". One step is followed: a second
    // "=" or an absent lemma counts as not found.
    if (rest->starts_with('=')) {
        m.lemma = std::string(rest->substr(1));
        rest = line(m.lemma);
        if (!rest || rest->starts_with('=')) return std::nullopt;
    }
    const std::size_t tab = rest->find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    m.kind = std::string(rest->substr(0, tab));
    m.text = std::string(rest->substr(tab + 1));
    if (m.text.empty()) return std::nullopt;
    return m;
}

} // namespace words
