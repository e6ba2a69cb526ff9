// The round's best words: only letters on view together make a word, over the letters
// one game deals, the string repeating as the queue repeats it.
#include "words/round_review.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using words::ReviewWord;

struct ReviewCase {
    const char* name;
    const char* lang;
    const char* words;     // the plain word list, one a line
    const char* letters;   // the queue string
    std::size_t count, window, dealt;
    std::vector<ReviewWord> best;
};

TEST(RoundReview, BestWordsAsTheQueueDealtThem) {
    const ReviewCase cases[] = {
        {"words of one window, ties alphabetical", "en", "CAT\nACT\nDOG\nCOG\n", "CATXXXXXXXXXXXDOG", 5, 4, 17,
         {{"ACT", 6}, {"CAT", 6}, {"DOG", 6}}},
        {"letters never on view together make nothing", "en", "CAD\n", "CAXXXXD", 5, 3, 7, {}},
        {"only the letters the game deals", "en", "DOG\nAX\n", "AXXXXXXXDOG", 5, 3, 6, {{"AX", 9}}},
        {"the string repeats", "en", "TAC\n", "CXXXXTA", 5, 3, 20, {{"TAC", 6}}},
        {"the best first, as many as asked", "en", "ZAP\nAPE\nPEA\n", "ZAPEXX", 2, 4, 6, {{"ZAP", 18}, {"APE", 6}}},
        {"dotless and dotted I apart", "tr", "KIŞ\nKİL\n", "KIŞLXX", 5, 4, 6, {{"KIŞ", 9}}},
        {"a word longer than the window never fits", "en", "CATS\n", "CATS", 5, 3, 30, {}},
    };
    for (const ReviewCase& c : cases) {
        std::istringstream list(c.words);
        const words::LetterTable& table = words::letterTable(c.lang);
        const words::WordFinder finder(table, list, 8);
        EXPECT_EQ(words::bestWordsOfRound(finder, table, c.letters, c.count, c.window, c.dealt), c.best) << c.name;
    }
}

TEST(RoundReview, AReviewLineReadsBackAndSkipsWhatIsMalformed) {
    const std::vector<ReviewWord> words = {{"KALEM", 11}, {"ÖZ", 9}};
    EXPECT_EQ(words::reviewLine(words), "KALEM:11 ÖZ:9");
    EXPECT_EQ(words::parseReviewLine(words::reviewLine(words)), words);
    EXPECT_EQ(words::parseReviewLine("AB:x :3 CD:-1 EF:4 GH"), (std::vector<ReviewWord>{{"EF", 4}}));
    EXPECT_TRUE(words::parseReviewLine("").empty());
}

} // namespace

// Words explained, from the shipped meaning files: a word of its own, a form that takes its
// lemma's meaning, and a word the data does not hold.
#include "words/meanings.h"

#include <fstream>

namespace {

words::Meanings shipped(const std::string& lang) {
    std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/meanings_" + lang);
    std::stringstream text;
    text << in.rdbuf();
    return words::Meanings(text.str());
}

TEST(Meanings, AKnownWordOfEachLanguageAndNone) {
    const words::Meanings en = shipped("en"), tr = shipped("tr");
    const auto dog = en.find("DOG");
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->kind, "noun");
    EXPECT_TRUE(dog->text.starts_with("a member of the genus Canis")) << dog->text;
    const auto dogs = en.find("DOGS");
    ASSERT_TRUE(dogs);
    EXPECT_EQ(dogs->lemma, "DOG");
    EXPECT_EQ(dogs->text, dog->text);
    const auto abla = tr.find("ABLA");
    ASSERT_TRUE(abla);
    EXPECT_EQ(abla->text, "Bir kimsenin kendisinden büyük kız kardeşi.");
    EXPECT_FALSE(en.find("QXZV"));
    EXPECT_FALSE(tr.find("dog")) << "lookups are by the upper-case word";
}

TEST(Meanings, ALemmaReferenceLeadsOneStepOnly) {
    const words::Meanings m("B\t=A\nA\tnoun\ta letter\nC\t=B\nD\tnoun\t\n");
    EXPECT_EQ(m.find("B")->text, "a letter");
    EXPECT_FALSE(m.find("C")) << "a reference to a reference";
    EXPECT_FALSE(m.find("D")) << "an empty meaning is none";
}

} // namespace
