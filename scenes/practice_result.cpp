// The practice result screen: the score on a card of its own with the two ways on (play
// again, main menu), and beside it the accepted words, best first, in a scrolling table
// of alternating rows.
#include "game_core/game_record.h"
#include "localization/localization_manager.h"
#include "results/generate_word_table.h"
#include "results/practice_stats.h"
#include "results/single_player_show_score_scene.h"
#include "results/word_meanings.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/menu.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

// The same height goes into the row templates, the word table's rowSize and the review page's
// rowHeight, so changing it here keeps all three in step.
constexpr float kRowH = 64;
constexpr int kRowGap = 8;
// The word card is 40 wider than this (800) and a row 40 narrower (720), so both follow a new
// table width. The labels in rowTemplate have fixed widths and must be fitted again by hand.
constexpr float kTableW = 760;
constexpr float kRowInset = 20;   // between a row and the sides of the table

void playAgain() {
    // Without a Menu in the running scene the press does nothing.
    if (auto* menu = engine::app().findComponent<Menu>()) menu->startSingleGame();
}

// A word row: the word and its points on a rounded strip.
Object* rowTemplate(Object* parent, const std::string& name, build::Color strip) {
    using namespace build;
    // The row is 720 wide, so measured from its centre it runs from -360 to 360. The word label
    // covers -330 to 130 and the points 150 to 320; a word label more than 20 wider to the right
    // would run into the points.
    Object* row = rect(parent, name, {kTableW - 2 * kRowInset, kRowH});
    image(row, strip, theme::kRoundSmall);

    TextStyle word;
    word.size = 34;
    word.font = "heavy";
    word.color = theme::kInk;
    word.align = engine::Align::Left;
    label(row, "word", "", {460, kRowH - 8}, {-100, 0}, word);

    TextStyle pts;
    pts.size = 34;
    pts.font = "heavy";
    pts.color = theme::kAccentDark;
    pts.align = engine::Align::Right;
    label(row, "score", "", {170, kRowH - 8}, {235, 0}, pts);
    row->addComponent<WordMeaningTap>();
    row->setActive(false);
    return row;
}

// Hands the number's object back through scoreLabel, because buildPracticeResult does the wiring
// to the scene component. Positions count from the card's centre, with its edges at 330 and -330;
// the lowest button already reaches down to -321.
void scoreCard(Object* panel, Object*& scoreLabel) {
    using namespace build;
    Object* c = card(panel, "ScoreCard", {560, 660}, {-470, -70}, theme::kCard);

    Object* glow = rect(c, "Glow", {520, 360}, {0, 150});
    image(glow, theme::kGlowWarm, theme::kGlow);
    logo(c, "Tiles", {0, 220}, 74);

    TextStyle caption;
    caption.size = theme::kBody;
    caption.color = theme::kInkMuted;
    caption.bold = true;
    localLabel(c, "Caption", "practice_result_score", {480, 50}, {0, 110}, caption);

    TextStyle big;
    big.size = 150;
    big.font = "heavy";
    big.color = theme::kInk;
    scoreLabel = label(c, "Score", "0", {500, 170}, {0, 10}, big);
    image(rect(c, "Rule", {140, 8}, {0, -84}), theme::kAccent, theme::kPill);

    Object* again = textButton(c, "PlayAgain", "practice_result_play_again", {440, 110}, {0, -170}, playAgain,
                               primaryStyle(40));
    again->find("Text")->getComponent<engine::Label>()->font = "heavy";
    textButton(c, "MainMenu", "practice_result_main_menu", {440, 86}, {0, -278}, backAsKey, secondaryStyle(30));
}

void wordCard(Object* panel, Object* templates, SinglePlayerShowScoreScene* scene) {
    using namespace build;
    Object* c = card(panel, "WordCard", {kTableW + 40, 660}, {330, -70}, theme::kPanel);

    TextStyle heading;
    heading.size = theme::kHeading;
    heading.font = "heavy";
    heading.align = engine::Align::Left;
    // Kept for reviewPages, which switches off the heading's own localization and hands the label
    // to ReviewSwitch.
    Object* headingLabel = localLabel(c, "Heading", "practice_result_your_words", {520, 60}, {-100, 280}, heading);
    image(rect(c, "Rule", {kTableW - 40, 4}, {0, 236}), theme::kPanelLight, theme::kPill);

    engine::ScrollView* sv = scrollView(c, "WordTable", {kTableW, 540}, {0, -40});
    Object* content = sv->content.get();
    auto* gt = content->addComponent<GenerateWordTable>();
    gt->oddRow = rowTemplate(templates, "OddRow", theme::kCard);
    gt->evenRow = rowTemplate(templates, "EvenRow", theme::kTile);
    gt->scrollView = sv;
    gt->rowSize = kRowH;
    gt->spaceSize = kRowGap;

    TextStyle none;
    none.size = theme::kBody;
    none.color = theme::kTextMuted;
    // Starts hidden and is handed to the scene as emptyNote. It also goes to reviewPages, so that
    // it moves onto the first page together with the table.
    Object* empty = localLabel(c, "NoWords", "result_no_words", {600, 60}, {0, -20}, none);
    empty->setActive(false);

    scene->wordTablePanel = sv->object().find("Viewport/Content");
    scene->GTWord = gt;
    scene->emptyNote = empty;

    // The sizes describe the table as built above, before the card is split into pages.
    // reviewPages takes 70 off the foot itself: the table goes from 540 high at -40 to 470 high at
    // -5, so its top edge stays at 230 and its bottom rises from -310 to -240.
    ReviewLook look;
    look.cardSize = {kTableW + 40, 660};
    look.tableSize = {kTableW, 540};
    look.tablePos = {0, -40};
    look.rowWidth = kTableW - 2 * kRowInset;
    look.rowHeight = kRowH;
    // Half the card's height. The page button's place is derived from it: 330 - 660 + 35 + 6 =
    // -289.
    look.top = 330;
    look.ownKey = "practice_result_your_words";
    reviewPages(c, headingLabel, {&sv->object(), empty}, templates, look);
}

} // namespace

// Each practice game shown here goes into the device's statistics once.
class RecordPracticeGame : public engine::Behaviour<RecordPracticeGame> {
public:
    void onEnable() override {
        auto* lm = LocalizationManager::localizationManager.get();
        const GameSession& game = GameRecord::shownSession();
        // With no localization manager the game is recorded under "tr".
        results::recordPracticeGame(lm ? lm->currentLanguage : "tr", game.score, game.writtenWords);
    }
};

void buildPracticeResult(engine::Object* panel) {
    using namespace build;
    screenHeader(panel, "practice_result_title", backAsKey);

    // Row templates stay hidden outside the table, so a rebuild never removes them.
    Object* templates = rect(panel, "Templates", {kTableW, kRowH});
    // Has to exist before the cards are built, since wordCard writes the table, its content object
    // and the empty note into it.
    auto* scene = panel->addComponent<SinglePlayerShowScoreScene>();
    panel->addComponent<RecordPracticeGame>();
    // Null until scoreCard fills it, so its Label can be taken only after that call.
    Object* scoreLabel = nullptr;
    scoreCard(panel, scoreLabel);
    scene->score = scoreLabel->getComponent<engine::Label>();
    wordCard(panel, templates, scene);
}

} // namespace scenes
