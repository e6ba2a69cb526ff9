// The engine-free part of word scoring: the letter values of both languages, the two
// scoring formulas, the joker resolution order and the combo bar's arithmetic. The word
// checker, the bot and the tests share them, so a score has one definition.
#pragma once

#include "platform/math.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace words {

// The joker tile's letter; it is worth nothing and does not count towards the length bonus.
inline constexpr std::string_view kJoker = "*";

// Whether two letters (one to four bytes each) are the same: compared in place, not
// through memcmp, as a replay looks every letter of every word up this way.
[[nodiscard]] inline bool sameLetter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// One language's letters in their table order, each an upper-case UTF-8 string, with
// its value; the joker comes last.
struct LetterTable {
    std::vector<std::string> letters;
    std::vector<int> values;

    // Value of one letter; 0 for the joker and for anything not in the table.
    [[nodiscard]] int value(std::string_view letter) const;
    [[nodiscard]] bool contains(std::string_view letter) const;
};

// The table of "tr" or "en"; any other code gives the English one.
[[nodiscard]] const LetterTable& letterTable(std::string_view lang);

// Splits UTF-8 text into its characters (one string per code point).
[[nodiscard]] std::vector<std::string_view> utf8Letters(std::string_view word);

// The word's letter sum with the length bonus (joker excluded from the length), doubled
// by the double-word joker.
[[nodiscard]] float calculateWordScore(const LetterTable& table, std::string_view word, bool doubleWord = false);
// The plain sum of the letter values.
[[nodiscard]] float calculateRawScore(const LetterTable& table, std::string_view word);

// Tries every letter of the table, last first, in place of each joker; returns the first
// word the checker accepts, or an empty string when none is.
[[nodiscard]] std::string resolveJoker(const LetterTable& table, std::string_view word,
                                       const std::function<bool(const std::string&)>& check);

// The combo bar: the level (multiplier), the points it holds at that level and its fill.
struct ComboBar {
    int comboMultiplier = 1;
    int comboStandartValue = 30;
    int comboMaxValue = 30;
    float decCoef = 0.5f;
    float fill = 0;   // 0 to 1

    enum class Change { None, Up, Down };

    // Back to the start of a game.
    void reset();
    [[nodiscard]] float points() const { return fill * static_cast<float>(comboMaxValue); }
    // An accepted word of this score; raises the level by at most one.
    Change addWord(float score);
    // One frame of drain; held while the hold-combo-bar joker is active.
    Change drain(float dt, bool held);
};

// The bar's colour for its fill, blending through the three band colours.
[[nodiscard]] engine::Color comboBandColor(float fill, engine::Color left, engine::Color mid, engine::Color right);

}  // namespace words
