// The joker controls on the real game screen, pressed through the pointer: each joker
// once per game with its look, the hold's timer, the doubling of one word, the joker
// tile read and scored, the table's limit, and everything given back for the next game.
#include "joker_screen.h"

namespace joker_test {
namespace {

using JokerControls = JokerScreen;
using engine::Color;

const Color kFelt = Color::hex(0x1d6b52);
const Color kFeltDoubled = Color::hex(0x6e4712);

Color felt(const JokerScreen& t) { return t.path("Game2/World/TableBg")->getComponent<engine::Image>()->color; }

// The jokers are not reset between passes of the loop, so all three are in force together
// afterwards, and the felt, the hold's mark and the joker tile can be checked at once.
TEST_F(JokerControls, EachJokerWorksOncePerGameAndShowsItsState) {
    open(GameModes::SINGLE);
    struct Case {
        const char* control;
        std::string ready, active;
        // A plain function pointer, so the lambdas in the table can't capture and are given the
        // manager instead.
        bool (*inForce)(const JokerManager&);
    };
    const Case cases[] = {
        {"J2x", theme::kJoker2xReady, theme::kJoker2xActive, [](const JokerManager& j) { return j.isDoubleWordScoreJokerActive; }},
        {"JLock", theme::kJokerLockReady, theme::kJokerLockActive, [](const JokerManager& j) { return j.isHoldComboBarJokerActive; }},
        {"JTile", theme::kJokerTileReady, theme::kJokerTileActive, [](const JokerManager& j) { return j.isTileJokerActive; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(sprite(c.control), c.ready);
        EXPECT_TRUE(button(c.control)->interactable);
        tapJoker(c.control);
        EXPECT_TRUE(c.inForce(*jokers));
        EXPECT_EQ(sprite(c.control), c.active);
        EXPECT_FALSE(button(c.control)->interactable) << "once per game";
        // The flag alone wouldn't show a second use; the single tile checked after the loop does
        // that for the joker tile.
        tapJoker(c.control);
        EXPECT_EQ(sprite(c.control), c.active) << "a second press does nothing";
    }
    EXPECT_EQ(tableTiles().size(), 1u) << "one joker tile";
    EXPECT_EQ(felt(*this), kFeltDoubled) << "the felt while the doubling is in force";
    EXPECT_TRUE(path("Game1/JLock/Active")->activeSelf());
    EXPECT_EQ(tableWord(), "*");
    // Practice jokers are free.
    EXPECT_EQ(localStock(), Stock{});
    EXPECT_EQ(engine::prefs().getInt(kUsedJokerCount, 0), 0);
    EXPECT_FALSE(jokers->isRoutineRunning("useJokerRequest"));

    close();
    EXPECT_FALSE(jokers->isDoubleWordScoreJokerActive || jokers->isHoldComboBarJokerActive || jokers->isTileJokerActive);
    open(GameModes::SINGLE);
    for (const Case& c : cases) {
        EXPECT_EQ(sprite(c.control), c.ready) << c.control << " in the next game";
        EXPECT_TRUE(button(c.control)->interactable) << c.control << " in the next game";
    }
    EXPECT_EQ(felt(*this), kFelt);
}

TEST_F(JokerControls, TheHoldKeepsTheBarForTenSecondsOnItsRadialTimer) {
    open(GameModes::SINGLE);
    tapJoker("JLock");
    // Half full by hand, so that both draining and refilling would show while the hold lasts.
    check->bar.fill = 0.5f;
    auto* timer = path("Game1/JLock")->getComponent<engine::Image>();
    EXPECT_NEAR(timer->fillAmount, 1, 0.01f);
    // Half of the ten seconds have passed, so the radial timer stands at 5 / 10 = 0.5.
    seconds(5);
    EXPECT_NEAR(timer->fillAmount, 0.5f, 0.02f);
    EXPECT_NEAR(check->bar.fill, 0.5f, 1e-6) << "the bar holds";
    EXPECT_EQ(check->comboImage->color, theme::kCool) << "in the joker's colour";
    // 5 + 4.9 = 9.9 s is just inside the hold, and the 0.2 s that follow take it to 10.1 s, just
    // past it.
    seconds(4.9f);
    EXPECT_TRUE(jokers->isHoldComboBarJokerActive);
    seconds(0.2f);
    EXPECT_FALSE(jokers->isHoldComboBarJokerActive);
    EXPECT_EQ(jokers->holdComboBarRemainingTime, 0);
    // The fill returns to 1 once the hold is over; it isn't left at the 0 it ran down to.
    EXPECT_EQ(timer->fillAmount, 1);
    EXPECT_EQ(sprite("JLock"), theme::kJokerLockUsed);
    EXPECT_FALSE(path("Game1/JLock/Active")->activeSelf());
    seconds(2);
    EXPECT_LT(check->bar.fill, 0.5f) << "the bar drains again";
}

TEST_F(JokerControls, TheDoublingCountsForTheNextAcceptedWordOnly) {
    open(GameModes::SINGLE);
    tapJoker("J2x");
    lay("BŞ");
    submit();
    frames(30);
    EXPECT_TRUE(jokers->isDoubleWordScoreJokerActive) << "a rejected word leaves it in force";
    // Rejected tiles stay on the table, so the bin clears them before KALEM is laid; otherwise
    // they would be part of the next word.
    tap(path("Game2/World/Bin"));
    frames(30);

    lay("KALEM");
    submit();
    // 2 x 11.4 is 22.8, and the score shows 22: the fraction is dropped, not rounded.
    EXPECT_EQ(session.score, 22) << "11.4 doubled";
    EXPECT_FALSE(jokers->isDoubleWordScoreJokerActive);
    frames(40);
    EXPECT_EQ(sprite("J2x"), theme::kJoker2xUsed);
    EXPECT_EQ(felt(*this), kFelt);

    // A second word tells a spent doubling from one still in force: DA brings the total to 26,
    // where a doubled DA would bring it to 30.
    lay("DA");
    submit();
    // D 3 + A 1, two letters without a length bonus, at level 1.
    EXPECT_EQ(session.score, 22 + 4);
}

TEST_F(JokerControls, TheJokerTileReadsAsTheLatestLetterThatMakesAWordAndIsWorthNothing) {
    open(GameModes::SINGLE);
    // The order of the steps sets the joker's place: V, then the joker, then DA gives "V*DA",
    // where the star stands for the joker tile.
    lay("V");
    tapJoker("JTile");
    // Lets the joker tile finish its glide to the table before more letters are laid behind it.
    frames(30);
    lay("DA");
    ASSERT_EQ(tableWord(), "V*DA");
    submit();
    // Must be an assertion that stops the test, as back() on an empty list is undefined.
    ASSERT_FALSE(session.writtenWords.words.empty());
    const WordInfo& w = session.writtenWords.words.back();
    EXPECT_TRUE(w.accepted);
    // VEDA would fit the pattern too; of the letters that make a word, the one latest in the
    // alphabet is taken.
    EXPECT_EQ(w.kelime, "VİDA") << "İ comes after E in the alphabet";
    EXPECT_EQ(w.raw_pts, 11) << "V 7, D 3, A 1, the joker 0";
    // 11 x 1.3 = 14.3. The joker adds no points and doesn't lengthen the word for the bonus
    // either; the score then drops the fraction and shows 14.
    EXPECT_NEAR(w.pts, 14.3f, 1e-4) << "three letters count for the length";
    EXPECT_EQ(session.score, 14);
    EXPECT_FALSE(jokers->isTileJokerActive);
    frames(40);
    EXPECT_EQ(sprite("JTile"), theme::kJokerTileUsed);
}

TEST_F(JokerControls, AFullTableRefusesTheJokerTileAndSpendsNothing) {
    // One joker of each kind in stock and an online game, so a wrongly spent tile would show in
    // the count.
    jokers->initAll(1, 1, 1);
    open(GameModes::MULTI);
    // The counter alone is set to the limit while the table holds no tiles, so the refusal depends
    // on tileCount and not on the tiles present.
    table->tileCount = Draggable2d::kTableLimit;
    tapJoker("JTile");
    EXPECT_EQ(lastToast(), text("popup_message_tile_limit"));
    EXPECT_FALSE(jokers->isTileJokerActive);
    EXPECT_EQ(jokers->tileJokerCount, 1);
    EXPECT_EQ(table->tileCount, Draggable2d::kTableLimit);
    EXPECT_TRUE(button("JTile")->interactable) << "the control stays available";
    EXPECT_FALSE(jokers->isRoutineRunning("useJokerRequest"));
}

// tileCount is kept apart from the tiles themselves, so each way of throwing the joker away must
// lower it exactly once. From KA and the joker it goes from 3 to 2; giving the place back twice
// would leave 1 with two tiles still lying there.
TEST_F(JokerControls, AJokerTileThrownAwayGivesItsPlaceBackOnce) {
    struct Case {
        const char* name;
        // True takes the tile after 2 frames, still on its way up, instead of after 30, when it
        // has settled.
        bool whileGliding;
        // Takes the joker tile from the table and throws it away.
        void (*away)(JokerControls&, Object* tile);
    };
    const auto toBin = [](JokerControls& t, Object* tile) { t.dragTo(tile, t.binPoint()); };
    const Case cases[] = {
        {"dropped on the bin", false, toBin},
        {"over the queue, then the bin", false,
         [](JokerControls& t, Object* tile) {
             const Vec2 from = JokerScreen::centre(*tile);
             const Vec2 queue = JokerScreen::centre(*t.path("Game2/World/QueueBand"));
             t.e.pointerDown(from);
             t.frames(1);
             // One frame per point makes the engine handle the tile over the queue before it
             // reaches the bin; a single jump would skip that stage.
             for (const Vec2 p : {from + (queue - from) * 0.5f, queue, t.binPoint()}) {
                 t.e.pointerMove(p);
                 t.frames(1);
             }
             t.e.pointerUp(t.binPoint());
             t.frames(20);
         }},
        {"the table cleared with the bin", false, [](JokerControls& t, Object*) { t.tap(t.path("Game2/World/Bin")); }},
        {"taken on its way up and dropped on the bin", true, toBin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(GameModes::SINGLE);
        lay("KA");
        tapJoker("JTile");
        frames(c.whileGliding ? 2 : 30);
        if (!c.whileGliding) {
            ASSERT_EQ(tableWord(), "KA*");
        }
        // Holds in the gliding case too: the place is taken when the joker is pressed, not when
        // the tile arrives.
        ASSERT_EQ(table->tileCount, 3);
        // The joker was laid last, so it is the last entry of the table.
        c.away(*this, tableTiles().back());
        frames(30);
        const int left = static_cast<int>(tableTiles().size());
        EXPECT_EQ(table->tileCount, left) << "the count follows the table";
        // The std::string makes this a comparison of the text; two char pointers would be compared
        // by address.
        EXPECT_EQ(left, c.name == std::string("the table cleared with the bin") ? 0 : 2);
        EXPECT_FALSE(jokers->isTileJokerActive);
        close();
    }
}

TEST_F(JokerControls, AnOnlineGameOffersOnlyTheJokersInStockAndShowsTheirCounts) {
    // The order of the arguments is hold, doubling, tile, as the counts 2, 0 and 5 below show.
    jokers->initAll(2, 0, 5);
    open(GameModes::MULTI);
    EXPECT_FALSE(button("J2x")->interactable);
    EXPECT_EQ(sprite("J2x"), theme::kJoker2xUsed);
    EXPECT_TRUE(button("JLock")->interactable);
    EXPECT_TRUE(button("JTile")->interactable);
    // Returns "hidden" for a badge that is switched off, so that a missing count can't be mistaken
    // for a count of 0.
    const auto count = [&](const std::string& control) {
        Object* badge = path("Game1/" + control + "/Count");
        return badge->activeSelf() ? badge->find("Text")->getComponent<engine::Label>()->text : std::string("hidden");
    };
    EXPECT_EQ(count("JLock"), "2");
    EXPECT_EQ(count("J2x"), "0");
    EXPECT_EQ(count("JTile"), "5");

    tapJoker("JLock");
    EXPECT_EQ(count("JLock"), "1") << "one spent";
    // The count and the stored number of used jokers change with the press itself; the server's
    // stock is read after the reports have settled.
    EXPECT_EQ(engine::prefs().getInt(kUsedJokerCount, 0), 1);
    settleReports();
    // Measured from the registered stock, since the 2 set by hand above is the game's local figure
    // and not the server's.
    EXPECT_EQ(serverStock().lock, registered.lock - 1) << "the use reached the server";

    close();
    // Set between two games, so the next opening has to take it into account: the doubling has a
    // stock of 0 and is available all the same.
    jokers->setInfiniteJoker(600);
    open(GameModes::MULTI);
    EXPECT_TRUE(button("J2x")->interactable) << "unlimited jokers, none in stock";
    EXPECT_EQ(count("J2x"), "\u221E");
    close();
    open(GameModes::SINGLE);
    EXPECT_EQ(count("JLock"), "hidden") << "practice jokers have no count";
}

TEST_F(JokerControls, TheFirstPressOfEachJokerSaysWhatItDoes) {
    open(GameModes::SINGLE);
    const std::pair<const char*, const char*> firsts[] = {{"J2x", "game_joker_2x_first_use"},
                                                          {"JLock", "game_joker_lock_first_use"},
                                                          {"JTile", "game_joker_tile_first_use"}};
    // At the bottom of the screen, away from the queue and the clock, one at a time.
    engine::Object* hint = path("Game1/JokerHint");
    ASSERT_NE(hint, nullptr);
    // The other branch makes the result a std::string, so the empty text is compared by content.
    const auto shown = [&] { return hint->activeSelf() ? hint->find("Text")->getComponent<engine::Label>()->text : ""; };
    // The presses follow one another without a wait, so a new hint must replace the one still
    // showing.
    for (const auto& [control, key] : firsts) {
        tapJoker(control);
        EXPECT_EQ(shown(), text(key)) << control;
        EXPECT_EQ(lastToast(), "") << "no toast over the queue";
    }
    seconds(4);
    EXPECT_EQ(shown(), "") << "it goes after a few seconds";
    close();
    open(GameModes::SINGLE);
    // All three are pressed again in a new game, and the hint stays empty: the first uses are
    // remembered beyond the game in which they happened.
    for (const auto& [control, key] : firsts) tapJoker(control);
    EXPECT_EQ(shown(), "") << "once in a player's life";
}

} // namespace
} // namespace joker_test
