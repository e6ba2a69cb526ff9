/*
 * Checks the word digests from the bottom up: plain MD5, then the hash of a word wrapped in a
 * prefix and a suffix, then DigestSet, which is filled from a text of digest lines, and at last
 * the shipped Turkish and English word files. A lookup hashes the word in the same way and
 * searches for the resulting lower-case hexadecimal text, so a fault in an early stage makes the
 * later tests fail too. The helpers keep no state, so the tests can run in any order. The last
 * test reads real files from QOR_RESOURCES_DIR.
 */
#include "words/word_digest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using words::DigestSet;

// One message and its expected digest in lower-case hexadecimal. The name appears only when the
// case fails.
struct Md5Case {
    const char* name;
    std::string input;
    const char* hex;
};

// RFC 1321, appendix A.5.
TEST(Md5, MatchesTheRfc1321TestSuite) {
    // The lengths reach the padding cases of MD5, which works in 64-byte blocks and appends at
    // least nine bytes. The 62 alphanumeric characters fit in one block, but their padding needs a
    // second. The eighty digits fill one block and 16 bytes of the next.
    const std::vector<Md5Case> cases = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"eighty digits",
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(words::toHex(words::md5(c.input)), c.hex) << c.name;
    }
}

TEST(ComputeHash, IsTheMd5OfTheWrappedUtf8Word) {
    // The empty word is included: it hashes just the prefix and the suffix. The other words bring
    // in letters of more than one byte.
    for (const std::string word : {"", "KALEM", "VİDA", "ÖZ", "ŞĞÜÇ"}) {
        const std::string wrapped = std::string(1, words::kDigestPrefix) + word + words::kDigestSuffix;
        // Both sides use the constants from the header, so a changed prefix or suffix would still
        // pass here. The pinned values after the loop catch that.
        EXPECT_EQ(words::computeHash(word), words::toHex(words::md5(wrapped))) << word;
    }
    // Pinned values: the shipped word files were made with these, so they must not change.
    EXPECT_EQ(words::computeHash("KALEM"), "83fe3251bd20da6fb0da23fc76638856");
    EXPECT_EQ(words::computeHash("VİDA"), "82c30ab021a49e9971a79f7105938237");
}

// Each digest gets a line end, the last one too. An empty list gives an empty text.
std::string digestLines(const std::vector<std::string>& wordList, const std::string& eol) {
    std::string text;
    for (const auto& w : wordList) {
        text += words::computeHash(w) + eol;
    }
    return text;
}

TEST(DigestSet, LoadsTheSameSetWhateverTheLineEndings) {
    const std::string a = words::computeHash("ÖZ");
    const std::string b = words::computeHash("KALEM");
    const std::string c = words::computeHash("JANDARMA");
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"LF", a + "\n" + b + "\n" + c + "\n"},
        {"CR LF", a + "\r\n" + b + "\r\n" + c + "\r\n"},
        {"CR", a + "\r" + b + "\r" + c + "\r"},
        {"mixed", a + "\r\n" + b + "\r" + c + "\n"},
        {"no final line end", a + "\n" + b + "\r\n" + c},
        {"blank lines", "\n\r\n" + a + "\n\n\r\r" + b + "\r\n\r\n" + c + "\n\n"},
        {"duplicates", a + "\n" + b + "\n" + a + "\r\n" + c + "\n" + c},
    };
    for (const auto& tc : cases) {
        const DigestSet set = DigestSet::fromText(tc.text);
        // The size shows that blank lines and repeated digests add no entry, and that CR LF is not
        // taken for an extra line. The lookups below show that the three entries are the right
        // ones.
        EXPECT_EQ(set.size(), 3u) << tc.name;
        for (const char* word : {"ÖZ", "KALEM", "JANDARMA"}) {
            EXPECT_TRUE(set.containsWord(word)) << tc.name << " " << word;
        }
        EXPECT_FALSE(set.containsWord("VİDA")) << tc.name;
    }
}

std::string upper(std::string s) {
    for (char& ch : s) {
        // Only the letters a to f are changed, which is all that a digest needs, and the result
        // does not depend on the locale.
        if (ch >= 'a' && ch <= 'f') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return s;
}

TEST(DigestSet, UpperCaseHexNeverMatches) {
    const std::string kalem = words::computeHash("KALEM");
    // A digest made up of decimal digits alone would be the same in both cases, and the checks
    // below would prove nothing.
    ASSERT_NE(upper(kalem), kalem);

    const DigestSet lowerFile = DigestSet::fromText(kalem + "\n");
    EXPECT_TRUE(lowerFile.contains(kalem));
    // The lookup does not fold case, even when the file holds the same digest in lower case.
    EXPECT_FALSE(lowerFile.contains(upper(kalem)));

    const DigestSet upperFile = DigestSet::fromText(upper(kalem) + "\n");
    // On loading, an upper-case line is dropped and not converted, so neither spelling of the
    // digest is found afterwards.
    EXPECT_TRUE(upperFile.empty());
    EXPECT_FALSE(upperFile.containsWord("KALEM"));
    EXPECT_FALSE(upperFile.contains(kalem));
}

TEST(DigestSet, SkipsMalformedLinesAndKeepsTheRest) {
    const std::string good = words::computeHash("KALEM");
    const std::string other = words::computeHash("ÖZ");
    // Most of these are the digest of ÖZ with one thing wrong. If loading trimmed spaces or
    // lowered the case, ÖZ would turn up in the set and the checks below would fail.
    const std::vector<std::string> bad = {
        good.substr(1),             // 31 digits
        good + "0",                 // 33 digits
        " " + other,                // leading space
        other + " ",                // trailing space
        other + "\t",               // trailing tab
        "g" + other.substr(1),      // not a hex digit
        upper(other),               // upper-case digits
        "KALEM",                    // a word, not a digest
    };
    // The good line comes first, so the set must still hold it after eight bad lines have been
    // read.
    std::string text = good + "\n";
    for (const auto& line : bad) {
        text += line + "\n";
    }
    const DigestSet set = DigestSet::fromText(text);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_TRUE(set.containsWord("KALEM"));
    EXPECT_FALSE(set.containsWord("ÖZ"));
    for (const auto& line : bad) {
        // The bad lines must not be found by their raw text either.
        EXPECT_FALSE(set.contains(line)) << line;
    }
}

TEST(DigestSet, WordsAreCaseAndLetterSensitive) {
    const DigestSet set = DigestSet::fromText(digestLines({"KALEM", "VİDA", "ISI"}, "\n"));
    struct Case {
        const char* word;
        bool found;
    };
    // A trailing space counts as part of the word, and the empty word is simply not in the set.
    // ISI is found and İSİ is not, because the dotted and plain letters are different bytes.
    const std::vector<Case> cases = {
        {"KALEM", true},  {"kalem", false}, {"Kalem", false}, {"VİDA", true},
        {"VIDA", false},  {"vida", false},  {"ISI", true},    {"İSİ", false},
        {"KALEM ", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set.containsWord(c.word), c.found) << c.word;
        // Looking up a word and looking up its digest must always agree.
        EXPECT_EQ(set.contains(words::computeHash(c.word)), c.found) << c.word;
    }
}

std::string readResource(const std::string& name) {
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty text and no error here.
    std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string shippedFile(const char* lang) {
    // Any language other than "tr" gets the English version number, but its own name still goes
    // into the file name.
    const int version = std::string_view(lang) == "tr" ? words::kWordFileVersionTR : words::kWordFileVersionEN;
    return "words_v" + std::to_string(version) + "_" + lang;
}

// What a player meets: the words the tiles spell that must count, and the strings that
// must not.
TEST(ShippedWordFiles, AcceptWordsAndRefuseWhatIsNoWord) {
    struct Case {
        const char* lang;
        // A lower limit and not the exact size, so the lists can grow without a change here.
        std::size_t minWords;
        std::vector<const char*> accepted;
        std::vector<const char*> refused;
    };
    const std::vector<Case> cases = {
        {"tr", 250000,
         {// The tutorial's words
          "ÖZ", "KALEM", "JANDARMA", "VİDA",
          // Inflected forms: plural, cases, possessives, tenses and persons
          "EVLER", "GELDİ", "KİTABI", "ONLAR", "ATLAR", "ADLAR", "ALDI", "EVLERDE", "OKULDA", "ÇOCUĞU",
          "ARABASI", "EVDEKİ", "GİDİYOR", "GELECEK", "YAPARIM", "SEVDİM", "KOŞUYOR", "SÖYLÜYOR", "DİYOR",
          "GELEMEZ", "GÜZELDİ",
          // Sound changes of the root: vowel drop, doubling, front vowels, -nk, su
          "AĞZI", "HAKKI", "SAATİ", "RENGİ", "SUYU", "ATASÖZÜ",
          // Pronouns
          "BANA", "ONU", "BİZİM", "BENCE", "BENİMLE",
          // Headwords of every class, derived words among them
          "VE", "EVET", "ÇÜNKÜ", "LÜTFEN", "ÖĞRETMEN", "GÖZLÜK", "KİTAPLIK", "KİTAPÇI"},
         {// Verb stems with an auxiliary that needs an ending
          "ACIKABİL", "BÖLEBİL", "ALADUR",
          // Broken harmony or a missing sound change
          "EVLERLAR", "KİTAPI", "SAATI", "GELDİLAR", "YAPIR", "AĞIZI",
          // Letter strings, case and the dotted İ, another language, the joker
          "KTBLR", "ABCDEF", "kalem", "VIDA", "WATER", "V*DA"}},
        {"en", 50000,
         {"ZIP", "WATER", "MAXIMIZE", "BYTE", "RHYTHM", "GYM", "MIX", "OX", "GO", "QI",
          // Real words without a vowel
          "HMM", "SHH", "NTH", "BRR", "CWM"},
         {// Abbreviations and Roman numerals
          "RS", "LN", "CS", "LTD", "STD", "STR", "BLVD", "HDQRS", "XXVIII", "XV", "CD", "DEPT", "GOVT",
          "ETC", "ABBR",
          "water", "KALEM", "BY*E"}},
    };
    for (const auto& c : cases) {
        const std::string file = shippedFile(c.lang);
        const DigestSet set = DigestSet::fromText(readResource(file));
        // An empty or cut file would pass every check of the refused words, since nothing is found
        // in it. The size check makes such a file fail.
        EXPECT_GT(set.size(), c.minWords) << file;
        for (const char* w : c.accepted) {
            EXPECT_TRUE(set.containsWord(w)) << file << " refuses " << w;
        }
        for (const char* w : c.refused) {
            EXPECT_FALSE(set.containsWord(w)) << file << " accepts " << w;
        }
    }
}

}  // namespace
