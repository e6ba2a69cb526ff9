// The word checker on the real game screen: tiles dragged from the queue to the table
// through the pointer, the accept control pressed, and what the score, the combo, the
// log and the tiles do then.
#include "achievements/achievement_manager.h"
#include "game_flow/game_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/letter_queue.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_tags.h"
#include "letter_play/word_check.h"
#include "localization/localization_manager.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "words/log_replay.h"
#include "words/sozluk_manager.h"
#include "words/word_info.h"

#include "hand_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

using engine::Object;
using engine::Vec2;

// Plays the real game screen with simulated pointer input and reads the outcome from the session,
// the labels and the managers. SetUp builds managers and screen in one batch, hands the screen a
// session owned by the fixture and waits for a three-word dictionary. lay then drags queue tiles
// to the table, submit presses the accept control, and frames moves time on. The queue scrolls and
// the combo bar drains during those frames, so the number of frames a test runs is part of its
// setup.
constexpr float kDt = 1.f / 64;

class WordCheckOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        e_.setTweens(&tw_);
        // The process id in the folder name keeps test processes that run side by side from
        // deleting each other's data.
        dir_ = std::filesystem::temp_directory_path() / ("qor-wordcheck-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        engine::PlatformSettings s;
        s.dataDir = (dir_ / "data").string();
        s.systemLanguage = "tr";
        ASSERT_FALSE(engine::platform().init(s).has_value());
        engine::prefs().deleteAll();

        // The dictionary of this test, as a storage copy of the Turkish word file.
        std::string text;
        // One hash per line. Only these three words are accepted, which is why BŞ serves as the
        // rejected word and ELM* can only become ELMA.
        for (const char* w : {"KALEM", "ELMA", "AL"}) text += words::computeHash(w) + "\n";
        ASSERT_TRUE(engine::writeFileAtomically(
            s.dataDir + "/words_v" + std::to_string(words::kWordFileVersionTR) + "_tr.txt", text));

        // Static state outlives a single test, so it is reset here before the new managers are
        // created.
        GameManager::resetStatics();
        session_.queueString = "KALEMBŞ";
        session_.timeLeft = 150;
        SozlukManager::instance = nullptr;
        AchievementManager::instance = nullptr;
        e_.beginBatch();
        Object::create("LocalizationManager")->addComponent<LocalizationManager>();
        Object::create("JokerManager")->addComponent<JokerManager>();
        Object::create("AchievementManager")->addComponent<AchievementManager>();
        Object::create("SozlukManager")->addComponent<SozlukManager>();
        Object* c = build::canvas("Canvas");
        Object* game1 = build::fill(c, "Game1");
        Object* game2 = build::fill(c, "Game2");
        scenes::buildGameScreen(game1, game2);
        // No controller here: the screen plays the test's own game.
        test_support::handSession(c, &session_);
        e_.endBatch();
        frames(1);
        // The accept and reject results depend on the word list, so no test may go on before
        // loading has ended.
        SozlukManager::waitForLoads();
        ASSERT_TRUE(SozlukManager::instance->isDictionaryLoaded());
        check_ = e_.findPath("Canvas/Game2/World/Table")->getComponent<WordCheck>();
        ASSERT_NE(check_, nullptr);
        // Let the queue bring its first tiles on screen.
        frames(60);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Time passes only through this call. 64 frames make one second, and 1/64 is exact in binary,
    // so the steps add up without rounding.
    void frames(int n) {
        for (int i = 0; i < n; ++i) e_.frame(kDt, kDt);
    }
    Object* path(const std::string& p) const { return e_.findPath("Canvas/" + p); }
    // Works in screen coordinates, the same space the pointer calls take.
    static Vec2 centre(const Object& o) {
        const engine::Rect r = engine::screenRect(o);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }

    // The leftmost queue tile on screen with this letter.
    Object* queueTile(const std::string& letter) const {
        Object* best = nullptr;
        for (const auto& c : path("Game2/World/Queue")->children()) {
            auto* d = c->getComponent<Draggable2d>();
            // The queue also has children that are not tiles, such as its head, and these have no
            // Draggable2d.
            if (c->isDestroyed() || !d || d->tileLetter != letter) continue;
            const engine::Rect r = engine::screenRect(*c);
            // A tile that is partly off either edge is passed over, so the drag starts on one that
            // is fully visible.
            if (r.x < 0 || r.x + r.w > static_cast<float>(e_.screenWidth())) continue;
            if (!best || c->position().x < best->position().x) best = c.get();
        }
        return best;
    }

    // Lays the word's letters on the table in order, each dropped right of the others.
    void lay(const std::string& word) {
        // Splits by letter and not by byte, so the two-byte Ş asks for one tile. The ASSERT below
        // leaves only lay, not the test that called it, so tests check tableWord where the word
        // matters.
        for (auto letter : words::utf8Letters(word)) {
            Object* tile = queueTile(std::string(letter));
            ASSERT_NE(tile, nullptr) << "no " << letter << " on screen";
            // Read before the drag, while the tile still sits in its queue slot. The streak test
            // compares these numbers with the slots that scrolled off.
            picked_.push_back(tile->getComponent<Placeholder>()->queueTileIndex);
            const Vec2 from = centre(*tile);
            const engine::Rect t = engine::screenRect(*path("Game2/World/TableZone"));
            const engine::Rect b = engine::screenRect(*path("Game2/World/BinZone"));
            // The drop point lies 8% of the table's width left of the table's right edge or the
            // bin's left edge, whichever comes first. With a table from 0 to 100 and a bin
            // starting at 90, x is 90 - 8 = 82, so the tile lands on the table and not in the bin.
            const Vec2 to{std::min(t.x + t.w, b.x) - t.w * 0.08f, t.y + t.h / 2};
            e_.pointerDown(from);
            frames(1);
            // Six moves with a frame after each, so the screen sees a drag and not a jump. At i =
            // 6 the factor is 1 and the pointer is exactly at the drop point.
            for (int i = 1; i <= 6; ++i) {
                e_.pointerMove(from + (to - from) * (static_cast<float>(i) / 6));
                frames(1);
            }
            e_.pointerUp(to);
            frames(20);
        }
    }
    // Press and release fall in separate frames, so the button sees both states.
    void submit() {
        const Vec2 p = centre(*path("Game1/AcceptButton"));
        e_.pointerDown(p);
        frames(1);
        e_.pointerUp(p);
        frames(1);
    }
    [[nodiscard]] std::string tableWord() const { return check_->wordOnTable(); }

    engine::Engine e_;
    engine::TweenEngine tw_;
    std::filesystem::path dir_;
    WordCheck* check_ = nullptr;
    // The screen works on this object through a pointer, so tests read the score and the word log
    // straight from it.
    GameSession session_;
    // Slot numbers of the queue tiles laid, in order.
    std::vector<int> picked_;
};

TEST_F(WordCheckOnScreen, AnAcceptedWordScoresLogsAndFliesAway) {
    lay("KALEM");
    ASSERT_EQ(tableWord(), "KALEM");
    EXPECT_EQ(path("Game1/PopScoreArea/popScore")->getComponent<engine::Label>()->text, "11") << "the preview";

    submit();
    // The session's score is a whole number, while the log entry below keeps the fraction, 11.4.
    EXPECT_EQ(session_.score, 11);
    ASSERT_EQ(session_.writtenWords.words.size(), 1u);
    const WordInfo& w = session_.writtenWords.words[0];
    EXPECT_EQ(w.kelime, "KALEM");
    EXPECT_TRUE(w.accepted);
    EXPECT_EQ(w.raw_pts, 6);
    EXPECT_NEAR(w.pts, 11.4f, 1e-4);
    EXPECT_EQ(w.combo_val, 1);
    // The tolerance leaves room for what the bar drains during the frames of the submit.
    EXPECT_NEAR(check_->bar.points(), 11.4f, 0.1f);

    frames(40);
    EXPECT_EQ(tableWord(), "") << "the tiles flew away";
    EXPECT_TRUE(path("Game1/AcceptButton")->getComponent<engine::Button>()->interactable);
    // The score label trails the session's score, so it gets about another second before it is
    // read.
    frames(60);
    EXPECT_EQ(path("Game1/ScorePanel/scoreBox")->getComponent<engine::Label>()->text, "11") << "the display caught up";
}

TEST_F(WordCheckOnScreen, ARejectedWordShakesAndStays) {
    lay("BŞ");
    EXPECT_EQ(path("Game1/PopScoreArea/popScore")->getComponent<engine::Label>()->text, "0")
        << "no preview for a word the dictionary does not have";
    submit();
    frames(30);
    EXPECT_EQ(tableWord(), "BŞ");
    EXPECT_EQ(session_.score, 0);
    // Rejected words are logged too, with the accepted flag off.
    ASSERT_EQ(session_.writtenWords.words.size(), 1u);
    const WordInfo& w = session_.writtenWords.words[0];
    EXPECT_FALSE(w.accepted);
    EXPECT_EQ(w.raw_pts, 7);
    EXPECT_FLOAT_EQ(w.pts, 7) << "what the letters would have earned";
}

TEST_F(WordCheckOnScreen, AWordThatOverflowsTheBarScoresAtTheNewLevel) {
    lay("KALEM");
    // Set after laying: the bar drains while the tiles are dragged.
    check_->bar.fill = 25.f / 30;
    frames(2);
    EXPECT_EQ(path("Game1/PopScoreArea/popScore")->getComponent<engine::Label>()->text, "22")
        << "the preview is what the submit adds, at the level the word reaches";
    // Set again because the two preview frames have drained the bar a little. At 25 points of 30,
    // the 5 left are fewer than the 11.4 that KALEM earns, so the word overflows.
    check_->bar.fill = 25.f / 30;
    submit();
    EXPECT_EQ(check_->bar.comboMultiplier, 2);
    EXPECT_EQ(session_.score, 22);
    EXPECT_EQ(session_.writtenWords.words[0].combo_val, 2);
    EXPECT_EQ(path("Game1/ComboPanel/ComboLevel/comboText")->getComponent<engine::Label>()->text, "2X");
    EXPECT_EQ(AchievementManager::instance->comboVal, 2);
    EXPECT_NEAR(check_->bar.points(), 12, 0.1f);
}

TEST_F(WordCheckOnScreen, TheDoubleWordJokerDoublesOneWord) {
    JokerManager::jokers->isDoubleWordScoreJokerActive = true;
    lay("KALEM");
    submit();
    // Twice the 11 that KALEM scores without the joker.
    EXPECT_EQ(session_.score, 22);
    EXPECT_FALSE(JokerManager::jokers->isDoubleWordScoreJokerActive) << "it lasts for one accepted word";
}

TEST_F(WordCheckOnScreen, TheLogOfAGameReplaysToItsScoreAsTheServerReplaysIt) {
    // A plain word, one doubled by the double-word joker, one with the letter joker, and a
    // rejected one: the game server's replay of the log sums it to the game's score. The
    // queue brings new letters between the words.
    const auto next = [&] { frames(64 * 8); };
    lay("AL");
    submit();
    // Eight seconds at 20 units per second is 160 units, or about seven slots of 22, which is one
    // round of the seven-letter queue string.
    next();
    JokerManager::jokers->isDoubleWordScoreJokerActive = true;
    lay("KALEM");
    submit();
    next();
    lay("ELM");
    JokerManager::jokers->activateTileJoker(false, true);
    frames(40);
    // The joker tile reads as * on the table until the word is accepted.
    ASSERT_EQ(tableWord(), "ELM*");
    submit();
    next();
    lay("BŞ");
    submit();
    frames(40);
    const auto& played = session_.writtenWords.words;
    ASSERT_EQ(played.size(), 4u);
    EXPECT_EQ(played[2].kelime, "ELMA") << "logged with the letter the joker stood for";

    std::vector<words::LoggedWord> log;
    for (const WordInfo& w : played)
        log.push_back({w.kelime, w.accepted, w.cheated, w.combo_val, w.relative_ts, w.raw_pts, w.pts});
    auto* dictionary = SozlukManager::instance.get();
    const auto isWord = [dictionary](std::string_view w) { return dictionary->checkWord(std::string(w)); };
    // The replay gets only the letter table, the queue string, the dictionary and the log, so
    // every point must follow from these.
    const words::Replay r = words::replayWordLog(words::letterTable("tr"), session_.queueString, isWord, log);
    EXPECT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.score, session_.score);
    // Without this, two scores of zero would count as agreement.
    EXPECT_GT(session_.score, 0);
}

TEST_F(WordCheckOnScreen, TheLetterStreakCountsQueueLettersTakenInARow) {
    // The three leftmost tiles on screen: consecutive slots, three different letters.
    std::vector<Object*> tiles;
    for (const auto& c : path("Game2/World/Queue")->children()) {
        const engine::Rect r = engine::screenRect(*c);
        if (c->getComponent<Draggable2d>() && r.x >= 0) tiles.push_back(c.get());
    }
    // Sorted by position, so the test does not rely on the order of the queue's children.
    std::sort(tiles.begin(), tiles.end(), [](Object* a, Object* b) { return a->position().x < b->position().x; });
    ASSERT_GE(tiles.size(), 3u);
    std::string three;
    for (int i = 0; i < 3; ++i) three += tiles[static_cast<std::size_t>(i)]->getComponent<Draggable2d>()->tileLetter;
    // Which slots the player takes decides the streak as the slots leave, left first.
    lay(three);
    // Records changes only: a streak that holds its value over many frames adds one entry.
    std::vector<int> seen{AchievementManager::instance->letterStreak};
    for (int i = 0; i < 64 * 20; ++i) {
        frames(1);
        const int s = AchievementManager::instance->letterStreak;
        if (s != seen.back()) seen.push_back(s);
    }
    const auto* queue = path("Game2/World/Queue")->getComponent<LetterQueue>();
    // Slots are numbered from 1 and kSlotCount of them are in the line at a time. With 16 in the
    // line and tileIndex at 23, 23 - 1 - 16 = 6 slots have left.
    const int left = queue->tileIndex - 1 - LetterQueue::kSlotCount;
    std::vector<int> expected{0};
    int streak = 0;
    // Rebuilds the streak from the slots taken. With slots 2, 3 and 4 picked and six gone, the
    // values run 0, 1, 2, 3, 0, 0 and the changes are 0, 1, 2, 3, 0.
    for (int slot = 1; slot <= left; ++slot) {
        const bool took = std::find(picked_.begin(), picked_.end(), slot) != picked_.end();
        streak = took ? streak + 1 : 0;
        if (streak != expected.back()) expected.push_back(streak);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3), seen.end()) << "three taken in a row";
}

}  // namespace
