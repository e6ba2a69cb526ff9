// The joker stock: activation and spending by kind and kind of game, the infinite-joker
// clock, the use report and its refusal, and the video reward, against the real server.
#include "joker_screen.h"

#include <unistd.h>

namespace joker_test {
namespace {

// The tutorial is played as a single game too, so it differs from practice only by the tutorial
// flag that activate() passes on.
enum class Mode { Practice, Online, Tutorial };

// countChange is relative to the one joker each case starts with, and usedJokerCount is the stored
// preference after the use. reported tells whether a request to the server was started, and
// nextSteps how often the tutorial was moved on.
struct ActivationCase {
    const char* name;
    JokerTypes kind;
    Mode mode;
    bool infinite;
    // What follows one use of the kind.
    int countChange;
    int usedJokerCount;
    bool reported;
    bool achievement;
    int nextSteps;
};

class JokerStock : public JokerScreen {
protected:
    // Turns the mode into the two flags of the joker manager: practice is (false, true), online
    // (false, false) and tutorial (true, true).
    void activate(JokerTypes kind, Mode mode) {
        const bool tutorial = mode == Mode::Tutorial, single = mode != Mode::Online;
        switch (kind) {
            case JokerTypes::jokerLock: jokers->activateHoldComboBarJoker(tutorial, single); break;
            case JokerTypes::joker2x: jokers->activateDoubleWordScoreJoker(tutorial, single); break;
            case JokerTypes::jokerLetter: jokers->activateTileJoker(tutorial, single); break;
        }
    }
    [[nodiscard]] static int countOf(const Stock& s, JokerTypes kind) {
        return kind == JokerTypes::jokerLock ? s.lock : kind == JokerTypes::joker2x ? s.twice : s.letter;
    }
    [[nodiscard]] static bool flagOf(JokerTypes kind) {
        const auto* a = AchievementManager::instance.get();
        return kind == JokerTypes::jokerLock ? a->jokerComboUsed : kind == JokerTypes::joker2x ? a->joker2xUsed : a->jokerTileUsed;
    }
};

TEST_F(JokerStock, ActivationSpendsAndReportsOnlyInOnlineGames) {
    using K = JokerTypes;
    // Only online uses are counted and reported. An unlimited period spares the local stock but
    // not the report: the count stays at 1 while the use still goes to the server. A tutorial use
    // earns no achievement, and there the letter joker, unlike the other two, does not move the
    // tutorial on.
    const ActivationCase cases[] = {
        {"lock, practice", K::jokerLock, Mode::Practice, false, 0, 0, false, true, 0},
        {"2x, practice", K::joker2x, Mode::Practice, false, 0, 0, false, true, 0},
        {"letter, practice", K::jokerLetter, Mode::Practice, false, 0, 0, false, true, 0},
        {"lock, online", K::jokerLock, Mode::Online, false, -1, 1, true, true, 0},
        {"2x, online", K::joker2x, Mode::Online, false, -1, 1, true, true, 0},
        {"letter, online", K::jokerLetter, Mode::Online, false, -1, 1, true, true, 0},
        {"lock, online, unlimited", K::jokerLock, Mode::Online, true, 0, 1, true, true, 0},
        {"letter, online, unlimited", K::jokerLetter, Mode::Online, true, 0, 1, true, true, 0},
        {"lock, tutorial", K::jokerLock, Mode::Tutorial, false, 0, 0, false, false, 1},
        {"2x, tutorial", K::joker2x, Mode::Tutorial, false, 0, 0, false, false, 1},
        {"letter, tutorial", K::jokerLetter, Mode::Tutorial, false, 0, 0, false, false, 0},
    };
    // Carried through all cases and compared once at the end. The five reported uses take 2 lock,
    // 1 double-word and 2 letter jokers from the server's stock.
    Stock expectedOnServer = registered;
    for (const ActivationCase& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.mode == Mode::Online ? GameModes::MULTI : GameModes::SINGLE);
        jokers->initAll(1, 1, 1);
        // Zero ends an unlimited period that an earlier case may have left running.
        jokers->setInfiniteJoker(c.infinite ? 3600.f : 0.f);
        engine::prefs().setInt(kUsedJokerCount, 0);
        AchievementManager::instance->resetGameData();
        AchievementManager::instance->joker2xUsed = AchievementManager::instance->jokerComboUsed =
            AchievementManager::instance->jokerTileUsed = false;
        nextSteps = 0;

        activate(c.kind, c.mode);
        EXPECT_EQ(countOf(localStock(), c.kind), 1 + c.countChange);
        EXPECT_EQ(engine::prefs().getInt(kUsedJokerCount, 0), c.usedJokerCount);
        // Has to be looked at before settleReports(), which lets the request finish.
        EXPECT_EQ(jokers->isRoutineRunning("useJokerRequest"), c.reported);
        EXPECT_EQ(flagOf(c.kind), c.achievement);
        EXPECT_EQ(nextSteps, c.nextSteps);
        if (c.kind == K::jokerLetter) {
            EXPECT_EQ(tableWord(), "*") << "the joker tile joins the table";
        }
        settleReports();
        if (c.reported) {
            // The server keeps its own stock; it does not know the local unlimited period.
            if (c.kind == K::jokerLock) --expectedOnServer.lock;
            if (c.kind == K::joker2x) --expectedOnServer.twice;
            if (c.kind == K::jokerLetter) --expectedOnServer.letter;
        }
        EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU) << "a granted use leaves the game alone";
        close();
    }
    EXPECT_EQ(serverStock(), expectedOnServer);
}

// After 0.5 s and 0.6 s, 1.1 s of a 1 s period have passed; the remaining time must stop at 0 and
// not show -0.1. The loop then checks that a zero or negative length ends a period that is still
// running.
TEST_F(JokerStock, TheInfinitePeriodRunsOutOnItsClock) {
    jokers->setInfiniteJoker(1.f);
    EXPECT_TRUE(jokers->hasInfiniteJoker);
    EXPECT_TRUE(jokers->hasTileJokerCount()) << "with no jokers left";
    seconds(0.5f);
    EXPECT_NEAR(jokers->infiniteJokerRemainingTime, 0.5f, 1e-3);
    seconds(0.6f);
    EXPECT_FALSE(jokers->hasInfiniteJoker);
    EXPECT_EQ(jokers->infiniteJokerRemainingTime, 0);
    for (float t : {0.f, -5.f}) {
        jokers->setInfiniteJoker(60.f);
        jokers->setInfiniteJoker(t);
        EXPECT_FALSE(jokers->hasInfiniteJoker) << t;
        EXPECT_EQ(jokers->infiniteJokerRemainingTime, 0) << t;
    }
}

// Stands in for the game controller: notes the states the pieces below it ask for.
class StandInController : public engine::Behaviour<StandInController>, public GameRecord {
public:
    std::vector<GameStates> asked;
    bool operator==(const StandInController&) const = default;
    // Registers itself as the live game record, which is how the joker manager's request for a
    // state reaches this object.
    void awake() override { setLive(this, &object()); }

protected:
    // Only notes the state and changes nothing, so the test can tell a request to the controller
    // from a direct write to the game's state.
    void enterState(GameStates s) override { asked.push_back(s); }
    void showScoresOf(ScoreStates) override {}
};

TEST_F(JokerStock, ARefusedUseShowsItsMessageAndSendsThePlayerHome) {
    // The server holds no letter joker for this player beyond its stock: use them all up
    // there first, then once more here.
    ASSERT_EQ(registered, kStartingStock);
    open(GameModes::MULTI);
    auto* controller = engine::Object::create("GameManager")->addComponent<StandInController>();
    ASSERT_EQ(GameRecord::live(), controller);
    GameManager::gameState = GameManager::GAME;
    // One letter joker more than the server has, so that the last use is still possible here when
    // the server's stock is already at 0.
    jokers->initAll(0, 0, kStartingStock.letter + 1);
    for (int i = 0; i < kStartingStock.letter; ++i) {
        jokers->decreaseTileJokerCount(1);
        // Each report is settled before the next use, so a refusal can be tied to the exact use
        // that caused it.
        settleReports();
        ASSERT_TRUE(controller->asked.empty()) << "use " << i + 1 << " is in stock";
    }
    jokers->decreaseTileJokerCount(1);
    settleReports();
    // The joker manager asks the controller for the main menu; it writes no state itself.
    EXPECT_EQ(controller->asked, std::vector<GameRecord::GameStates>{GameRecord::MAIN_MENU});
    EXPECT_EQ(GameManager::gameState, GameManager::GAME);
    EXPECT_FALSE(GameManager::isInit);
    EXPECT_EQ(lastToast(), text("popup_message_joker_hack"));
    EXPECT_EQ(serverStock().letter, 0);
}

TEST_F(JokerStock, AVideoRewardTakesTheCountsTheServerAnswers) {
    // A video this player watched to its end, as the advertising network confirms it.
    const auto token = engine::auth().freshIdToken();
    ASSERT_TRUE(token);
    const std::string receipt = test_support::watchVideo(static_cast<std::uint16_t>(server->port()), *token);
    // Counts held here before do not add up with the reply.
    jokers->initAll(9, 9, 9);
    jokers->addPack(receipt);
    EXPECT_TRUE(jokers->isRoutineRunning("addPackRequest"));
    settleReports();
    const Stock rewarded{kStartingStock.lock + kVideoReward, kStartingStock.twice + kVideoReward,
                         kStartingStock.letter + kVideoReward};
    // Pins the numbers themselves. All three differ, so counts stored under the wrong kind would
    // be noticed.
    EXPECT_EQ(rewarded, (Stock{3, 2, 5}));
    EXPECT_EQ(localStock(), rewarded);
    EXPECT_EQ(serverStock(), rewarded);
}

TEST_F(JokerStock, AVideoRewardTheServerRefusesChangesNothingAndSaysSo) {
    // An unknown player: the server answers with an error code.
    LoginManager::userId = "jokerNobody" + std::to_string(::getpid());
    // Three different counts, so that both a change and a mix-up would show in the comparison
    // below.
    jokers->initAll(4, 5, 6);
    jokers->addPack();
    settleReports();
    EXPECT_EQ(localStock(), (Stock{4, 5, 6}));
    EXPECT_EQ(lastToast(), text("popup_message_video_joker_refused")) << "the refusal, never the success popup";
}

// The counts are taken together or not at all. In "one missing" the lock and double-word counts
// are good, yet both stay at 1, so a bad reply cannot leave a half-updated stock.
TEST(JokerStockReplies, CountsAreTakenOnlyWhenAllThreeAreWholeNumbers) {
    struct Case {
        const char* name;
        json userInfo;
        bool taken;
    };
    const Case cases[] = {
        {"decimal text", {{"jokerLock", "3"}, {"joker2x", "2"}, {"jokerLetter", "5"}}, true},
        {"numbers", {{"jokerLock", 3}, {"joker2x", 2}, {"jokerLetter", 5}}, true},
        {"one missing", {{"jokerLock", "3"}, {"joker2x", "2"}}, false},
        {"not a number", {{"jokerLock", "3"}, {"joker2x", "two"}, {"jokerLetter", "5"}}, false},
        {"not an object", json::array({3, 2, 5}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager for each case, built without a scene, as takeCounts() is checked on its
        // fields alone.
        JokerManager j;
        j.initAll(1, 1, 1);
        EXPECT_EQ(j.takeCounts(c.userInfo), c.taken);
        EXPECT_EQ(j.holdComboBarJokerdCount, c.taken ? 3 : 1);
        EXPECT_EQ(j.doubleWordJokerCount, c.taken ? 2 : 1);
        EXPECT_EQ(j.tileJokerCount, c.taken ? 5 : 1);
    }
    // The id is the given text followed directly by the number in decimal, with nothing between
    // them.
    EXPECT_EQ(JokerManager::transactionId("abc", 1767225600), "abc1767225600");
}

} // namespace
} // namespace joker_test
