// The tutorial on the real menu scene, played through the pointer: which moves end which
// steps, the entry actions, the step buttons, and the picture pager.
#include "scenes/scene_fixture.h"

#include "game_core/tutorial_event_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/letter_queue.h"
#include "letter_play/tile_tags.h"
#include "screens/menu.h"
#include "tutorial/tutorial_manager.h"
#include "tutorial/tutorial_panel.h"
#include "words/sozluk_manager.h"

#include <string>
#include <vector>

namespace {

using engine::Object;
using engine::Vec2;

// World height at which tiles are let go over the table. The tests use 40 for the queue, further
// up.
constexpr float kTableY = -12;

class Tutorial : public scenetest::SceneFixture {
protected:
    // Left empty because the scene starts in a language, and that is known only when a test calls
    // open().
    void SetUp() override {}

    // A new player in that language opens the tutorial from the main menu.
    void open(const std::string& lang) {
        start(lang, true);
        startOffline();
        // The dictionary is the process's: a test before this one may have left another
        // language's in place.
        ASSERT_NE(SozlukManager::instance.get(), nullptr);
        // The load has to be finished before the tutorial opens; otherwise words could be judged
        // with the dictionary of an earlier test.
        SozlukManager::instance->loadDictionary(lang);
        SozlukManager::waitForLoads();
        tap("Canvas/Menu/Icons/Tutorial");
        run(1);
        // Looked up only after the tap and a second of running, when the tutorial is open. A
        // failed ASSERT here leaves open(), not the test.
        manager = e.findComponent<TutorialManager>();
        ASSERT_NE(manager, nullptr);
        world = e.findPath("Canvas/Tutorial2/World");
        ASSERT_NE(world, nullptr);
        queue = world->find("Queue");
        table = world->find("Table");
        ASSERT_TRUE(active("Canvas/TutorialCanvas/Step0/MessageBox"));
    }
    [[nodiscard]] int step() const { return manager->stepIndex; }
    // The steps before `to` ended as their buttons or the pieces end them, entry actions
    // included.
    void skipTo(int to) {
        while (step() < to) TutorialEventManager::TriggerEvent("nextStep");
        // No frame runs while the events are sent, so the loop above relies on each event changing
        // the step at once. This short run then lets the scene catch up.
        run(0.1f);
    }

    // The tests think in world positions, as the tiles report them, while the pointer works in
    // screen positions.
    [[nodiscard]] Vec2 screen(Vec2 w) const { return world->screenMatrix().apply(w); }
    // Takes the pointer call to make as a member function, so down, move and up share one path.
    // The frame after each call lets the scene see them one by one.
    void frameAt(void (engine::Engine::*input)(Vec2), Vec2 w) {
        (e.*input)(screen(w));
        run(1.f / 60);
    }
    [[nodiscard]] static Draggable2d* tileOf(Object* o) { return o ? o->getComponent<Draggable2d>() : nullptr; }
    // Reads the tiles in the order of the row's children and skips entries that hold no tile. The
    // word checks depend on that order being the one laid out.
    [[nodiscard]] std::vector<Object*> row(Object* r) const {
        std::vector<Object*> out;
        for (auto& c : r->children())
            if (letter_play::isRowEntry(*c))
                if (Object* t = letter_play::entryTile(*c); t && tileOf(t)) out.push_back(t);
        return out;
    }
    [[nodiscard]] std::string word(Object* r) const {
        std::string s;
        for (Object* t : row(r)) s += tileOf(t)->tileLetter;
        return s;
    }
    // A tile of that letter resting in the queue, well inside the screen.
    [[nodiscard]] Object* inQueue(const std::string& letter) const {
        // Tiles outside this range could lie where the pointer does not reach them. With no match
        // the result is null, which drop() reports as a failure.
        for (Object* t : row(queue))
            if (t->name() == "letterTile" && tileOf(t)->tileLetter == letter && t->position().x > -105 &&
                t->position().x < 105)
                return t;
        return nullptr;
    }
    // Drags a tile from where it is to the table at x, or up to the queue, and lets it
    // settle.
    void drop(Object* tile, Vec2 to) {
        ASSERT_NE(tile, nullptr);
        // Copied before the drag starts, because the tile moves with the pointer.
        const Vec2 from = tile->position().xy();
        frameAt(&engine::Engine::pointerDown, from);
        // Leaves the row straight up or down first, then goes to the target. The height 14 lies
        // between the table at -12 and the queue at 40, so the same path works in both directions.
        frameAt(&engine::Engine::pointerMove, {from.x, 14});
        frameAt(&engine::Engine::pointerMove, to);
        frameAt(&engine::Engine::pointerUp, to);
        // Time for the tile to come to rest; the tests read the rows and the step right after
        // this.
        run(0.7f);
    }
    // The default x is the right end of the row, so repeated calls append letters. A negative x
    // such as -95 puts a tile before those already there.
    void toTable(const std::string& letter, float x = 95) { drop(inQueue(letter), {x, kTableY}); }
    // Lays a word out letter by letter, each at the right end of the row.
    void layOut(const std::vector<std::string>& letters) {
        for (const auto& l : letters) toTable(l);
    }
    void submit() {
        tap("Canvas/Tutorial1/AcceptButton");
        run(1.5f);
    }

    // Not owned: these point into the scene and are null until open() has found them.
    TutorialManager* manager = nullptr;
    Object* world = nullptr;
    Object* queue = nullptr;
    Object* table = nullptr;
};

TEST_F(Tutorial, DroppingTheAAdvancesOnceAndOtherTilesDoNot) {
    open("en");
    // Goes through the buttons themselves, unlike skipTo(), so it also shows that each of the
    // first three steps ends by its own button.
    for (int i = 0; i < 3; ++i) tap("Canvas/TutorialCanvas/Step" + std::to_string(i) + "/MessageBox/ButtonMid");
    ASSERT_EQ(step(), 3);
    EXPECT_EQ(word(queue).substr(0, 4), "ABAB") << "step 3 deals tutorial tiles";
    EXPECT_TRUE(active("Canvas/TutorialCanvas/Step3/MessageBox/ButtonRight")) << "retry";

    toTable("B");
    EXPECT_EQ(step(), 3) << "a B on the table does not end the step";
    // Dropped at the left end, so the row reads AB and not BA; that shows the tile landed where it
    // was let go.
    toTable("A", -95);
    EXPECT_EQ(step(), 4) << "the A ends it, once";
    EXPECT_EQ(word(table), "AB");
    toTable("A", 95);
    EXPECT_EQ(step(), 4) << "another A is marked for taking back now";
}

TEST_F(Tutorial, TakingATileBackToTheQueueEndsStepFour) {
    open("tr");
    skipTo(3);
    toTable("A", 0);
    ASSERT_EQ(step(), 4);
    ASSERT_EQ(word(table), "A");
    // Goes back by a real drag, since it is the tile's return to the queue that ends this step.
    drop(row(table).front(), {0, 40});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(word(table), "") << "taken off the table, not back to a slot";
    for (Object* t : row(queue)) EXPECT_FALSE(tileOf(t)->isTutorial) << "step 5 unmarks the tiles";
}

TEST_F(Tutorial, RetryAtStepThreeDealsTheTutorialTilesAgain) {
    open("en");
    skipTo(3);
    // Uses up a B first, so the queue no longer starts with ABAB by itself and the check after the
    // retry means something.
    toTable("B", 0);
    tap("Canvas/TutorialCanvas/Step3/MessageBox/ButtonRight");
    EXPECT_EQ(word(queue).substr(0, 4), "ABAB");
    toTable("A", 95);
    EXPECT_EQ(step(), 4);
}

// The words of each language, fed to the queue and expected on the table.
struct Words {
    const char* lang;
    // One string per letter, because a letter such as Ö takes more than one byte. The fourth word
    // leaves out the letter that the joker tile stands for.
    std::vector<std::string> word1, word2, word3, word4Letters;
    std::string plainWord4;  // the fourth word's letters as the queue deals them
    // Must be less than the number of letters in word4Letters, because the test lays the joker
    // only just before one of them.
    std::size_t jokerAt;     // letters before the joker tile in the fourth word
};

class TutorialWords : public Tutorial, public ::testing::WithParamInterface<Words> {};

TEST_P(TutorialWords, WordStepsEndWithTheirWordsAndJokersCostNothing) {
    const Words& w = GetParam();
    open(w.lang);
    auto* jokers = JokerManager::jokers.get();
    ASSERT_NE(jokers, nullptr);
    // A known stock of each kind, compared again at the end. The exact value does not matter as
    // long as it is above zero and the final checks match it.
    jokers->holdComboBarJokerdCount = jokers->doubleWordJokerCount = jokers->tileJokerCount = 3;

    skipTo(6);
    layOut(w.word1);
    submit();
    EXPECT_EQ(step(), 7) << "the first word";
    skipTo(9);
    layOut(w.word2);
    submit();
    EXPECT_EQ(step(), 10) << "the second word";

    // Laid out, the third word ends the step before it is submitted, and only once.
    layOut(w.word3);
    ASSERT_EQ(step(), 11);
    // Takes the last letter off and lays it again, so the row spells the word a second time. The
    // step must not move for that, or the 2x joker's step would be passed over.
    drop(row(table).back(), {0, 40});
    toTable(w.word3.back());
    EXPECT_EQ(step(), 11) << "laid out again: no second advance";

    tap("Canvas/Tutorial1/J2x");
    EXPECT_EQ(step(), 12) << "the 2x joker";
    submit();
    EXPECT_EQ(step(), 13) << "the third word played";
    tap("Canvas/Tutorial1/JLock");
    EXPECT_EQ(step(), 14) << "the lock joker";

    // The fourth word's letters without the joker tile do not end the step.
    for (const auto& l : w.word4Letters) toTable(l);
    // Shows that the letters really lie there, so the step stays because the joker tile is missing
    // and not because a drag failed.
    EXPECT_EQ(word(table), w.plainWord4);
    submit();
    EXPECT_EQ(step(), 14);
    tap("Canvas/TutorialCanvas/Step14/MessageBox/ButtonRight");
    run(1);
    EXPECT_EQ(word(table), "") << "retry clears the table";

    // With the joker tile in its place they do.
    std::string expected;
    // Rebuilds the word with the joker as "*": V, D, A with the joker at 1 gives V*DA, and B, Y, E
    // at 2 gives BY*E. The joker is tapped before its right-hand neighbour is laid, because tiles
    // are added at the end of the row.
    for (std::size_t i = 0; i < w.word4Letters.size(); ++i) {
        if (i == w.jokerAt) {
            tap("Canvas/Tutorial1/JTile");
            run(1);
            expected += "*";
        }
        toTable(w.word4Letters[i]);
        expected += w.word4Letters[i];
    }
    EXPECT_EQ(word(table), expected);
    submit();
    EXPECT_EQ(step(), 15) << "the fourth word with the joker tile";

    // One joker of each kind was used above, so an unchanged stock shows that the tutorial charges
    // nothing.
    EXPECT_EQ(jokers->holdComboBarJokerdCount, 3);
    EXPECT_EQ(jokers->doubleWordJokerCount, 3);
    EXPECT_EQ(jokers->tileJokerCount, 3);
}

// The language code becomes part of the test's name, where googletest allows only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TutorialWords,
                         ::testing::Values(Words{"tr", {"Ö", "Z"}, {"K", "A", "L", "E", "M"},
                                                 {"J", "A", "N", "D", "A", "R", "M", "A"}, {"V", "D", "A"}, "VDA", 1},
                                           Words{"en", {"Z", "I", "P"}, {"W", "A", "T", "E", "R"},
                                                 {"M", "A", "X", "I", "M", "I", "Z", "E"}, {"B", "Y", "E"}, "BYE", 2}),
                         [](const auto& info) { return std::string(info.param.lang); });

TEST_F(Tutorial, SkipFromStepTwoShowsTheLastStepWithoutRefilling) {
    open("en");
    skipTo(2);
    // Taken before the skip so the comparison below shows that the jump runs no refill on its way
    // to the last step.
    const std::string before = word(queue);
    tap("Canvas/TutorialCanvas/Step2/MessageBox/ButtonLeft");
    EXPECT_EQ(step(), TutorialManager::kLastStep);
    EXPECT_TRUE(active("Canvas/TutorialCanvas/Step19/MessageBox"));
    EXPECT_FALSE(active("Canvas/TutorialCanvas/Step2/MessageBox"));
    EXPECT_EQ(word(queue), before);
    EXPECT_EQ(engine::prefs().getInt("tutorial", 0), 0) << "skipping alone stores nothing";
}

TEST_F(Tutorial, FinishingReturnsToTheMenuAndTheOnlineControlThenStartsAGame) {
    open("tr");
    EXPECT_EQ(GameManager::gameState, GameManager::TUTORIAL);
    // Skips to the last step and finishes there. It is the button on that last step that stores
    // the tutorial as done.
    tap("Canvas/TutorialCanvas/Step0/MessageBox/ButtonLeft");
    tap("Canvas/TutorialCanvas/Step19/MessageBox/ButtonMid");
    run(1);
    EXPECT_EQ(engine::prefs().getInt("tutorial", 0), 1);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_TRUE(active("Canvas/Menu"));
    EXPECT_FALSE(active("Canvas/TutorialCanvas"));

    auto* menu = e.findComponent<Menu>();
    ASSERT_NE(menu, nullptr);
    // With the tutorial stored as done, the same call that reopens it in the next test goes on to
    // load a game.
    menu->startGame();
    EXPECT_EQ(GameManager::gameState, GameManager::GAME_LOADING);
}

TEST_F(Tutorial, TheBackKeyLeavesWithoutStoringAndTheNextStartBeginsAgain) {
    open("en");
    skipTo(6);
    e.backKeyDown();
    run(1);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_EQ(engine::prefs().getInt("tutorial", 0), 0);
    auto* menu = e.findComponent<Menu>();
    ASSERT_NE(menu, nullptr);
    // A practice game played before leaves its clock behind.
    GameManager::Instance->session.gameTime = 140;
    menu->startGame();
    EXPECT_EQ(GameManager::gameState, GameManager::TUTORIAL) << "not finished: the tutorial again";
    run(1);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(text("Canvas/Tutorial1/ClockPanel/remainingTime"), "\u221E") << "the tutorial has no time limit, and its clock says so";
}

// --- The picture pager --------------------------------------------------------------------

class Pager : public scenetest::SceneFixture {
protected:
    // Opens the pager the way a player does, through the settings. The waits let each popup finish
    // opening before the next tap needs its button.
    void SetUp() override {
        start("en", true);
        startOffline();
        tap("Canvas/Menu/Icons/Settings");
        run(0.6f);
        tap("Canvas/SettingsPopupBase/Base/Dialog/GuideButton");
        run(0.6f);
        pager = e.findComponent<TutorialPanel>();
        ASSERT_NE(pager, nullptr);
    }
    [[nodiscard]] std::vector<int> states() const {
        std::vector<int> s;
        // Reads the number last given to each picture, so a whole page turn can be compared at
        // once.
        for (const auto& o : pager->imageArray) s.push_back(o->getComponent<PictureAnimator>()->getInteger("state"));
        return s;
    }
    TutorialPanel* pager = nullptr;
};

TEST_F(Pager, PagesForwardAndBackAndStandsStillAtItsEnds) {
    EXPECT_EQ(GameManager::Instance->popupPanel.get(), e.findPath("Canvas/TutorialPanelPopupBase"))
        << "the settings closing behind it leave it the open popup";
    using S = std::vector<int>;
    EXPECT_EQ(pager->currentIndex, 0);
    // Going forward gives the new picture 2 and the old one 0; going back gives the new one 3 and
    // the old one 1. So back from the second page reads 3, 1, 0, 0, 0.
    EXPECT_EQ(states(), (S{2, 0, 0, 0, 0}));
    pager->preImage();
    EXPECT_EQ(pager->currentIndex, 0) << "nothing before the first";
    EXPECT_EQ(states(), (S{2, 0, 0, 0, 0}));

    tap("Canvas/TutorialPanelPopupBase/Base/Dialog/NextButton");
    EXPECT_EQ(states(), (S{0, 2, 0, 0, 0}));
    tap("Canvas/TutorialPanelPopupBase/Base/Dialog/BackButton");
    EXPECT_EQ(states(), (S{3, 1, 0, 0, 0}));
    // No frames run between these calls, so four turns in a row must still leave the states right,
    // including the 1 left over from going back.
    for (int i = 0; i < 4; ++i) pager->nextImage();
    EXPECT_EQ(pager->currentIndex, 4);
    pager->nextImage();
    EXPECT_EQ(pager->currentIndex, 4) << "nothing after the last";
    EXPECT_EQ(states(), (S{0, 0, 0, 0, 2}));
    // The buttons change and the old pictures are hidden only as the moves play out, so the checks
    // below need this time.
    run(0.5f);
    EXPECT_TRUE(active("Canvas/TutorialPanelPopupBase/Base/Dialog/PlayButton"));
    EXPECT_FALSE(active("Canvas/TutorialPanelPopupBase/Base/Dialog/NextButton"));
    int shown = 0;
    for (const auto& o : pager->imageArray) shown += o->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1) << "one picture on view once the moves end";
}

TEST_F(Pager, PlayStoresTheTutorialAndStartsAnOnlineGame) {
    // There are five pictures and the first is index 0, so four turns reach the last one, where
    // the play button appears.
    for (int i = 0; i < 4; ++i) pager->nextImage();
    run(0.5f);
    tap("Canvas/TutorialPanelPopupBase/Base/Dialog/PlayButton");
    // The pager stores the same mark as a finished tutorial, so the game starts directly and the
    // tutorial does not open first.
    EXPECT_EQ(engine::prefs().getInt("tutorial", 0), 1);
    EXPECT_EQ(GameManager::gameState, GameManager::GAME_LOADING);
}

} // namespace
