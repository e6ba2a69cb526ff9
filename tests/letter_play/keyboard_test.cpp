// The letters a typed character asks for, by the language's case rules.
#include "letter_play/keyboard_play.h"

#include <gtest/gtest.h>

namespace {

// Feeds typed strings and a language code to lettersForKey and compares the whole returned vector,
// so the order of the letters counts as well as their presence. The rows cover the dotted and
// dotless i, plain letters that may stand for a Turkish one, and input that must give an empty
// vector.
struct KeyCase {
    const char* name;
    const char* typed;
    const char* lang;
    std::vector<std::string> letters;
};

TEST(KeyboardLetters, TypedCharactersReadByTheLanguage) {
    const KeyCase cases[] = {
        {"english lower case", "q", "en", {"Q"}},
        {"english upper case", "Z", "en", {"Z"}},
        {"english i from a Turkish layout", "ı", "en", {"I"}},
        {"turkish i is dotted", "i", "tr", {"İ"}},
        {"turkish Shift+i is dotless", "I", "tr", {"I"}},
        {"turkish dotless key", "ı", "tr", {"I"}},
        {"turkish dotted capital", "İ", "tr", {"İ"}},
        {"turkish letter typed", "ş", "tr", {"Ş"}},
        {"turkish capital typed", "Ğ", "tr", {"Ğ"}},
        {"plain s may stand for Ş", "s", "tr", {"S", "Ş"}},
        {"plain u may stand for Ü", "U", "tr", {"U", "Ü"}},
        {"plain k is only K", "k", "tr", {"K"}},
        {"no Q in Turkish", "q", "tr", {}},
        {"no Ş in English", "ş", "en", {}},
        {"a digit is no letter", "1", "en", {}},
        {"two characters are no key", "ab", "en", {}},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const KeyCase& c : cases) EXPECT_EQ(letter_play::lettersForKey(c.typed, c.lang), c.letters) << c.name;
}

} // namespace
