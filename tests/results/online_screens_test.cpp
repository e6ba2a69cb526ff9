// The screens around an online game, on small scenes built in code: the score table and
// its pinned row, the leaderboard's period buttons, the score-sending caption, the
// result's countdown and the waiting room's countdown.
#include "screens/shell_fixture.h"

#include "results/all_scores.h"
#include "results/generate_table.h"
#include "results/score_scene.h"
#include "results/send_score_scene.h"
#include "results/wait_for_game.h"

#include "requests/test_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using nlohmann::json;
using shelltest::Shell;

// Makes a named child of parent and gives it a Label. The name matters: Table::field() finds the
// texts of a row by it, so a renamed child breaks every lookup below.
engine::Label* text(engine::Object* parent, const std::string& name) {
    auto* o = engine::Object::create(name, parent);
    o->setRect({200, 40});
    return o->addComponent<engine::Label>();
}

// A row template as the scenes make it: the three texts and a TableRow.
engine::Object* rowTemplate(engine::Object* parent, const std::string& name) {
    // The template's name serves as its identity. The tests expect a generated row to carry the
    // name of its template, and recognise the player's row by the name "Yours".
    auto* row = engine::Object::create(name, parent);
    row->setRect({560, 58});
    for (const char* child : {"rank", "name", "score"}) text(row, child);
    row->addComponent<TableRow>();
    // Starts switched off. The pinned row is built by this function too, so finding it active
    // later means that createAllRows() turned it on.
    row->setActive(false);
    return row;
}

// Builds the nesting Frame > Viewport > Content, with GenerateTable on Content. The templates hang
// under a sibling of the frame, so the children of Content are generated rows and nothing else.
struct Table {
    engine::Object* viewport = nullptr;
    engine::Object* pinned = nullptr;
    GenerateTable* gt = nullptr;

    explicit Table(engine::Object* parent) {
        auto* frame = engine::Object::create("Frame", parent);
        frame->setRect({600, 600});
        auto* sv = frame->addComponent<engine::ScrollView>();
        viewport = engine::Object::create("Viewport", frame);
        viewport->setRect({0, 0});
        // Anchored to the corners of the frame. The test reads offsetMin().y of this object to see
        // whether the list made room for the pinned row.
        viewport->setAnchors({0, 0}, {1, 1});
        auto* content = engine::Object::create("Content", viewport);
        content->setRect({0, 0}, {0.5f, 1}, {0.5f, 1});
        content->setAnchors({0, 1}, {1, 1});
        sv->viewport = viewport;
        sv->content = content;
        auto* templates = engine::Object::create("Templates", parent);
        gt = content->addComponent<GenerateTable>();
        gt->oddRow = rowTemplate(templates, "Odd");
        gt->evenRow = rowTemplate(templates, "Even");
        gt->yourRow = rowTemplate(templates, "Yours");
        // A child of the frame and not of Content, so rows() does not count it and it goes away
        // together with the frame.
        pinned = rowTemplate(frame, "YourRowBottom");
        gt->yourRowBottom = pinned;
        gt->viewport = viewport;
        gt->scrollView = sv;
        // Same as the height given to the templates in rowTemplate(); change the two together.
        gt->rowSize = 58;
        gt->spaceSize = 8;
    }

    // Lists the live children of Content in order, so index 0 is the row of rank 1. Destroyed
    // children are skipped because they can still be listed as children after a rebuild.
    [[nodiscard]] std::vector<engine::Object*> rows() const {
        std::vector<engine::Object*> out;
        for (auto& c : gt->object().children())
            if (!c->isDestroyed()) out.push_back(c.get());
        return out;
    }
    // Dereferences the child and its Label unchecked, so it may only be given rows that have a
    // child of that name.
    [[nodiscard]] static std::string field(engine::Object* row, const char* child) {
        return row->find(child)->getComponent<engine::Label>()->text;
    }
    // Counts by template name: a row made from yourRow is called "Yours", the others "Odd" or
    // "Even".
    [[nodiscard]] int yourRows() const {
        int n = 0;
        for (auto* r : rows()) n += r->name() == "Yours" ? 1 : 0;
        return n;
    }
};

// Entries run from 1 to n with scores falling from 4999, and every value is a string. Entry 73,
// for example, is pos "73", "bot-73" with 5000 - 73 = "4927". With n = 0 the "scores" array is
// present but empty.
json scoreList(int n) {
    json scores = json::array();
    for (int i = 1; i <= n; ++i)
        scores.push_back({{"pos", std::to_string(i)}, {"userName", "bot-" + std::to_string(i)}, {"score", std::to_string(5000 - i)}});
    return {{"scores", scores}};
}

// Gives each test a new shell and an empty 1600 x 900 screen object. The GameManager values used
// below are static and are not reset here, so a test has to set those it depends on.
class OnlineScreens : public ::testing::Test {
protected:
    void SetUp() override {
        shelltest::initPlatform("en");
        shell_ = std::make_unique<Shell>();
        shell_->e.beginBatch();
        root_ = engine::Object::create("Screen", shell_->canvas);
        root_->setRect({1600, 900});
        shell_->e.endBatch();
        // A static hook supplying the player's own name. It differs from the "bot-" names, so a
        // pinned row shows whether its name came from here or from the list.
        GenerateTable::playerName = [] { return std::string("Ayşe"); };
    }
    // The hook is static and would otherwise outlive this fixture.
    void TearDown() override { GenerateTable::playerName = nullptr; }

    std::unique_ptr<Shell> shell_;
    // Owned by the object tree under the shell's canvas, so it must not be used once shell_ is
    // gone.
    engine::Object* root_ = nullptr;
};

// Three sources feed the pinned row. Rank 73 of 80 lies past the 50 drawn rows but within the
// list, so its own entry is used: "bot-73", "4927". Rank 130 of 100 is not in the list, so the
// name comes from playerName and the score from scoreTableScore. An estimated rank 7 of 20 is
// pinned the same way, while the drawn row 7 stays "bot-7" without a highlight.
TEST_F(OnlineScreens, ScoreTableHighlightsOrPinsThePlayersRow) {
    struct Case {
        const char* name;
        bool leaderboard;
        int entries;
        int rank;
        bool estimated;
        // Goes into GameManager::scoreTableScore. It is 0 where the pinned row is absent or takes
        // its score from the list.
        int tableScore;
        // Expected:
        std::size_t rows;
        int highlightedAt;       // 1-based row with the player's template; 0 none
        const char* pinnedRank;  // none: nothing pinned
        const char* pinnedName;
        const char* pinnedScore;
    } cases[] = {
        {"80 entries draw 50 rows", true, 80, -1, false, 0, 50, 0, nullptr, nullptr, nullptr},
        {"rank 12 is drawn with the player's row", true, 80, 12, false, 0, 50, 12, nullptr, nullptr, nullptr},
        {"rank 130 is pinned with its score", true, 100, 130, false, 900, 50, 0, "130", "Ayşe", "900"},
        {"rank -1: no row of the player", true, 30, -1, false, 0, 30, 0, nullptr, nullptr, nullptr},
        {"a game's 73rd is pinned as the list has it", false, 80, 73, false, 0, 50, 0, "73", "bot-73", "4927"},
        {"an estimate is pinned with the player's own score", false, 20, 7, true, 480, 20, 0, "7", "Ayşe", "480"},
    };
    for (const auto& c : cases) {
        Table t(root_);
        shell_->frames(1);
        // createAllRows() takes its list, rank and score from these statics and only the
        // leaderboard flag as an argument, so all four are set before the call.
        GameManager::scoresArray = scoreList(c.entries);
        GameManager::rank = c.rank;
        GameManager::isEstimadedRank = c.estimated;
        GameManager::scoreTableScore = c.tableScore;
        t.gt->createAllRows(c.leaderboard);
        shell_->frames(1);
        const auto rows = t.rows();
        EXPECT_EQ(rows.size(), c.rows) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Compares 1-based positions; a highlightedAt of 0 therefore matches no row.
            const bool yours = static_cast<int>(i) + 1 == c.highlightedAt;
            auto* record = rows[i]->getComponent<TableRow>();
            // Fatal because record is dereferenced next; a failure here ends the whole test, not
            // just this case.
            ASSERT_NE(record, nullptr) << c.name;
            EXPECT_EQ(record->rank, std::to_string(i + 1)) << c.name;
            // Holds for the highlighted row as well: row 12 is built from the player's template
            // but still shows "bot-12" from the list.
            EXPECT_EQ(record->emlakName, "bot-" + std::to_string(i + 1)) << c.name;
            EXPECT_EQ(Table::field(rows[i], "name"), record->emlakName) << c.name;
            EXPECT_EQ(rows[i]->name() == "Yours", yours) << c.name << " row " << i + 1;
        }
        EXPECT_EQ(t.pinned->activeSelf(), c.pinnedRank != nullptr) << c.name;
        // The expected texts are null when nothing is pinned, and a std::string must not be
        // compared with a null pointer.
        if (c.pinnedRank) {
            EXPECT_EQ(Table::field(t.pinned, "rank"), c.pinnedRank) << c.name;
            EXPECT_EQ(Table::field(t.pinned, "name"), c.pinnedName) << c.name;
            EXPECT_EQ(Table::field(t.pinned, "score"), c.pinnedScore) << c.name;
            // The offsets read the other way round from what one might expect:
            // yourScoreDisableOffset goes with a visible pinned row, yourScoreEnableOffset with
            // none.
            EXPECT_EQ(t.viewport->offsetMin().y, t.gt->yourScoreDisableOffset) << c.name;
        } else {
            EXPECT_EQ(t.viewport->offsetMin().y, t.gt->yourScoreEnableOffset) << c.name;
        }
        // Two parents up from Content is the frame, so list, viewport and pinned row go together.
        // The frame run after it comes before the next case builds a new table under the same
        // root_.
        t.gt->object().parent()->parent()->destroy();
        shell_->frames(1);
    }
}

// A leaderboard screen on the real controller and a local server's answers.
TEST_F(OnlineScreens, FailedPeriodSwitchKeepsTheOldListAndButton) {
    using testing_request::Answer;
    // Atomic because the server runs the handler on its own threads while the test flips the flag.
    // Declared before the server, it is destroyed after it, when those threads have been joined.
    std::atomic<bool> fail{false};
    testing_request::TestHttpServer server([&](const testing_request::Received&) {
        if (fail) return Answer::reply(500, R"({"errorCode":"EB13"})");
        // The rank fields agree with the list: rank 2 has 5000 - 2 = 4998 points. The target is
        // ignored, so every period gets this same list and only the button tells them apart.
        json list = scoreList(3);
        list["rank"] = "2";
        list["rankScore"] = "4998";
        return Answer::reply(200, list.dump());
    });
    auto* req = engine::Object::create("Requests")->addComponent<HttpReq>();
    req->apiLink = server.base() + "index.php?r=";
    shell_->e.beginBatch();
    Table t(root_);
    auto* all = root_->addComponent<AllScores>();
    all->tablePanel = t.gt->object().parent()->parent();
    all->activeSprite = "on";
    all->deactiveSprite = "off";
    // The order day, week, month, all fixes the positions in the string that chosen() returns, and
    // captions must follow the same order.
    engine::ObjRef* buttons[] = {&all->dayButton, &all->weekButton, &all->monthButton, &all->allButton};
    engine::Ref<engine::Label>* captions[] = {&all->day, &all->week, &all->month, &all->all};
    for (int i = 0; i < 4; ++i) {
        auto* b = engine::Object::create("Tab" + std::to_string(i), root_);
        b->addComponent<engine::Image>();
        *buttons[i] = b;
        *captions[i] = text(b, "Text");
    }
    shell_->e.endBatch();
    // Runs frames until no request is in flight and the controller has cleared isInit, then two
    // more so that the screen can take up the answer. The sleep gives the server real time to
    // reply. After 20000 rounds the loop just ends, and the expectations that follow report the
    // trouble.
    auto settle = [&] {
        for (int i = 0; i < 20000 && (engine::webRequestsInFlight() > 0 || GameManager::isInit); ++i) {
            shell_->frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        shell_->frames(2);
    };
    // One character per button, "x" where the sprite is the active one. "-x--" means that the week
    // button alone is lit.
    auto chosen = [&] {
        std::string out;
        for (int i = 0; i < 4; ++i) out += (*buttons[i])->getComponent<engine::Image>()->sprite == "on" ? "x" : "-";
        return out;
    };

    GameManager::gameState = GameManager::SHOW_ALL_SCORES;
    GameManager::isInit = true;
    settle();
    all->weekScores();
    settle();
    EXPECT_EQ(GameManager::scoreStateFinished, GameManager::WEEK);
    EXPECT_EQ(chosen(), "-x--");
    EXPECT_EQ(t.rows().size(), 3u);
    EXPECT_EQ(t.yourRows(), 1) << "rank 2 is the player's row";

    fail = true;
    // scoreState takes the requested period at once, while scoreStateFinished moves only with a
    // list that arrived. After the failed answer they differ: MONTH requested, WEEK on show.
    all->monthScores();
    settle();
    EXPECT_EQ(GameManager::scoreState, GameManager::MONTH);
    EXPECT_EQ(GameManager::scoreStateFinished, GameManager::WEEK) << "the period on show stays";
    EXPECT_EQ(chosen(), "-x--") << "and its button";
    EXPECT_EQ(t.rows().size(), 3u) << "and the list";
    EXPECT_EQ(shell_->lastToast(), LocalizationManager::localized("connection_failed"));
}

TEST_F(OnlineScreens, SendingCaptionChangesAt10And5OnceEach) {
    shell_->e.beginBatch();
    auto* scene = root_->addComponent<ScoreScene>();
    scene->remainingTimeLabel = text(root_, "Caption");
    scene->remainingTimeText = text(root_, "Seconds");
    shell_->e.endBatch();
    const std::string sending = LocalizationManager::localized("send_score_gonderiliyor");
    const std::string calculating = LocalizationManager::localized("send_score_hesaplaniyor");
    const std::string receiving = LocalizationManager::localized("send_score_aliniyor");

    // Each caption as it is typed in full, with the countdown at that moment.
    std::vector<std::string> captions;
    std::vector<std::string> countdown;
    for (int frame = 0; frame < 16 * 64; ++frame) {
        shell_->frames(1);
        const std::string& now = scene->remainingTimeLabel->text;
        const bool whole = now == sending || now == calculating || now == receiving;
        // The caption is typed letter by letter, so partial texts are ignored, and a finished one
        // standing for many frames is recorded once. Going back to an earlier caption would add a
        // fourth entry and fail the comparison.
        if (whole && (captions.empty() || captions.back() != now)) {
            captions.push_back(now);
            countdown.push_back(scene->remainingTimeText->text);
        }
    }
    EXPECT_EQ(captions, (std::vector<std::string>{sending, calculating, receiving}));
    ASSERT_EQ(countdown.size(), 3u);
    EXPECT_EQ(countdown[0], "14") << "typed over 0.5 s after 0.5 s";
    EXPECT_EQ(countdown[1], "10");
    EXPECT_EQ(countdown[2], "5");
    EXPECT_EQ(scene->remainingTimeText->text, "0");
}

// The label shows whole seconds, cut off rather than rounded. From 17.9 it first shows 17; after
// 16.8 s about 1.1 s remain, shown as 1; at 18 s the time has run out and it stays at 0 instead of
// going negative.
TEST_F(OnlineScreens, ResultCountdownFromShowScoreWaitTime) {
    struct Case {
        const char* name;
        float wait;
        const char* first;
        const char* at16_8;   // 16.8 s after the screen came
        const char* at18;
    } cases[] = {{"17.9 shows 17 first and 0 once 17.9 s have passed", 17.9f, "17", "1", "0"},
                 {"a negative wait shows 0 at once", -4, "0", "0", "0"}};
    for (const auto& c : cases) {
        GameManager::showScoreWaitTime = c.wait;
        shell_->e.beginBatch();
        auto* screen = engine::Object::create("Result", root_);
        auto* scene = screen->addComponent<SendScoreScene>();
        scene->remainingTimeText = text(screen, "Seconds");
        shell_->e.endBatch();
        shell_->frames(1);
        EXPECT_EQ(scene->remainingTimeText->text, c.first) << c.name;
        // One frame has already run, so its length is taken off to land at 16.8 s. The next step
        // of 1.2 s then reaches 18 s.
        shell_->seconds(16.8f - shelltest::kDt);
        EXPECT_EQ(scene->remainingTimeText->text, c.at16_8) << c.name;
        shell_->seconds(1.2f);
        EXPECT_EQ(scene->remainingTimeText->text, c.at18) << c.name;
        screen->destroy();
        shell_->frames(1);
    }
}

// With 12 s left the countdown starts at once and shows 11 after the first frame. With 45 s the
// balls show for 45 - 20 = 25 s, and the countdown takes over from 19.99, shown as 19.
TEST_F(OnlineScreens, WaitingRoomCountsTheLast20Seconds) {
    struct Case {
        const char* name;
        float waitForGameTime;
        float ballsFor;         // seconds the balls show before the countdown
        const char* firstCount; // on the first frame of the countdown
    } cases[] = {{"12 s: the countdown shows 11 at once", 12, 0, "11"},
                 {"45 s: balls and slider for 25 s, then from about 20", 45, 25, "19"}};
    for (const auto& c : cases) {
        GameManager::waitForGameTime = c.waitForGameTime;
        GameManager::waitToGameStarted = false;
        shell_->e.beginBatch();
        auto* screen = engine::Object::create("Wait", root_);
        auto* room = screen->addComponent<WaitForGame>();
        room->remainingTimeText = text(screen, "Countdown");
        auto* balls = engine::Object::create("Balls", screen);
        room->waitAnim = balls;
        room->sliderBg = engine::Object::create("SliderBg", screen);
        room->sliderText = engine::Object::create("SliderText", screen);
        shell_->e.endBatch();
        shell_->frames(1);
        if (c.ballsFor > 0) {
            EXPECT_TRUE(balls->activeSelf()) << c.name;
            EXPECT_FALSE(room->remainingTimeText->object().activeSelf()) << c.name;
            // Stops just short of the switch: about 20.1 s remain, so the balls and the slider
            // text must still be there.
            shell_->seconds(c.ballsFor - 0.1f);
            EXPECT_TRUE(balls->activeSelf()) << c.name;
            EXPECT_TRUE(room->sliderText->activeSelf()) << c.name;
            // The waiting routine's refetch, 20 s before the start.
            GameManager::waitForGameTime = 19.99f;
            shell_->frames(1);
        }
        EXPECT_FALSE(balls->activeSelf()) << c.name;
        EXPECT_TRUE(room->remainingTimeText->object().activeSelf()) << c.name;
        EXPECT_EQ(room->remainingTimeText->text, c.firstCount) << c.name;
        // Works as a one-shot signal: within one frame the room hides the slider and sets the flag
        // back to false.
        GameManager::waitToGameStarted = true;
        shell_->frames(1);
        EXPECT_FALSE(room->sliderBg->activeSelf()) << c.name << ": the slider goes when the game starts";
        EXPECT_FALSE(GameManager::waitToGameStarted);
        screen->destroy();
        shell_->frames(1);
    }
}

} // namespace
