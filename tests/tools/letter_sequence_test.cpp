/*
 * Checks the letter sequences that games are played from, both fresh from the generator and as
 * shipped in the resource files. Sequences are first split into the letters of their language,
 * since a Turkish letter can be more than one byte, and then measured for vowel share, consonant
 * runs and length. The shipped files are also searched for screens without a longer word and
 * compared with a new run of the tool, so a change to the generator or the word lists shows up
 * here.
 */
#include "tools/letterseq/letter_sequence.h"

#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string_view> kTurkish = {
    "A", "B", "C", "Ç", "D", "E", "F", "G", "Ğ", "H", "I", "İ", "J", "K", "L",
    "M", "N", "O", "Ö", "P", "R", "S", "Ş", "T", "U", "Ü", "V", "Y", "Z"};
const std::vector<std::string_view> kTurkishVowels = {"A", "E", "I", "İ", "O", "Ö", "U", "Ü"};
const std::vector<std::string_view> kEnglish = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
const std::vector<std::string_view> kEnglishVowels = {"A", "E", "I", "O", "U"};

// The lists are held by reference, so they must outlive every Language; here they are constants of
// the file.
struct Language {
    const char* code;
    const std::vector<std::string_view>& letters;
    const std::vector<std::string_view>& vowels;
};
const std::vector<Language> kLanguages = {
    {"tr", kTurkish, kTurkishVowels},
    {"en", kEnglish, kEnglishVowels},
};

// Splits a sequence into the letters of the set; nothing if any part is not one of them.
std::optional<std::vector<std::string_view>> splitLetters(std::string_view text,
                                                          const std::vector<std::string_view>& set) {
    // The views collected point into the strings of the set, not into text, so the result stays
    // valid when text was a temporary, as in HasTheLengthAsked.
    std::vector<std::string_view> out;
    while (!text.empty()) {
        // No letter's bytes begin with those of another letter in the set (Ç does not start with
        // the byte of C), so the first match is the only one and the order of the set does not
        // matter.
        const auto it = std::find_if(set.begin(), set.end(),
                                     [text](std::string_view l) { return text.starts_with(l); });
        if (it == set.end()) {
            return std::nullopt;
        }
        out.push_back(*it);
        text.remove_prefix(it->size());
    }
    return out;
}

bool isVowel(std::string_view letter, const Language& lang) {
    return std::find(lang.vowels.begin(), lang.vowels.end(), letter) != lang.vowels.end();
}

// Checks what a game needs of a sequence: only the set's letters, a vowel share of 40 to
// 45 % and no more than three consonants in a row.
void expectPlayable(std::string_view sequence, const Language& lang, std::size_t minLetters,
                    const std::string& where) {
    const auto letters = splitLetters(sequence, lang.letters);
    // A failed ASSERT leaves this helper only; the calling test goes on with its next sequence.
    ASSERT_TRUE(letters.has_value()) << where << ": a character outside the set";
    // With the minimum of 150 or 200 that the callers pass, this also keeps the division below
    // from meeting a count of zero.
    ASSERT_GE(letters->size(), minLetters) << where;
    std::size_t vowels = 0;
    std::size_t run = 0;
    std::size_t longestRun = 0;
    for (std::string_view l : *letters) {
        if (isVowel(l, lang)) {
            ++vowels;
            run = 0;
        } else {
            // The run is raised before it is compared: S, T, R, A gives 1, 2, 3 and then 0, so the
            // longest run is 3 and passes; a fourth consonant before the A would fail.
            longestRun = std::max(longestRun, ++run);
        }
    }
    // For 200 letters the bounds allow 80 to 90 vowels.
    const double share = static_cast<double>(vowels) / static_cast<double>(letters->size());
    EXPECT_GE(share, 0.40) << where;
    EXPECT_LE(share, 0.45) << where;
    EXPECT_LE(longestRun, 3u) << where;
}

TEST(LetterSequence, IsDeterministicPerLanguageSeedAndLength) {
    for (const auto& lang : kLanguages) {
        EXPECT_EQ(letterseq::generate(lang.code, 42), letterseq::generate(lang.code, 42)) << lang.code;
        EXPECT_NE(letterseq::generate(lang.code, 42), letterseq::generate(lang.code, 43)) << lang.code;
        // A longer sequence of the same seed starts with the shorter one.
        const std::string shortSeq = letterseq::generate(lang.code, 7, 50);
        EXPECT_TRUE(letterseq::generate(lang.code, 7, 300).starts_with(shortSeq)) << lang.code;
    }
}

TEST(LetterSequence, HasTheLengthAsked) {
    for (const auto& lang : kLanguages) {
        // Length 0 counts as success too: an empty text splits into an empty list, not into
        // nothing.
        for (std::size_t length : {0u, 1u, 150u, 200u, 1000u}) {
            const auto letters = splitLetters(letterseq::generate(lang.code, 5, length), lang.letters);
            ASSERT_TRUE(letters.has_value()) << lang.code;
            EXPECT_EQ(letters->size(), length) << lang.code;
        }
    }
}

TEST(LetterSequence, UnknownLanguageGivesNothing) {
    // Codes must match exactly; an upper-case "TR" is as unknown as "de".
    EXPECT_EQ(letterseq::generate("de", 1), "");
    EXPECT_EQ(letterseq::generate("", 1), "");
    EXPECT_EQ(letterseq::generate("TR", 1), "");
}

TEST(LetterSequence, IsPlayableForManySeeds) {
    for (const auto& lang : kLanguages) {
        // Includes both ends of the 64-bit range, 0 and ~0.
        for (std::uint64_t seed : {0ull, 1ull, 2ull, 99ull, 123456789ull, ~0ull}) {
            expectPlayable(letterseq::generate(lang.code, seed), lang, 200,
                           std::string(lang.code) + " seed " + std::to_string(seed));
        }
    }
}

TEST(LetterSequence, UsesEveryLetterOfTheSetOverManyGames) {
    for (const auto& lang : kLanguages) {
        std::string all;
        for (std::uint64_t seed = 1; seed <= 100; ++seed) {
            all += letterseq::generate(lang.code, seed);
        }
        const auto letters = splitLetters(all, lang.letters);
        ASSERT_TRUE(letters.has_value());
        for (std::string_view l : lang.letters) {
            EXPECT_NE(std::find(letters->begin(), letters->end(), l), letters->end())
                << lang.code << " never deals " << l;
        }
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a final newline end is npos, and substr cuts the length to what is left. A
        // newline at the very end adds no empty line, but an empty line in the middle is kept:
        // "A\n\nB" gives three.
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST(ShippedSequences, AreLongEnoughAndPlayable) {
    for (const auto& lang : kLanguages) {
        const std::string name = std::string("oyunlar_") + lang.code;
        const std::string text = tooltest::readAll(std::string(QOR_RESOURCES_DIR) + "/" + name);
        EXPECT_EQ(text.find('\r'), std::string::npos) << name;
        const auto all = lines(text);
        // Also catches a missing file, which readAll returns as an empty text and so as no lines.
        EXPECT_GE(all.size(), 100u) << name;
        for (std::size_t i = 0; i < all.size(); ++i) {
            expectPlayable(all[i], lang, 150, name + " line " + std::to_string(i + 1));
        }
    }
}

TEST(ScreenCheck, FindsTheFirstScreenWithoutAWordOfFourLetters) {
    // Only SEAT and WATERS are long enough to count. Letters may be used in any order, and the
    // result is the index of the first window that spells neither word.
    const letterseq::ScreenCheck check("en", "GO\nTEA\nSEAT\nWATERS\nlowercase\n");
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(check.firstBareWindow("XXXTAESXXXX"), std::nullopt) << "EATS spells SEAT";
    EXPECT_EQ(check.firstBareWindow("XXXXXXXXXXXTAES"), std::optional<std::size_t>{0});
    // Window 0 still holds all of TAES; window 1 has lost the T.
    EXPECT_EQ(check.firstBareWindow("TAESXXXXXXXXXX"), std::optional<std::size_t>{1});
    EXPECT_EQ(check.firstBareWindow("SRETAW", 6), std::nullopt) << "a longer word counts too";
    EXPECT_EQ(check.firstBareWindow("TAE"), std::nullopt) << "shorter than one screen";
    EXPECT_TRUE(letterseq::ScreenCheck("en", "GO\nTEA\n").empty());
}

// Each screen of every shipped sequence lets the player make a word of four letters or
// more from the plain word list.
TEST(ShippedSequences, EveryScreenOfLettersHoldsAWordOfFourOrMore) {
    for (const auto& lang : kLanguages) {
        const std::string plain = std::string(QOR_WORDLISTS_DIR) + "/words_" + lang.code + ".txt";
        const letterseq::ScreenCheck check(lang.code, tooltest::readAll(plain));
        ASSERT_FALSE(check.empty()) << plain;
        const std::string name = std::string("oyunlar_") + lang.code;
        const auto all = lines(tooltest::readAll(std::string(QOR_RESOURCES_DIR) + "/" + name));
        for (std::size_t line = 0; line < all.size(); ++line) {
            // The index counts from 0, so the message adds one to name the letter as a reader
            // would count it.
            const auto bare = check.firstBareWindow(all[line]);
            EXPECT_EQ(bare, std::nullopt) << name << " line " << line + 1 << ": no word in the screen from letter "
                                          << (bare ? *bare + 1 : 0);
        }
    }
}

TEST(ShippedSequences, AreReproducedByTheGenerator) {
    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(tooltest::runTool(QOR_LETTERSEQ, {"--out", dir.path().string(), "--words", QOR_WORDLISTS_DIR}), 0);
    for (const char* name : {"oyunlar_tr", "oyunlar_en"}) {
        EXPECT_EQ(tooltest::readAll(dir.path() / name),
                  tooltest::readAll(std::string(QOR_RESOURCES_DIR) + "/" + name))
            << name << " differs from a fresh run of qor-letterseq";
    }
}

TEST(LetterSequenceTool, RejectsBadArguments) {
    // The tool exits with 2 when its arguments are malformed and with 1 when they are well formed
    // but name a path it cannot use.
    EXPECT_EQ(tooltest::runTool(QOR_LETTERSEQ, {}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_LETTERSEQ, {"--out"}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_LETTERSEQ, {"--out", "/nonexistent/qor"}), 1);
    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    EXPECT_EQ(tooltest::runTool(QOR_LETTERSEQ, {"--out", dir.path().string(), "--bogus", "x"}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_LETTERSEQ, {"--out", dir.path().string(), "--words", "/nonexistent/qor"}), 1);
}

}  // namespace
