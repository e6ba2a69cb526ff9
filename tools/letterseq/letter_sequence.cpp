#include "tools/letterseq/letter_sequence.h"

#include "platform/xoshiro.h"

#include <algorithm>
#include <array>
#include <span>

namespace letterseq {
namespace {

struct Letter {
    std::string_view text;  // UTF-8, upper case
    int weight;             // Occurrences per 10,000 letters
    bool vowel;
};

// Weights counted over the 2 to 8 letter words of each language's word list; the
// rarest letters are raised to 25 so that they still turn up now and then.
constexpr std::array<Letter, 29> kTurkish{{
    {"A", 1266, true}, {"B", 175, false},  {"C", 175, false}, {"Ç", 146, false},
    {"D", 249, false}, {"E", 859, true},   {"F", 84, false},  {"G", 108, false},
    {"Ğ", 56, false},  {"H", 107, false},  {"I", 487, true},  {"İ", 689, true},
    {"J", 25, false},  {"K", 619, false},  {"L", 805, false}, {"M", 526, false},
    {"N", 489, false}, {"O", 220, true},   {"Ö", 91, true},   {"P", 122, false},
    {"R", 506, false}, {"S", 377, false},  {"Ş", 264, false}, {"T", 475, false},
    {"U", 320, true},  {"Ü", 216, true},   {"V", 108, false}, {"Y", 240, false},
    {"Z", 195, false},
}};

constexpr std::array<Letter, 26> kEnglish{{
    {"A", 790, true},   {"B", 231, false}, {"C", 372, false}, {"D", 423, false},
    {"E", 1177, true},  {"F", 161, false}, {"G", 308, false}, {"H", 241, false},
    {"I", 743, true},   {"J", 25, false},  {"K", 134, false}, {"L", 555, false},
    {"M", 280, false},  {"N", 583, false}, {"O", 602, true},  {"P", 299, false},
    {"Q", 25, false},   {"R", 725, false}, {"S", 885, false}, {"T", 594, false},
    {"U", 362, true},   {"V", 100, false}, {"W", 121, false}, {"X", 35, false},
    {"Y", 183, false},  {"Z", 40, false},
}};

// Longest run of vowels or of consonants; longer runs make tables hard to fill.
constexpr int kMaxRun = 2;
// How far, in letters, the vowel count may drift from its share before it is steered back.
constexpr int kMaxDrift = 2;

// The client's generator, so that online games' letters do not depend on library versions.
using Rng = engine::Xoshiro256;

const Letter& pick(std::span<const Letter> letters, bool vowel, Rng& rng) {
    std::uint64_t total = 0;
    for (const Letter& l : letters) {
        total += l.vowel == vowel ? static_cast<std::uint64_t>(l.weight) : 0;
    }
    std::uint64_t r = rng.below(total);
    for (const Letter& l : letters) {
        if (l.vowel != vowel) {
            continue;
        }
        if (r < static_cast<std::uint64_t>(l.weight)) {
            return l;
        }
        r -= static_cast<std::uint64_t>(l.weight);
    }
    return letters.front();
}

std::string build(std::span<const Letter> letters, std::uint64_t seed, std::size_t length) {
    Rng rng(seed);
    std::string out;
    out.reserve(length * 2);
    int run = 0;  // Length of the current run of one kind
    bool lastVowel = false;
    std::size_t vowels = 0;
    const Letter* prev[2] = {nullptr, nullptr};
    for (std::size_t i = 0; i < length; ++i) {
        // Vowels due so far, in thousandths of a letter, against those placed.
        const auto due = static_cast<long long>(i * kVowelShareMille);
        const auto have = static_cast<long long>(vowels) * 1000;
        bool vowel = rng.below(1000) < static_cast<std::uint64_t>(kVowelShareMille);
        if (have < due - kMaxDrift * 1000) {
            vowel = true;
        } else if (have > due + kMaxDrift * 1000) {
            vowel = false;
        }
        if (run >= kMaxRun) {
            vowel = !lastVowel;
        }
        const Letter* letter = &pick(letters, vowel, rng);
        // No letter three times in a row; a few redraws are plenty.
        for (int tries = 0; tries < 8 && letter == prev[0] && letter == prev[1]; ++tries) {
            letter = &pick(letters, vowel, rng);
        }
        out += letter->text;
        run = (i > 0 && vowel == lastVowel) ? run + 1 : 1;
        lastVowel = vowel;
        vowels += vowel ? 1 : 0;
        prev[1] = prev[0];
        prev[0] = letter;
    }
    return out;
}

std::span<const Letter> lettersOf(std::string_view lang) {
    if (lang == "tr") {
        return kTurkish;
    }
    return kEnglish;
}

}  // namespace

std::string generate(std::string_view lang, std::uint64_t seed, std::size_t length) {
    if (lang == "tr") {
        return build(kTurkish, seed, length);
    }
    if (lang == "en") {
        return build(kEnglish, seed, length);
    }
    return {};
}

ScreenCheck::ScreenCheck(std::string_view lang, std::string_view plainList) : lang_(lang) {
    std::size_t start = 0;
    while (start < plainList.size()) {
        std::size_t end = plainList.find('\n', start);
        if (end == std::string_view::npos) {
            end = plainList.size();
        }
        std::string_view word = plainList.substr(start, end - start);
        if (!word.empty() && word.back() == '\r') {
            word.remove_suffix(1);
        }
        start = end + 1;
        if (auto l = letters(word); l && l->size() >= kMinScreenWord && l->size() <= 8) {
            std::sort(l->begin(), l->end());
            words_.emplace(l->begin(), l->end());
        }
    }
}

std::optional<std::vector<char>> ScreenCheck::letters(std::string_view text) const {
    const auto set = lettersOf(lang_);
    std::vector<char> out;
    while (!text.empty()) {
        const auto it = std::find_if(set.begin(), set.end(), [text](const Letter& l) { return text.starts_with(l.text); });
        if (it == set.end()) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(it - set.begin()));
        text.remove_prefix(it->text.size());
    }
    return out;
}

bool ScreenCheck::holdsWord(const std::vector<char>& window) const {
    // Every choice of 4 to 8 of the window's letters, shortest first: a screen usually
    // holds a four-letter word, so the search seldom goes further.
    for (std::size_t size = kMinScreenWord; size <= std::min<std::size_t>(8, window.size()); ++size) {
        std::vector<bool> pick(window.size(), false);
        std::fill(pick.end() - static_cast<std::ptrdiff_t>(size), pick.end(), true);
        do {
            std::string key;
            for (std::size_t i = 0; i < window.size(); ++i) {
                if (pick[i]) {
                    key += window[i];
                }
            }
            std::sort(key.begin(), key.end());
            if (words_.contains(key)) {
                return true;
            }
        } while (std::next_permutation(pick.begin(), pick.end()));
    }
    return false;
}

std::optional<std::size_t> ScreenCheck::firstBareWindow(std::string_view sequence, std::size_t window) const {
    const auto all = letters(sequence);
    if (!all) {
        return 0;
    }
    for (std::size_t at = 0; at + window <= all->size(); ++at) {
        const std::vector<char> part(all->begin() + static_cast<std::ptrdiff_t>(at),
                                     all->begin() + static_cast<std::ptrdiff_t>(at + window));
        if (!holdsWord(part)) {
            return at;
        }
    }
    return std::nullopt;
}

}  // namespace letterseq
