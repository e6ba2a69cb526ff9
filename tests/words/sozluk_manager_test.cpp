// The dictionary component against real files: a resource folder and a data folder in a
// temporary directory, loads on the background thread and on the calling thread.
#include "words/sozluk_manager.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every word's digest gets its own terminator, the last one included, so a text from here never
// ends in the middle of a line. Tests that need an unterminated last line build their text by
// hand.
std::string digests(const std::vector<std::string>& list, const std::string& eol = "\n") {
    std::string text;
    for (const auto& w : list) text += words::computeHash(w) + eol;
    return text;
}

// ASSERT_TRUE returns from this helper only: after a failed write the calling test is marked
// failed but runs on.
void writeText(const fs::path& p, const std::string& text) { ASSERT_TRUE(engine::writeFileAtomically(p.string(), text)); }

class Dictionary : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side out of each other's folder, and the
    // first remove_all clears what an earlier run with the same id left. The platform has to know
    // its folders before the component is made, since the tests load through it straight away.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qor-dict-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(resources());
        engine::PlatformSettings s;
        s.resourcesDir = resources().string();
        s.configFile = std::string(QOR_RESOURCES_DIR) + "/deployment.json";
        s.dataDir = data().string();
        ASSERT_FALSE(engine::platform().init(s).has_value());
        dict_ = engine::Object::create("SozlukManager")->addComponent<SozlukManager>();
    }
    // The wait comes first because a background load may still be reading or writing below root_.
    // The engine is a member of the fixture, so it is still alive here.
    void TearDown() override {
        SozlukManager::waitForLoads();
        fs::remove_all(root_);
    }

    fs::path resources() const { return root_ / "res"; }
    fs::path data() const { return root_ / "data"; }
    // A stored copy has the resource's versioned name plus ".txt". The resource itself has no
    // extension.
    fs::path copyOf(const std::string& name) const { return data() / (name + ".txt"); }
    // The names of the current versions' files.
    std::string trName() const { return dict_->fileName("tr"); }
    std::string enName() const { return dict_->fileName("en"); }

    // Waits (a bounded while) for a background load to mark the dictionary loaded.
    bool waitLoaded() {
        // At least 30 s in all before giving up, but it returns as soon as the flag is up. A load
        // that failed therefore shows as false after the full wait, not as a hang.
        for (int i = 0; i < 30000 && !dict_->isDictionaryLoaded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return dict_->isDictionaryLoaded();
    }

    fs::path root_;
    engine::Engine engine_;
    SozlukManager* dict_ = nullptr;
};

// The "\r\n" endings matter: a copy written again line by line could hold the same words and still
// differ in its bytes.
TEST_F(Dictionary, FirstLoadReadsTheResourceAndStoresAnExactCopy) {
    const std::string text = digests({"KALEM", "VİDA"}, "\r\n");
    writeText(resources() / trName(), text);

    dict_->loadDictionary("tr");
    EXPECT_TRUE(dict_->isDictionaryLoaded()) << "the resource loads on the calling thread";
    EXPECT_TRUE(dict_->checkWord("KALEM"));
    EXPECT_TRUE(dict_->checkWord("VİDA"));

    std::string stored;
    ASSERT_TRUE(engine::readFile(copyOf(trName()).string(), stored));
    EXPECT_EQ(stored, text);
    // A leftover temporary file would mean that the copy was not moved to its final name.
    EXPECT_FALSE(fs::exists(copyOf(trName()).string() + ".tmp"));
}

TEST_F(Dictionary, LaterLoadsComeFromStorageOnTheBackgroundThread) {
    // Without a shipped list to check it against, the copy is all there is.
    writeText(copyOf(enName()), digests({"ZIP"}));

    // No English resource exists in this test, so ZIP can only come from the stored copy.
    dict_->loadDictionary("en");
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(dict_->checkWord("ZIP"));
    EXPECT_FALSE(dict_->checkWord("WATER"));
}

TEST_F(Dictionary, ACopyThatIsNotTheShippedListIsWrittenAgain) {
    const std::string shipped = digests({"WATER", "ZIP", "KITE"});
    std::string sameSize = shipped;
    // Swaps the fourth digit of WATER's digest: an 'a' becomes 'b', anything else becomes 'a'. The
    // character always changes and the length never does, so a comparison of sizes alone would let
    // this copy pass.
    sameSize[3] = sameSize[3] == 'a' ? 'b' : 'a';
    const struct {
        const char* name;
        std::string copy;
    } cases[] = {
        // A practice bot over such a copy scored 0 where it had scored 813.
        {"cut short", shipped.substr(0, shipped.size() / 2)},
        {"empty", ""},
        {"of the same size, one digit changed", sameSize},
        {"not a word list at all", std::string("\x89PNG\r\n\x1a\n") + std::string(200, '\0')},
        {"one word more", shipped + words::computeHash("EXTRA") + "\n"},
    };
    writeText(resources() / enName(), shipped);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(copyOf(enName()), c.copy);
        dict_->loadDictionary("en");
        ASSERT_TRUE(waitLoaded());
        for (const char* w : {"WATER", "ZIP", "KITE"}) EXPECT_TRUE(dict_->checkWord(w)) << w;
        // EXTRA stands only in the copy with one word more. Finding it would mean that the set
        // came from the copy and not from the shipped list.
        EXPECT_FALSE(dict_->checkWord("EXTRA"));
        // The loaded flag speaks for the set in memory, not for the file, so the thread must be
        // done before the stored copy is read back.
        SozlukManager::waitForLoads();
        std::string stored;
        ASSERT_TRUE(engine::readFile(copyOf(enName()).string(), stored));
        EXPECT_EQ(stored, shipped);
    }
}

TEST_F(Dictionary, AnyLineEndingLoadsTheSameSet) {
    const std::string a = words::computeHash("ÖZ"), b = words::computeHash("KALEM"), c = words::computeHash("JANDARMA");
    // In turn: "\r\n" with no ending after the last word, lone "\r", "\n" again without a last
    // ending, and a mixture that closes with blank lines. JANDARMA comes last in each, so it is
    // the word lost if an unterminated line is dropped.
    for (const std::string& text : std::vector<std::string>{a + "\r\n" + b + "\r\n" + c, a + "\r" + b + "\r" + c + "\r", a + "\n" + b + "\n" + c,
                                   a + "\r\n" + b + "\r" + c + "\n\n\r\n"}) {
        writeText(copyOf(trName()), text);
        dict_->loadDictionary("tr");
        ASSERT_TRUE(waitLoaded());
        for (const char* w : {"ÖZ", "KALEM", "JANDARMA"}) EXPECT_TRUE(dict_->checkWord(w)) << w;
    }
}

TEST_F(Dictionary, ChecksAreCaseSensitiveAndTellTheTurkishIsApart) {
    std::string text = digests({"KALEM", "İNCİ"});
    // A digest written in upper-case hexadecimal never matches.
    std::string upper = words::computeHash("JANDARMA");
    // The cast keeps toupper defined for any char value; the decimal digits in the digest stay as
    // they are.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    text += upper + "\n";
    writeText(resources() / trName(), text);
    dict_->loadDictionary("tr");

    EXPECT_TRUE(dict_->checkWord("KALEM"));
    EXPECT_FALSE(dict_->checkWord("kalem"));
    EXPECT_FALSE(dict_->checkWord("Kalem"));
    EXPECT_TRUE(dict_->checkWord("İNCİ"));
    // "İ" and "I" are different bytes in UTF-8, so the two spellings have different digests.
    EXPECT_FALSE(dict_->checkWord("INCI"));
    EXPECT_FALSE(dict_->checkWord("JANDARMA"));
}

TEST_F(Dictionary, AFailedCopyStillLoadsTheSetFromTheResource) {
    writeText(resources() / trName(), digests({"KALEM"}));
    // A directory where the temporary copy would go makes the write fail, even for root.
    fs::create_directories(copyOf(trName()).string() + ".tmp");

    dict_->loadDictionary("tr");
    // Checked without a wait: the resource is read on the calling thread, and the failed write
    // must not undo that load.
    EXPECT_TRUE(dict_->isDictionaryLoaded());
    EXPECT_TRUE(dict_->checkWord("KALEM"));
    EXPECT_FALSE(fs::exists(copyOf(trName())));
    EXPECT_NE(engine::lastLogProblem().find("could not store"), std::string::npos) << engine::lastLogProblem();
}

TEST_F(Dictionary, NeitherCopyLeavesItUnloadedAndSaysWhy) {
    // Neither folder holds an English list. The checks follow at once, so the failure has to be
    // known when the call returns.
    dict_->loadDictionary("en");
    EXPECT_FALSE(dict_->isDictionaryLoaded());
    EXPECT_NE(engine::lastLogProblem().find("no dictionary"), std::string::npos) << engine::lastLogProblem();
}

TEST_F(Dictionary, OfTwoQuickLoadsTheLanguageChosenLastRemains) {
    // A large Turkish copy in storage loads slowly on the thread; English then loads at
    // once from its resource, and the Turkish set arriving later must not replace it.
    std::vector<std::string> many;
    // T0 to T199999, with KALEM as the very last line, make the Turkish file long enough to be
    // still loading when English is asked for.
    for (int i = 0; i < 200000; ++i) many.push_back("T" + std::to_string(i));
    many.push_back("KALEM");
    writeText(copyOf(trName()), digests(many));
    writeText(resources() / enName(), digests({"WATER"}));

    dict_->loadDictionary("tr");
    dict_->loadDictionary("en");
    // waitLoaded would not do here: English raises the flag at once, while the Turkish load may
    // still be running. Only after that load has ended do the checks show that its set was
    // dropped.
    SozlukManager::waitForLoads();
    EXPECT_TRUE(dict_->isDictionaryLoaded());
    EXPECT_TRUE(dict_->checkWord("WATER"));
    EXPECT_FALSE(dict_->checkWord("KALEM"));

    // Both from storage now, in the other order.
    dict_->loadDictionary("en");
    // Here the larger list is the one asked for last, so it must win although the small one can be
    // ready sooner.
    dict_->loadDictionary("tr");
    SozlukManager::waitForLoads();
    EXPECT_TRUE(dict_->isDictionaryLoaded());
    EXPECT_TRUE(dict_->checkWord("KALEM"));
    EXPECT_FALSE(dict_->checkWord("WATER"));
}

TEST_F(Dictionary, ANewVersionReplacesTheStorageCopyOfTheOldOne) {
    // The copy an earlier release stored, and this release's resource.
    const std::string oldName = "words_v" + std::to_string(dict_->sozlukVersionTR - 1) + "_tr";
    writeText(copyOf(oldName), digests({"ACIKABİL"}));
    // The two versions share no word, so each check tells which list answered.
    writeText(resources() / trName(), digests({"EVLER", "GELDİ"}));

    dict_->loadDictionary("tr");
    EXPECT_TRUE(dict_->isDictionaryLoaded()) << "the new version loads from its resource";
    EXPECT_TRUE(dict_->checkWord("EVLER"));
    EXPECT_FALSE(dict_->checkWord("ACIKABİL"));
    EXPECT_TRUE(fs::exists(copyOf(trName())));
    // The old version's copy is deleted, not just passed over, so that copies do not pile up with
    // each release.
    EXPECT_FALSE(fs::exists(copyOf(oldName)));

    // The next load reads the new copy on the background thread.
    dict_->loadDictionary("tr");
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(dict_->checkWord("GELDİ"));
}

TEST_F(Dictionary, TheOldSetAnswersWhileTheNewOneLoads) {
    writeText(resources() / trName(), digests({"KALEM"}));
    dict_->loadDictionary("tr");
    ASSERT_TRUE(dict_->checkWord("KALEM"));

    // Lowers the flag alone, which puts the component in the state it has during a load. The set
    // stays in place, so words can still be checked.
    dict_->clearDictionaryLoaded();
    EXPECT_FALSE(dict_->isDictionaryLoaded());
    EXPECT_TRUE(dict_->checkWord("KALEM"));
}

}  // namespace
