#include "tools/wordgen/word_sources.h"
#include "words/word_digest.h"

#include "tool_run.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kResources = QOR_RESOURCES_DIR;

TEST(WordSources, UpperCasesTurkishWithTurkishRules) {
    struct Case {
        const char* lower;
        std::optional<std::string> upper;
    };
    const std::vector<Case> cases = {
        {"vida", "VİDA"},
        {"ılık", "ILIK"},
        {"çığ", "ÇIĞ"},
        {"şöför", "ŞÖFÖR"},
        {"üzüm", "ÜZÜM"},
        {"öz", "ÖZ"},
        {"jandarma", "JANDARMA"},
        {"a", std::nullopt},           // One letter
        {"jandarmam", std::nullopt},   // Nine letters
        {"wat", std::nullopt},         // No W in the set
        {"quiz", std::nullopt},
        {"Kalem", std::nullopt},       // Only lower-case entries
        {"kale-m", std::nullopt},
        {"kâr", std::nullopt},         // Circumflex is not in the set
        {"ab'c", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordgen::upperTurkish(c.lower), c.upper) << c.lower;
    }
}

TEST(WordSources, TakesTheFlaggedStemsOfAHunspellDictionary) {
    const std::string dic =
        "7\n"
        "kalem/27,28\r\n"     // Flagged stem
        "kalemler\n"          // Inflected form without flags
        "vida/1\n"
        "vida/2\n"            // Duplicate
        "Ankara/5\n"          // Proper name
        "çokçokuzunkelime/3\n"
        "öz/25\n"
        "boş/\n";             // Empty flag field
    EXPECT_EQ(wordgen::turkishStems(dic), (std::vector<std::string>{"KALEM", "VİDA", "ÖZ"}));
}

TEST(WordSources, ReadsAnIso8859_9Dictionary) {
    // "şığ/1" and "ılık/2" in ISO-8859-9.
    const std::string latin5 = "2\n\xfe\xfd\xf0/1\n\xfdl\xfdk/2\n";
    EXPECT_EQ(wordgen::latin5ToUtf8(latin5), "2\nşığ/1\nılık/2\n");

    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(wordgen::writeFile(dir.path() / "tr.dic", latin5), "");
    ASSERT_EQ(wordgen::writeFile(dir.path() / "tr.aff", "SET ISO8859-9\nFLAG num\n"), "");
    const auto result = wordgen::turkishDictionary(dir.path() / "tr.dic");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.words, (std::vector<std::string>{"ILIK", "ŞIĞ"}));
}

TEST(WordSources, JoinsTheEnglishListsWithPlainLowerCaseWords) {
    const std::vector<std::string_view> lists = {
        "water\nzip\nZebra\nit's\ncolor\na\nmaximize\n",
        "water\r\ncolour\r\nmaximise\r\nnaïve\r\nbyte\r\n",
    };
    EXPECT_EQ(wordgen::englishWords(lists),
              (std::vector<std::string>{"BYTE", "COLOR", "COLOUR", "MAXIMISE", "MAXIMIZE", "WATER", "ZIP"}));
}

TEST(WordSources, ReportsMissingSources) {
    EXPECT_FALSE(wordgen::turkishDictionary("/nonexistent/tr_TR.dic").ok());
    const std::vector<std::filesystem::path> lists = {"/nonexistent/words"};
    EXPECT_FALSE(wordgen::englishDictionary(lists).ok());
}

std::set<std::string> lineSet(const std::string& text) {
    std::set<std::string> out;
    words::forEachLine(text, [&out](std::string_view l) { out.emplace(l); });
    return out;
}

TEST(WordGenerator, ReproducesTheShippedFilesByteForByte) {
    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.path().string();
    ASSERT_EQ(tooltest::runTool(QOR_WORDGEN, {"--digests", out, "--plain", out, "--wordinfo", out}), 0);

    for (const char* name : {"words_v1_tr", "words_v1_en", "wordinfo_en.json"}) {
        EXPECT_EQ(tooltest::readAll(dir.path() / name), tooltest::readAll(kResources + "/" + name))
            << name << " differs from a fresh run of qor-wordgen";
    }

    // The plain lists hold exactly the words of the digest files, the tutorial's included.
    struct Case {
        const char* plain;
        const char* digests;
        std::vector<std::string> tutorial;
    };
    const std::vector<Case> cases = {
        {"words_tr.txt", "words_v1_tr", {"ÖZ", "KALEM", "JANDARMA", "VİDA"}},
        {"words_en.txt", "words_v1_en", {"ZIP", "WATER", "MAXIMIZE", "BYTE"}},
    };
    for (const auto& c : cases) {
        const auto plain = lineSet(tooltest::readAll(dir.path() / c.plain));
        const auto set = words::DigestSet::fromText(tooltest::readAll(dir.path() / c.digests));
        EXPECT_EQ(plain.size(), set.size()) << c.plain;
        for (const auto& w : plain) {
            ASSERT_TRUE(set.containsWord(w)) << c.plain << " " << w;
        }
        for (const auto& w : c.tutorial) {
            EXPECT_TRUE(plain.contains(w)) << c.plain << " " << w;
        }
    }
}

TEST(WordGenerator, FailsClearlyOnBadArguments) {
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--bogus", "x"}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--plain", "/nonexistent/qor"}), 1);

    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--plain", dir.path().string(), "--hunspell",
                                              "/nonexistent/tr_TR.dic"}),
              1);
}

// A source that lacks a tutorial word must not yield a word file.
TEST(WordGenerator, RefusesAListWithoutTheTutorialWords) {
    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(wordgen::writeFile(dir.path() / "tr.dic", "3\nöz/1\nkalem/2\nvida/3\n"), "");
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--digests", dir.path().string(), "--hunspell",
                                              (dir.path() / "tr.dic").string()}),
              1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "words_v1_tr"));
}

struct WordInfoCase {
    const char* file;
    const char* wordFile;
    std::size_t minEntries;
    std::size_t minLetters;
    std::set<std::string> kinds;
    std::optional<std::string> (*upper)(std::string_view);
};

TEST(WordInfo, EntriesAreWordsOfTheirLanguageWithMeaningAndKind) {
    const std::vector<WordInfoCase> cases = {
        {"wordinfo_tr.json", "words_v1_tr", 200, 2,
         {"isim", "sıfat", "fiil", "zarf", "zamir", "edat", "bağlaç", "ünlem"}, &wordgen::upperTurkish},
        {"wordinfo_en.json", "words_v1_en", 1000, 3, {"noun", "verb", "adjective", "adverb"},
         &wordgen::upperEnglish},
    };
    for (const auto& c : cases) {
        const auto set = words::DigestSet::fromText(tooltest::readAll(kResources + "/" + c.wordFile));
        const auto json = nlohmann::json::parse(tooltest::readAll(kResources + "/" + c.file), nullptr, false);
        ASSERT_TRUE(json.is_array()) << c.file;
        EXPECT_GE(json.size(), c.minEntries) << c.file;
        std::set<std::string> seen;
        for (const auto& entry : json) {
            ASSERT_TRUE(entry.is_object() && entry.size() == 3) << c.file << " " << entry.dump();
            const auto word = entry.value("kelime", "");
            const auto meaning = entry.value("anlam", "");
            const auto kind = entry.value("baslikTur", "");
            const auto upper = c.upper(word);
            ASSERT_TRUE(upper.has_value()) << c.file << " " << word;
            EXPECT_GE(upper->size(), c.minLetters) << c.file << " " << word;
            EXPECT_TRUE(set.containsWord(*upper)) << c.file << " " << word << " is not in " << c.wordFile;
            EXPECT_FALSE(meaning.empty()) << c.file << " " << word;
            EXPECT_TRUE(c.kinds.contains(kind)) << c.file << " " << word << " " << kind;
            EXPECT_TRUE(seen.insert(word).second) << c.file << " " << word << " twice";
        }
    }
}

}  // namespace
