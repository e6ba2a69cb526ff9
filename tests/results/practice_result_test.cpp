// The final score, the rank operations, the word table and the practice game from its
// start to its result, on the shell's test scene with the real game controller.
#include "screens/shell_fixture.h"

#include "achievements/achievement_manager.h"
#include "results/generate_word_table.h"
#include "results/single_player_show_score_scene.h"
#include "words/word_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shelltest::Shell;

// Sets the fields that scoring and the word table are tested on. The combo comes before the
// points, so word("KALEM", true, 2, 22.8f) is an accepted word at combo 2 worth 22.8 points.
WordInfo word(const std::string& kelime, bool accepted, int combo, float pts) {
    WordInfo w;
    w.kelime = kelime;
    w.accepted = accepted;
    w.combo_val = combo;
    w.pts = pts;
    return w;
}

// Sets up a new shell with its game controller and an achievement manager, whose gameCount and
// gameScore show whether a finished game was credited.
class Results : public ::testing::Test {
protected:
    void SetUp() override {
        shelltest::initPlatform("en");
        shell_ = std::make_unique<Shell>();
        // The pointer is static and may still refer to the manager of an earlier test, so it is
        // cleared before a new one is created.
        AchievementManager::instance = nullptr;
        shell_->e.beginBatch();
        ach_ = engine::Object::create("AchievementManager")->addComponent<AchievementManager>();
        shell_->e.endBatch();
        shell_->frames(2);
    }

    std::unique_ptr<Shell> shell_;
    AchievementManager* ach_ = nullptr;
};

struct FinalCase {
    const char* name;
    std::vector<WordInfo> words;
    // Expected return value of calcFinalScore(). When false, the game is void and the expected
    // score is 0.
    bool valid;
    int score;
};

// Points are truncated word by word: 12.7 and 3.6 give 12 + 3 = 15, not the 16 of their sum. The
// combo may rise by at most three from one word to the next, counting from 1 before the first
// word, so an opening 4 passes and an opening 5 does not. Rejected words add no points but take
// part in this comparison, and a drop of any size is allowed.
TEST_F(Results, FinalScoreSumsAcceptedWordsAndVoidsComboJumps) {
    const std::vector<FinalCase> cases = {
        {"no words", {}, true, 0},
        {"each word truncated by itself", {word("KALEM", true, 1, 12.7f), word("ÖZ", true, 1, 3.6f)}, true, 15},
        {"rejected words add nothing", {word("AB", false, 1, 40), word("ZIP", true, 2, 36.4f)}, true, 36},
        {"a jump of three is allowed", {word("AA", true, 1, 1), word("BB", true, 2, 2), word("CC", true, 5, 5)}, true, 8},
        {"the first word may carry four", {word("AA", true, 4, 4)}, true, 4},
        {"the first word may not carry five", {word("AA", true, 5, 5)}, false, 0},
        {"a jump of four voids the game", {word("AA", true, 1, 1), word("BB", true, 5, 5)}, false, 0},
        {"rejected words still move the combo", {word("AA", false, 1, 1), word("BB", false, 5, 5)}, false, 0},
        {"a drop is fine", {word("AA", true, 4, 4), word("BB", true, 1, 1), word("CC", true, 4, 4)}, true, 9},
    };
    for (const auto& c : cases) {
        auto* gm = shell_->gm;
        // A void game sets both flags, so they are cleared here or the next valid case would see
        // them still set.
        gm->isPaused = false;
        GameManager::isBackClicked = false;
        // A leftover score that the call has to replace: the expected results would be off by 77
        // if it were added to, and a void game must bring it to 0.
        GameManager::Instance->session.score = 77;
        GameManager::Instance->session.writtenWords.words = c.words;
        EXPECT_EQ(gm->calcFinalScore(), c.valid) << c.name;
        EXPECT_EQ(GameManager::Instance->session.score, c.score) << c.name;
        EXPECT_EQ(gm->isPaused, !c.valid) << c.name;
        EXPECT_EQ(GameManager::isBackClicked, !c.valid) << c.name;
        // Checked for void games only, since lastToast() may still hold the message of an earlier
        // case.
        if (!c.valid) {
            EXPECT_EQ(shell_->lastToast(), LocalizationManager::localized("popup_message_score_cheat")) << c.name;
        }
    }
}

// Positions follow the order of the rows given and nothing is sorted, so callers pass them best
// first. Names may repeat, which the rank test uses.
nlohmann::json scoreList(const std::vector<std::pair<std::string, int>>& rows) {
    nlohmann::json list = nlohmann::json::array();
    int pos = 1;
    for (const auto& [name, score] : rows)
        list.push_back({{"pos", std::to_string(pos++)}, {"userName", name}, {"score", std::to_string(score)}});
    return {{"scores", list}};
}

TEST_F(Results, RanksFromAScoreList) {
    auto* gm = shell_->gm;
    // topScoreRank() takes rank and score from the two string fields of the list itself, so it
    // works although there are no entries.
    GameManager::scoresArray = {{"rank", "12"}, {"rankScore", "340"}, {"scores", nlohmann::json::array()}};
    gm->topScoreRank();
    EXPECT_EQ(GameManager::rank, 12);
    EXPECT_EQ(GameManager::scoreTableScore, 340);

    LoginManager::userNameText = "ada";
    // realRank() searches the entries by the player's name. "ada" stands at positions 2 and 3, and
    // the first match gives rank 2.
    GameManager::scoresArray = scoreList({{"bob", 90}, {"ada", 80}, {"ada", 70}});
    gm->realRank();
    EXPECT_EQ(GameManager::rank, 2) << "the first entry of the player's name counts";
    // A value that neither the list nor the previous step would give, so finding 5 afterwards
    // shows that the rank was left alone.
    GameManager::rank = 5;
    LoginManager::userNameText = "eve";
    gm->realRank();
    EXPECT_EQ(GameManager::rank, 5) << "an absent player keeps the rank";
}

// Only strictly higher scores count. With 100, 80 and 50 in the list, a score of 80 has one above
// it and gets rank 2, while 10 has three above it and gets rank 4. An empty list gives 0, meaning
// no rank, and not 1.
TEST_F(Results, EstimatedRankIsOneMoreThanTheScoresAbove) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> rows;
        int score;
        int rank;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, 50, 0},
        {"best of all", {{"a", 100}, {"b", 80}}, 120, 1},
        {"ties stand with the tied", {{"a", 100}, {"b", 80}, {"c", 50}}, 80, 2},
        {"below everyone", {{"a", 100}, {"b", 80}, {"c", 50}}, 10, 4},
    };
    for (const auto& c : cases) {
        // estimatedRank() sets the flag and does not have to clear it, so it is reset to make each
        // case prove it anew.
        GameManager::isEstimadedRank = false;
        GameManager::scoresArray = scoreList(c.rows);
        GameManager::Instance->session.score = c.score;
        shell_->gm->estimatedRank();
        EXPECT_TRUE(GameManager::isEstimadedRank) << c.name;
        EXPECT_EQ(GameManager::scoreTableScore, c.score) << c.name;
        EXPECT_EQ(GameManager::rank, c.rank) << c.name;
    }
    // The last case left the rank at 4, so the 0 expected below has to come from this call.
    GameManager::scoresArray = nullptr;
    shell_->gm->estimatedRank();
    EXPECT_EQ(GameManager::rank, 0) << "no list at all";
}

// A word table on a scroll view with two row templates.
struct Table {
    GenerateWordTable* gt = nullptr;
    engine::Object* content = nullptr;

    // Content sits in a viewport inside the frame, while the two row templates hang beside the
    // frame. The children of Content are therefore generated rows only, which rows() relies on.
    explicit Table(engine::Object* parent) {
        auto* frame = engine::Object::create("WordTable", parent);
        frame->setRect({700, 500});
        auto* sv = frame->addComponent<engine::ScrollView>();
        auto* vp = engine::Object::create("Viewport", frame);
        vp->setRect({700, 500});
        content = engine::Object::create("Content", vp);
        content->setRect({0, 0}, {0.5f, 1}, {0.5f, 1});
        content->setAnchors({0, 1}, {1, 1});
        sv->viewport = vp;
        sv->content = content;
        gt = content->addComponent<GenerateWordTable>();
        gt->oddRow = row(parent, "OddRow");
        gt->evenRow = row(parent, "EvenRow");
        gt->scrollView = sv;
        // The gap between rows. No row height is set here; the 61 expected by the tests is the
        // height of the templates made by row().
        gt->spaceSize = 10;
    }
    // The children's names are the keys that text() looks up. The template is inactive, so a
    // generated row has to be switched on to be seen.
    static engine::Object* row(engine::Object* parent, const std::string& name) {
        auto* r = engine::Object::create(name, parent);
        r->setRect({600, 61});
        for (const char* child : {"word", "score"}) engine::Object::create(child, r)->addComponent<engine::Label>();
        r->setActive(false);
        return r;
    }
    // Returns the live rows from top to bottom; destroyed ones may still be among the children
    // after a rebuild.
    [[nodiscard]] std::vector<engine::Object*> rows() const {
        std::vector<engine::Object*> out;
        for (auto& c : content->children())
            if (!c->isDestroyed()) out.push_back(c.get());
        return out;
    }
};

std::string text(engine::Object* row, const char* child) { return row->find(child)->getComponent<engine::Label>()->text; }

// The table keeps the order of the log and does not sort by points. Odd and even follow the drawn
// rows, not the log index: KALEM is third in the log, but XQ before it is rejected, so it becomes
// the second row and uses EvenRow.
TEST_F(Results, WordTableListsAcceptedWordsInLogOrderAlternatingRows) {
    Table t(shell_->canvas);
    GameManager::Instance->session.writtenWords.words = {word("JANDARMA", true, 2, 44.9f), word("XQ", false, 2, 30),
                                       word("KALEM", true, 1, 12.9f), word("ÖZ", true, 1, 11)};
    t.gt->createAllRows();
    auto rows = t.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->name(), "OddRow");
    EXPECT_EQ(rows[1]->name(), "EvenRow");
    EXPECT_EQ(rows[2]->name(), "OddRow");
    EXPECT_EQ(text(rows[0], "word"), "JANDARMA");
    EXPECT_EQ(text(rows[0], "score"), "44");
    EXPECT_EQ(text(rows[1], "word"), "KALEM");
    EXPECT_EQ(text(rows[1], "score"), "12") << "points are truncated";
    EXPECT_EQ(text(rows[2], "word"), "ÖZ");
    EXPECT_TRUE(rows[0]->activeSelf());
    EXPECT_GT(rows[0]->position().y, rows[1]->position().y) << "rows run downwards";
    // Each row takes its height plus a gap, with one more gap at the end: 71 * 3 + 10 = 223. With
    // no rows only that last gap of 10 remains.
    EXPECT_FLOAT_EQ(t.content->sizeDelta().y, (61 + 10) * 3 + 10);
    EXPECT_FLOAT_EQ(t.content->sizeDelta().x, 0);

    // A rebuild replaces the rows; a game without accepted words leaves only the gap.
    GameManager::Instance->session.writtenWords.words = {word("XQ", false, 1, 3)};
    t.gt->createAllRows();
    shell_->frames(1);
    EXPECT_TRUE(t.rows().empty());
    EXPECT_FLOAT_EQ(t.content->sizeDelta().y, 10);
}

// Steps through the 150 s of a game. After 20 + 115 = 135 s about 15 remain, outside the last ten;
// 8 s later about 7 remain and isLastSeconds is set; another 10 s pass the end, and the controller
// moves on to the result by itself.
TEST_F(Results, APracticeGameRunsToItsResultWithTheWordsBestFirst) {
    auto* gm = shell_->gm;
    // A single entry leaves the controller no choice of letters, so the queue string can be
    // compared exactly.
    gm->queueStringArray = {"KALEMABC"};
    auto* result = shell_->panels->singlePlayerShowScore.get();
    auto* scoreObj = engine::Object::create("Score", result);
    auto* scene = result->addComponent<SinglePlayerShowScoreScene>();
    scene->score = scoreObj->addComponent<engine::Label>();
    Table t(result);
    // The score label and word table are wired up before the game starts, because the result
    // screen fills them as soon as the time runs out.
    scene->wordTablePanel = t.content;

    GameManager::gameState = GameManager::GAME_LOADING_SINGLE;
    GameManager::isInit = true;
    shell_->frames(2);
    EXPECT_EQ(GameManager::gameState, GameManager::GAME_SINGLE);
    EXPECT_EQ(GameManager::Instance->session.queueString, "KALEMABC");
    EXPECT_EQ(GameManager::Instance->session.timeLeft, 150);

    // The words the checker would have logged during the game.
    shell_->seconds(20);
    // Only accepted words score: 11 + 22 = 33, with 22.8 truncated and the 30 of XQ left out. The
    // combo rises by one at most, so the game stays valid.
    GameManager::Instance->session.writtenWords.words = {word("ÖZ", true, 1, 11), word("XQ", false, 1, 30), word("KALEM", true, 2, 22.8f)};
    shell_->seconds(115);
    EXPECT_FALSE(GameManager::Instance->session.isLastSeconds);
    shell_->seconds(8);
    EXPECT_TRUE(GameManager::Instance->session.isLastSeconds) << "the last ten seconds";
    shell_->seconds(10);

    EXPECT_EQ(GameManager::gameState, GameManager::SHOW_SINGLE_SCORE);
    EXPECT_EQ(ach_->gameCount, 1);
    EXPECT_EQ(ach_->gameScore, 33);
    // The session's log itself has been reordered by points, rejected words included: 30, 22.8,
    // 11. The table follows the log, which is why KALEM, the best accepted word, is its first row.
    const auto& log = GameManager::Instance->session.writtenWords.words;
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kelime, "XQ");
    EXPECT_EQ(log[1].kelime, "KALEM");
    EXPECT_EQ(log[2].kelime, "ÖZ");
    EXPECT_EQ(scene->score->text, "33") << "the result shows the score before it is reset";
    EXPECT_EQ(GameManager::Instance->session.score, 0) << "the next frame resets the score";
    EXPECT_FALSE(GameManager::isScoreRefreshed) << "the result screen took the new words";
    ASSERT_EQ(t.rows().size(), 2u);
    EXPECT_EQ(text(t.rows()[0], "word"), "KALEM");

    // The next practice game starts from the result screen.
    GameManager::gameState = GameManager::GAME_LOADING_SINGLE;
    GameManager::isInit = true;
    shell_->frames(2);
    EXPECT_EQ(GameManager::gameState, GameManager::GAME_SINGLE);
    EXPECT_EQ(shell_->mtm->currentMenu, GameManager::GAME_SINGLE);
}

// The combo goes from 1 to 6, a rise of five, which voids the game. Running 152 s passes the 150 s
// limit, and the controller then goes to the main menu instead of the result.
TEST_F(Results, AVoidGameReturnsToTheMenuWithoutAResult) {
    shell_->gm->queueStringArray = {"ABC"};
    GameManager::gameState = GameManager::GAME_LOADING_SINGLE;
    GameManager::isInit = true;
    shell_->frames(2);
    GameManager::Instance->session.writtenWords.words = {word("AA", true, 1, 1), word("BB", true, 6, 50)};
    shell_->seconds(152);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_EQ(ach_->gameCount, 0) << "no achievements credit for a void game";
    EXPECT_EQ(GameManager::Instance->session.score, 0);
}

}  // namespace
