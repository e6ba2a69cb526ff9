/*
 * Turns words into points and points into combo levels. Scoring walks a word one UTF-8 character
 * at a time through forEachLetter and looks each up in the chosen language's table. ComboBar holds
 * its points as a fraction of the current level's maximum, so a change of level has to set fill,
 * multiplier and maximum together.
 */
#include "words/letter_scores.h"

#include <algorithm>

namespace words {

namespace {

// Letters and values pair up by index, so a change to one list needs the same change in the other;
// resolveJoker depends on the order as well.
LetterTable makeTurkish() {
    return {{"A", "B", "C", "Ç", "D", "E", "F", "G", "Ğ", "H", "I", "İ", "J", "K", "L",
             "M", "N", "O", "Ö", "P", "R", "S", "Ş", "T", "U", "Ü", "V", "Y", "Z", "*"},
            {1, 3, 4, 4, 3, 1, 7, 5, 8, 5, 2, 1, 10, 1, 1, 2, 1, 2, 7, 5, 1, 2, 4, 1, 2, 3, 7, 3, 4, 0}};
}

LetterTable makeEnglish() {
    return {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
             "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "*"},
            {1, 3, 3, 2, 1, 4, 2, 4, 1, 8, 5, 1, 3, 1, 1, 3, 10, 1, 1, 1, 1, 4, 4, 8, 4, 10, 0}};
}

// Length of the UTF-8 sequence that starts with this byte (a stray byte counts as one).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xf0) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

template <class Fn>
void forEachLetter(std::string_view word, Fn&& fn) {
    for (std::size_t i = 0; i < word.size();) {
        // A sequence cut off by the end of the word yields just the bytes that are left.
        const std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(word[i])), word.size() - i);
        fn(word.substr(i, n));
        i += n;
    }
}

} // namespace

int LetterTable::value(std::string_view letter) const {
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (sameLetter(letters[i], letter)) return values[i];
    return 0;
}

// True for the joker too, since it is a table entry; the log replay tests for it separately.
bool LetterTable::contains(std::string_view letter) const {
    return std::any_of(letters.begin(), letters.end(), [&](const std::string& l) { return sameLetter(l, letter); });
}

const LetterTable& letterTable(std::string_view lang) {
    static const LetterTable tr = makeTurkish();
    static const LetterTable en = makeEnglish();
    return lang == "tr" ? tr : en;
}

// The views point into word, whose storage must outlive them; the log replay also works out a
// letter's offset from them.
std::vector<std::string_view> utf8Letters(std::string_view word) {
    std::vector<std::string_view> out;
    out.reserve(word.size());
    forEachLetter(word, [&](std::string_view l) { out.push_back(l); });
    return out;
}

float calculateWordScore(const LetterTable& table, std::string_view word, bool doubleWord) {
    int length = 0;
    bool joker = false;
    forEachLetter(word, [&](std::string_view l) {
        ++length;
        joker = joker || l == kJoker;
    });
    const int n = length - (joker ? 1 : 0);
    // CAT in English gives 5 x 1.3 = 6.5; C*T counts as two letters and gives a plain 4. A single
    // letter would get a factor of 0.7, which the n < 3 test below keeps out.
    const float bonus = 1.0f + 0.3f * static_cast<float>(n - 2);
    float sum = 0;
    forEachLetter(word, [&](std::string_view l) {
        const float v = static_cast<float>(table.value(l));
        sum += n < 3 ? v : v * bonus;
    });
    return doubleWord ? sum * 2 : sum;
}

float calculateRawScore(const LetterTable& table, std::string_view word) {
    float sum = 0;
    forEachLetter(word, [&](std::string_view l) { sum += static_cast<float>(table.value(l)); });
    return sum;
}

std::string resolveJoker(const LetterTable& table, std::string_view word,
                         const std::function<bool(const std::string&)>& check) {
    std::string candidate;
    // The joker is the table's last entry, so the first candidate is the word unchanged, then come
    // Z, Y and so on.
    for (auto it = table.letters.rbegin(); it != table.letters.rend(); ++it) {
        candidate.clear();
        forEachLetter(word, [&](std::string_view l) { candidate += l == kJoker ? std::string_view(*it) : l; });
        if (check(candidate)) return candidate;
    }
    return {};
}

void ComboBar::reset() {
    comboMultiplier = 1;
    comboStandartValue = 30;
    comboMaxValue = comboStandartValue;
    decCoef = 0.5f;
    fill = 0;
}

ComboBar::Change ComboBar::addWord(float score) {
    const int total = static_cast<int>(score + points());
    if (total > comboMaxValue) {
        // The excess is measured against the old maximum, before the level goes up. With 15 of 30
        // points, a word of 20 makes 35: fill becomes 5/30, which at the new maximum of 60 reads
        // as 10 points.
        fill = std::clamp(static_cast<float>(total - comboMaxValue) / static_cast<float>(comboMaxValue), 0.f, 1.f);
        ++comboMultiplier;
        comboMaxValue = comboStandartValue * comboMultiplier;
        return Change::Up;
    }
    fill = std::clamp(fill + score / static_cast<float>(comboMaxValue), 0.f, 1.f);
    return Change::None;
}

ComboBar::Change ComboBar::drain(float dt, bool held) {
    float p = points();
    if (!held) p -= decCoef * dt * static_cast<float>(comboMultiplier);
    if (p >= 0) {
        fill = std::clamp(p / static_cast<float>(comboMaxValue), 0.f, 1.f);
        return Change::None;
    }
    // Level 1 is the floor, where the bar just empties. Above it, the shortfall is taken from the
    // lower level's full bar: -0.5 points at level 2 leaves 29.5 of 30 at level 1.
    if (comboMultiplier <= 1) {
        fill = 0;
        return Change::None;
    }
    --comboMultiplier;
    comboMaxValue = comboStandartValue * comboMultiplier;
    fill = std::clamp((p + static_cast<float>(comboMaxValue)) / static_cast<float>(comboMaxValue), 0.f, 1.f);
    return Change::Down;
}

engine::Color comboBandColor(float f, engine::Color left, engine::Color mid, engine::Color right) {
    if (f < 0.2f) return left;
    // Each blend is 0.1 wide, so the factor 10 stretches it to 0 to 1.
    if (f < 0.3f) return engine::lerp(left, mid, (f - 0.2f) * 10);
    if (f < 0.7f) return mid;
    if (f < 0.8f) return engine::lerp(mid, right, (f - 0.7f) * 10);
    return right;
}

}  // namespace words
