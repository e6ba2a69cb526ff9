// The screens of an online game around the play itself: the waiting room, the
// score-sending screen, the online result, the leaderboards, and the share sheet.
//
// [rows]         the score table's rows, shared by the result and the leaderboards
// [wait]         the waiting room: the status card, the page slider of the game's words
// [send]         the score-sending screen: the score, the typed caption, the countdown
// [result]       the online result: score and rank, the game's table, the words, share
// [leaderboard]  the four periods and their table
// [share]        the desktop's share sheet
#include "accounts/login_manager.h"
#include "game_core/game_record.h"
#include "game_core/popup_message_manager.h"
#include "letter_play/tile_word.h"
#include "localization/localization_manager.h"
#include "platform/prefs.h"
#include "platform/share_sheet.h"
#include "results/all_scores.h"
#include "results/generate_table.h"
#include "results/generate_word_table.h"
#include "results/percentile.h"
#include "results/score_scene.h"
#include "results/send_score_scene.h"
#include "results/wait_for_game.h"
#include "results/word_meanings.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/tooltip_manager.h"

namespace scenes {

namespace {

using build::Color;
using build::Object;
using build::TextStyle;
using build::Vec2;

// Page width comes from the slider animation, so the page centres laid out below and the slider
// use one number; a separate constant here could drift from it.
constexpr float kPageWidth = WaitSliderAnim::kPageWidth;
constexpr float kWordTile = 86;

// The font is touched for heavy text alone; otherwise TextStyle's own default stays in force.
TextStyle style(float size, Color c, bool heavy = false, engine::Align align = engine::Align::Center) {
    TextStyle st;
    st.size = size;
    st.color = c;
    st.align = align;
    if (heavy) st.font = "heavy";
    return st;
}

// --- [rows] -----------------------------------------------------------------------------

struct RowLook {
    // The strip is the row's background, and the badge is the disc behind the position; each has
    // its own text colour because the two backgrounds contrast differently.
    Color strip;
    Color text;
    Color badge;
    Color badgeText;
};

// A score row: the position in a round badge, the name, the score; a template row also
// carries its TableRow.
Object* scoreRow(Object* parent, const std::string& name, float width, float height, const RowLook& look,
                 bool isTemplate = true) {
    using namespace build;
    Object* row = rect(parent, name, {width, height});
    image(row, look.strip, theme::kRoundSmall);
    // The disc is 14 smaller than the row, and its centre lies height / 2 + 4 in from the left
    // edge. In a 576 x 58 row that is a disc of 44 centred at -288 + 29 + 4 = -255.
    Object* badge = rect(row, "Badge", {height - 14, height - 14}, {-width / 2 + height / 2 + 4, 0});
    image(badge, look.badge, theme::kCircle);
    // The box is wider than the disc (88 against 44 in a 58 high row), so a position of many
    // digits may run past the circle. It shares the disc's centre, so the two have to move
    // together.
    label(row, "rank", "", {height + 30, height - 10}, {-width / 2 + height / 2 + 4, 0}, style(24, look.badgeText, true));
    // The name starts at -width / 2 + height + 24, just right of the badge, and is 56 % of the row
    // wide. The gap to the score column is 0.18 * width - height - 44: a 576 x 58 row leaves 1.68,
    // so a narrower or taller row would make the two columns overlap.
    label(row, "name", "", {width * 0.56f, height - 8}, {-width / 2 + height + 24 + width * 0.28f, 0},
          style(28, look.text, false, engine::Align::Left));
    // Right-aligned with its right edge 20 inside the row, so scores of different lengths line up
    // on their last digit.
    label(row, "score", "", {width * 0.26f, height - 8}, {width / 2 - 20 - width * 0.13f, 0},
          style(30, look.text, true, engine::Align::Right));
    if (isTemplate) row->addComponent<TableRow>();
    // Templates must not appear as rows themselves, and the pinned row stays out of sight until
    // something switches it on.
    row->setActive(false);
    return row;
}

// The two alternating looks swap strip and badge colours in part, so the badge stands out on both;
// the player's look below reverses accent and ink for the same effect.
const RowLook kOddLook{theme::kPanelLight, theme::kTextLight, theme::kPanel, theme::kTextLight};
const RowLook kEvenLook{Color::hex(0x25365a), theme::kTextLight, theme::kPanelLight, theme::kTextLight};
const RowLook kYourLook{theme::kAccent, theme::kInk, theme::kInk, theme::kAccent};

// A score table in a scroll view of frame size, with the pinned row of the player at its
// foot; returns the table's builder.
GenerateTable* scoreTable(Object* parent, Object* templates, Vec2 size, Vec2 pos, float rowH) {
    using namespace build;
    engine::ScrollView* sv = scrollView(parent, "ScoreTable", size, pos);
    // Rows are 24 narrower than the view, 12 a side when centred: a 600 wide table gets 576 wide
    // rows.
    const float rowW = size.x - 24;
    // The builder sits on the scrolled content, not on the scroll view. Callers that need the
    // whole table climb up from it.
    auto* gt = sv->content->addComponent<GenerateTable>();
    gt->oddRow = scoreRow(templates, "OddRow", rowW, rowH, kOddLook);
    gt->evenRow = scoreRow(templates, "EvenRow", rowW, rowH, kEvenLook);
    gt->yourRow = scoreRow(templates, "YourRow", rowW, rowH, kYourLook);
    gt->viewport = sv->viewport;
    gt->scrollView = sv;
    // Has to equal the height given to the templates above, since both the row size and the
    // spacing are plain numbers to the builder.
    gt->rowSize = rowH;
    gt->spaceSize = 8;
    gt->yourScoreEnableOffset = 14;
    // Room for the pinned row at the foot: it starts 14 up and is rowH high, and 17 remain above
    // it. For rows of 58 that is 14 + 58 + 17 = 89.
    gt->yourScoreDisableOffset = rowH + 31;

    // Pinned below the list, in the strip the viewport leaves free while it is shown.
    Object* bottom = scoreRow(&sv->object(), "YourRowBottom", rowW, rowH, kYourLook, false);
    // The row hangs on the scroll view itself and not on its content, so it stays put while the
    // list scrolls. scoreRow leaves it centred; anchor and pivot move to the bottom middle first,
    // so that the position set afterwards means 14 from the view's lower edge to the row's.
    bottom->setAnchors({0.5f, 0}, {0.5f, 0});
    bottom->setPivot({0.5f, 0});
    bottom->setAnchoredPosition({0, 14});
    gt->yourRowBottom = bottom;
    return gt;
}

// A word row for the word table: the word and its points on a rounded strip.
Object* wordRow(Object* parent, const std::string& name, float width, Color strip) {
    using namespace build;
    Object* row = rect(parent, name, {width, 56});
    image(row, strip, theme::kRoundSmall);
    // Both columns are fractions of the width, so they keep clear of each other at any size: the
    // word spans -0.46 to 0.20 of the width, the score 0.21 to 0.47. In a 340 wide row the word
    // ends at 68 and the score starts at 71.4.
    label(row, "word", "", {width * 0.66f, 48}, {-width * 0.13f, 0}, style(28, theme::kInk, true, engine::Align::Left));
    label(row, "score", "", {width * 0.26f, 48}, {width * 0.34f, 0}, style(28, theme::kAccentDark, true, engine::Align::Right));
    row->addComponent<WordMeaningTap>();
    row->setActive(false);
    return row;
}

// The note a table shows in its middle while it has no rows; hidden at first.
Object* emptyNote(Object* parent, const std::string& name, const std::string& key, Vec2 size) {
    // The note is a sibling of the table rather than a part of it, and whoever receives it has to
    // switch it on and off as rows come and go.
    Object* note = build::localLabel(parent, name, key, size, {0, 0}, style(theme::kBody, theme::kTextMuted));
    note->setActive(false);
    return note;
}

// A card's heading on the left of its top edge, with a rule under it.
void cardHeading(Object* card, const std::string& key, float width, float top) {
    using namespace build;
    // Offsets count down from top, the card's half height in its own centred coordinates. A 700
    // high card passes 350, which puts the heading at 310 and the rule at 272.
    localLabel(card, "Heading", key, {width - 60, 56}, {0, top - 40}, style(theme::kHeading, theme::kTextLight, true, engine::Align::Left));
    image(rect(card, "Rule", {width - 60, 4}, {0, top - 78}), theme::kPanelLight, theme::kPill);
}

// --- [wait] -----------------------------------------------------------------------------

// One page of the waiting room's slider: a word of the game with its meaning and kind,
// or, where the game brought fewer words than pages, the tips panel.
class WaitPage : public engine::Behaviour<WaitPage> {
public:
    // Zero-based position in GameRecord::randomWords; the page's TileWord is given the same
    // number, so the part shown and the tiles in it speak of one word.
    int index = 0;
    engine::ObjRef word, tip;
    // The choice is made each time the page is enabled, so words stored while it is already
    // showing take effect at the next enabling.
    void onEnable() override {
        const nlohmann::json& words = GameRecord::randomWords;
        // The order of the tests matters: indexing a constant JSON array past its end is
        // undefined, so type and size are checked before the element is touched. A null or
        // non-array value gives tips on all pages; with three good words, pages 0 to 2 show words
        // and page 3 onwards shows tips.
        const bool has = words.is_array() && static_cast<std::size_t>(index) < words.size() &&
                         words[static_cast<std::size_t>(index)].is_object() &&
                         words[static_cast<std::size_t>(index)].contains("kelime");
        if (word) word->setActive(has);
        if (tip) tip->setActive(!has);
    }
    // In a cloned page the references are mapped to the copied parts; otherwise the copy would
    // switch the parts of its source.
    void remapRefs(const engine::CloneMap& m) override {
        word.remap(m);
        tip.remap(m);
    }
};

// A plain tile with its letter, the template of the word rows.
Object* letterTile(Object* parent, const std::string& name, float size) {
    using namespace build;
    // The face is 8 % taller than wide and the letter sits 7 % above the middle, leaving the
    // tile's lower edge free. A size of 86 gives a tile 92.88 high with the letter raised by 6.02.
    Object* t = rect(parent, name, {size, size * 1.08f});
    image(t, theme::kTile, theme::kTileFace);
    label(t, "Letter", "", {size, size * 0.86f}, {0, size * 0.07f}, style(size * 0.6f, theme::kInk, true));
    t->setActive(false);
    return t;
}

void waitPages(Object* band, Object* templates, WaitSliderAnim* slider, WaitForGame* room) {
    using namespace build;
    // The height is read from the band, so the band must have its final size before this runs; 500
    // gives page cards of 440.
    const float h = band->rectSize().y;
    auto strip = [&](const std::string& name) {
        // Anchored and pivoted at the left middle: at position 0 the strip's left edge meets the
        // band's, and moving it left by one page width brings up the next page.
        Object* s = rect(band, name, {kPageWidth * WaitSliderAnim::kPages, h}, {0, 0}, {0, 0.5f}, {0, 0.5f});
        return s;
    };
    // Cards and texts lie on separate strips, so the slider can move them separately. Pages have
    // the same offsets on both, so equal strip positions put each text on its card.
    Object* bg = strip("SliderBg");
    Object* fg = strip("SliderText");
    Object* tile = letterTile(templates, "WordTile", kWordTile);
    for (int k = 0; k < WaitSliderAnim::kPages; ++k) {
        // This centre is measured from the strip's left edge, while children are placed from its
        // middle, hence the half strip width subtracted below. With a page width of 100 and four
        // pages, page 0 has x = 50 and lands at 50 - 200 = -150.
        const float x = kPageWidth * (static_cast<float>(k) + 0.5f);
        card(bg, "Page" + std::to_string(k), {1080, h - 60}, {x - kPageWidth * WaitSliderAnim::kPages / 2, 10}, theme::kCard);

        Object* page = rect(fg, "Page" + std::to_string(k), {1080, h - 60}, {x - kPageWidth * WaitSliderAnim::kPages / 2, 10});
        auto* wp = page->addComponent<WaitPage>();
        wp->index = k;
        Object* wordPart = rect(page, "Word", {1080, h - 60});
        localLabel(wordPart, "Caption", "wait_words_caption", {900, 44}, {0, (h - 60) / 2 - 44},
                   style(theme::kSmall, theme::kInkMuted, true));
        Object* row = rect(wordPart, "Tiles", {1000, kWordTile * 1.08f}, {0, 60});
        auto* tw = row->addComponent<TileWord>();
        tw->sceneName = TileWord::SceneName::WAIT;
        tw->tilePanelType = TileWord::TilePanelTypes::TEXT;
        tw->index = k;
        // One inactive tile serves all pages as their template; it lives among the templates,
        // outside both moving strips.
        tw->tileObject = tile;
        Object* meaning = label(wordPart, "Meaning", "", {940, 130}, {0, -70}, style(30, theme::kInk));
        meaning->getComponent<engine::Label>()->lineSpacing = 1.1f;
        tw->meaningText = meaning->getComponent<engine::Label>();
        Object* kind = rect(wordPart, "Kind", {220, 40}, {0, -(h - 60) / 2 + 40});
        image(kind, theme::kCardLine, theme::kPill);
        Object* kindText = label(kind, "Text", "", {200, 34}, {0, 0}, style(theme::kCaption, theme::kInkMuted, true));
        tw->typeText = kindText->getComponent<engine::Label>();
        wp->word = wordPart;

        // Where the game brought no word for the page: two of the game's tips.
        wp->tip = buildTipsPanel(page, {1000, h - 110}, {0, 0});
    }
    slider->sliderBg = bg;
    slider->sliderText = fg;
    // The room gets the same two strips as the animation, so both act on one pair of objects.
    room->sliderBg = bg;
    room->sliderText = fg;

    // The page markers stay put under the pages.
    Object* dots = rect(band, "Dots", {200, 20}, {0, -h / 2 + 18});
    // Markers are pushed in page order, so dots[k] belongs to page k. They start at -50 in steps
    // of 20, which is centred for six pages (-50 to 50); the starting offset has to follow a
    // change of kPages.
    for (int k = 0; k < WaitSliderAnim::kPages; ++k) {
        Object* d = rect(dots, "Dot" + std::to_string(k), {14, 14}, {-50 + 20.f * static_cast<float>(k), 0});
        slider->dots.push_back(image(d, {1, 1, 1, 0.3f}, theme::kCircle));
    }
}

} // namespace

void buildWaitingRoom(engine::Object* panel) {
    using namespace build;
    // The arrow does not leave the screen by itself: backAsKey just raises a GameManager flag, and
    // the leaving is handled from there.
    screenHeader(panel, "wait_title", backAsKey);
    Object* templates = rect(panel, "Templates", {10, 10});
    auto* room = panel->addComponent<WaitForGame>();

    Object* status = card(panel, "Status", {760, 170}, {0, 225}, theme::kPanel, theme::kRoundLarge);
    localLabel(status, "Caption", "wait_next_game_in", {700, 50}, {0, 44}, style(theme::kBody, theme::kTextMuted, true));
    Object* balls = rect(status, "WaitAnim", {160, 60}, {0, 10});
    auto* anim = balls->addComponent<WaitAnim>();
    const Color colours[] = {theme::kAccent, theme::kCool, theme::kGood};
    const char* names[] = {"BallL", "BallM", "BallR"};
    // Names, colours and references are matched by index, so the three arrays must keep the same
    // order and length. The balls end up at x = -37.5, 0 and 37.5.
    engine::ObjRef* refs[] = {&anim->ballL, &anim->ballM, &anim->ballR};
    for (int i = 0; i < 3; ++i) {
        Object* b = rect(balls, names[i], {28, 28}, {-37.5f + 37.5f * static_cast<float>(i), -45.5f});
        image(b, colours[i], theme::kCircle);
        *refs[i] = b;
    }
    Object* count = label(status, "Countdown", "", {300, 96}, {0, -28}, style(88, theme::kAccent, true));
    // The countdown and the balls take up the same part of the card, so they must not show
    // together. The balls are visible first, and the room receives both in order to change over.
    count->setActive(false);
    room->remainingTimeText = count->getComponent<engine::Label>();
    room->waitAnim = balls;

    Object* band = rect(panel, "Slider", {theme::kCanvasW, 500}, {0, -175});
    // The strips are several pages wide; without the mask the neighbouring pages would show
    // outside the band.
    band->addComponent<engine::Mask>();
    auto* slider = band->addComponent<WaitSliderAnim>();
    // Comes last because it reads the band's size and fills fields of both the slider and the
    // room.
    waitPages(band, templates, slider, room);
}

// --- [send] -----------------------------------------------------------------------------

namespace {

// A row of tiles spelling one word of the game's log, with its caption.
void gameWordPage(Object* bg, Object* fg, Object* tile, int page, TileWord::TilePanelStates which, float h) {
    using namespace build;
    // The same centring as in the waiting room, with the half strip equal to one page width: page
    // 0 lands at -kPageWidth / 2 and page 1 at +kPageWidth / 2. It holds for a strip of exactly
    // two pages.
    const float x = kPageWidth * (static_cast<float>(page) + 0.5f) - kPageWidth;
    card(bg, "Page" + std::to_string(page), {900, h - 40}, {x, 0}, theme::kPanel);
    Object* p = rect(fg, "Page" + std::to_string(page), {900, h - 40}, {x, 0});
    Object* row = rect(p, "Tiles", {820, 80}, {0, 30});
    auto* tw = row->addComponent<TileWord>();
    tw->sceneName = TileWord::SceneName::SEND;
    tw->tilePanelType = TileWord::TilePanelTypes::TEXT;
    // This state, not an index, tells the tile row which word of the game to spell.
    tw->panelState = which;
    tw->tileObject = tile;
    Object* caption = label(p, "Caption", "", {820, 44}, {0, -60}, style(theme::kBody, theme::kTextMuted, true));
    tw->wordScoreText = caption->getComponent<engine::Label>();
}

} // namespace

void buildScoreSending(engine::Object* panel) {
    using namespace build;
    screenHeader(panel, "send_score_title", backAsKey);
    Object* templates = rect(panel, "Templates", {10, 10});
    auto* scene = panel->addComponent<ScoreScene>();

    Object* c = card(panel, "ScoreCard", {960, 380}, {0, 120}, theme::kCard);
    // Made before the score so that it lies behind the digits.
    image(rect(c, "Glow", {520, 300}, {-170, 40}), theme::kGlowWarm, theme::kGlow);
    localLabel(c, "Caption", "send_score_your_score", {480, 50}, {-170, 120}, style(theme::kBody, theme::kInkMuted, true));
    Object* score = label(c, "Score", "0", {520, 160}, {-170, 20}, style(140, theme::kInk, true));
    scene->scoreText = score->getComponent<engine::Label>();

    Object* clock = rect(c, "Countdown", {190, 190}, {270, 40});
    image(clock, theme::kCardLine, theme::kCircle);
    // As large as the disc behind it, so the spinner runs round the rim while the seconds stand
    // still in the middle.
    Object* spin = icon(clock, "Spinner", theme::kSpinner, {190, 190}, {0, 0}, theme::kAccent);
    spin->addComponent<Spinner>();
    Object* left = label(clock, "Seconds", "15", {150, 110}, {0, 4}, style(84, theme::kInk, true));
    scene->remainingTimeText = left->getComponent<engine::Label>();

    image(rect(c, "Rule", {860, 4}, {0, -92}), theme::kCardLine, theme::kPill);
    Object* caption = label(c, "Step", "", {860, 60}, {0, -140}, style(36, theme::kAccentDark, true));
    scene->remainingTimeLabel = caption->getComponent<engine::Label>();

    // Two pages: the longest word, then after 7 s the best one.
    const float h = 280;
    Object* band = rect(panel, "Words", {theme::kCanvasW, h}, {0, -275});
    band->addComponent<engine::Mask>();
    // Two pages wide to suit gameWordPage; a third page would need a wider strip here and another
    // half width there.
    Object* bg = rect(band, "SliderBg", {kPageWidth * 2, h}, {0, 0}, {0, 0.5f}, {0, 0.5f});
    Object* fg = rect(band, "SliderText", {kPageWidth * 2, h}, {0, 0}, {0, 0.5f}, {0, 0.5f});
    // At 74 wide the tile is 79.92 high, which just fits the 80 high row in gameWordPage.
    Object* tile = letterTile(templates, "WordTile", 74);
    gameWordPage(bg, fg, tile, 0, TileWord::TilePanelStates::LONG, h);
    gameWordPage(bg, fg, tile, 1, TileWord::TilePanelStates::VALUE, h);
    auto* anim = band->addComponent<SendScoreAnim>();
    anim->sliderBg = bg;
    anim->sliderText = fg;
}

// --- [result] ---------------------------------------------------------------------------

namespace {

// Captures nothing and looks both components up at the press, so either may be absent. The hint is
// marked as used first, whether or not a share sheet is found.
void shareResult() {
    if (auto* s = engine::app().findComponent<SendScoreScene>()) s->markShareTooltipAsUsed();
    if (auto* sheet = engine::app().findComponent<engine::ShareSheet>()) sheet->share();
}

void resultCard(Object* panel, SendScoreScene* scene) {
    using namespace build;
    Object* c = card(panel, "ResultCard", {440, 700}, {-560, -60}, theme::kCard);
    localLabel(c, "ScoreCaption", "result_your_score", {380, 44}, {0, 300}, style(theme::kSmall, theme::kInkMuted, true));
    Object* score = label(c, "Score", "0", {400, 120}, {0, 228}, style(110, theme::kInk, true));
    scene->score = score->getComponent<engine::Label>();
    image(rect(c, "Rule", {120, 8}, {0, 158}), theme::kAccent, theme::kPill);

    // A plain label, not a localised one: its text is left empty and the scene holds the reference
    // to set it.
    Object* rankCaption = label(c, "RankCaption", "", {380, 44}, {0, 110}, style(theme::kSmall, theme::kInkMuted, true));
    scene->rankCaption = rankCaption->getComponent<engine::Label>();
    Object* badge = rect(c, "RankBadge", {250, 110}, {0, 40});
    image(badge, theme::kInk, theme::kPill);
    Object* rank = label(badge, "Rank", "0", {210, 96}, {0, 2}, style(72, theme::kAccent, true));
    scene->rank = rank->getComponent<engine::Label>();

    Object* percentile = label(c, "Percentile", "", {400, 36}, {0, -30}, style(theme::kCaption, theme::kInk, true));
    c->addComponent<PercentileLabel>()->label = percentile->getComponent<engine::Label>();
    localLabel(c, "NextCaption", "result_next_game_in", {380, 44}, {0, -72}, style(theme::kSmall, theme::kInkMuted, true));
    Object* next = label(c, "Countdown", "0", {300, 100}, {0, -136}, style(88, theme::kCool, true));
    scene->remainingTimeText = next->getComponent<engine::Label>();

    Object* share = textButton(c, "Share", "result_share", {340, 96}, {0, -262}, shareResult, primaryStyle(36));
    share->find("Text")->getComponent<engine::Label>()->font = "heavy";
    // buildMenu looks up both "ShareHint" and "Share" by name under this panel, for the tooltip
    // markers and the share layout helper; renaming either one here breaks that link.
    Object* hint = rect(share, "ShareHint", {34, 34}, {160, 38});
    image(hint, theme::kBad, theme::kCircle);
    label(hint, "Mark", "!", {34, 34}, {0, 1}, style(22, theme::kTextLight, true));
}

} // namespace

void buildOnlineResult(engine::Object* panel) {
    using namespace build;
    screenHeader(panel, "result_title", backAsKey);
    Object* templates = rect(panel, "Templates", {10, 10});
    auto* scene = panel->addComponent<SendScoreScene>();
    resultCard(panel, scene);

    // The three cards stand 20 apart: the result card ends at -340, this one spans -320 to 320,
    // and the words card starts at 340. Widening one means moving its neighbours.
    Object* table = card(panel, "TableCard", {640, 700}, {0, -60}, theme::kPanel);
    cardHeading(table, "result_scores", 640, 350);
    // At 600 high and 45 below the middle, the table spans 255 down to -345: under the heading's
    // rule at 272 and 5 above the card's lower edge.
    GenerateTable* gt = scoreTable(table, templates, {600, 600}, {0, -45}, 58);
    // The builder is on the content, so the object to show or hide is two parents up. This depends
    // on how deeply scrollView nests its content.
    scene->scoreTablePanel = gt->object().parent()->parent();
    scene->GT = gt;

    Object* words = card(panel, "WordsCard", {400, 700}, {540, -60}, theme::kPanel);
    cardHeading(words, "result_your_words", 400, 350);
    engine::ScrollView* sv = scrollView(words, "WordTable", {380, 600}, {0, -45});
    auto* gtw = sv->content->addComponent<GenerateWordTable>();
    gtw->oddRow = wordRow(templates, "WordOddRow", 340, theme::kCard);
    gtw->evenRow = wordRow(templates, "WordEvenRow", 340, theme::kTile);
    gtw->scrollView = sv;
    // Must match the 56 high strip that wordRow builds; the height is not read from the template.
    gtw->rowSize = 56;
    gtw->spaceSize = 8;
    scene->wordTablePanel = &sv->object();
    scene->GTWord = gtw;
    scene->emptyNote = emptyNote(words, "NoWords", "result_no_words", {340, 120});

    // These figures repeat the size of the words card, its table and its heading, so that the
    // review pages fill the same place; change them together.
    ReviewLook look;
    look.cardSize = {400, 700};
    look.tableSize = {380, 600};
    look.tablePos = {0, -45};
    look.top = 350;
    look.ownKey = "result_your_words";
    // Runs after the heading, the table and the empty note exist, since it is handed all three.
    // The heading is found by the name cardHeading gives it.
    reviewPages(words, words->find("Heading"), {&sv->object(), scene->emptyNote.get()}, templates, look);
}

// --- [leaderboard] ----------------------------------------------------------------------

void buildLeaderboards(engine::Object* panel) {
    using namespace build;
    // The header takes a bare function pointer, so the lambda cannot capture, and the AllScores
    // component is not added until further down; it is therefore looked up at the press.
    screenHeader(panel, "leaderboard_title", [] {
        if (auto* a = engine::app().findComponent<AllScores>()) a->mainMenu();
    });
    Object* templates = rect(panel, "Templates", {10, 10});
    auto* all = panel->addComponent<AllScores>();
    all->activeSprite = theme::kTabActive;
    all->deactiveSprite = theme::kTabInactive;
    all->activeColor = theme::kInk;
    all->deactiveColor = theme::kTextMuted;

    Object* tabs = rect(panel, "Periods", {1240, 90}, {0, 255});
    // Each entry ties a tab to its action and to the two AllScores fields that receive its button
    // and caption. The member pointers of different periods have the same types, so a mixed-up
    // entry would still compile.
    const struct {
        const char* name;
        const char* key;
        void (AllScores::*op)();
        engine::ObjRef AllScores::*button;
        engine::Ref<engine::Label> AllScores::*caption;
    } periods[] = {{"Day", "leaderboard_day", &AllScores::dayScores, &AllScores::dayButton, &AllScores::day},
                   {"Week", "leaderboard_week", &AllScores::weekScores, &AllScores::weekButton, &AllScores::week},
                   {"Month", "leaderboard_month", &AllScores::monthScores, &AllScores::monthButton, &AllScores::month},
                   {"All", "leaderboard_all_time", &AllScores::allScores, &AllScores::allButton, &AllScores::all}};
    for (int i = 0; i < 4; ++i) {
        ButtonStyle st;
        // White leaves the tab sprite's own colours untinted. All four tabs are built in the
        // inactive look, and AllScores holds the sprites and colours for both states.
        st.fill = {1, 1, 1, 1};
        st.sprite = theme::kTabInactive;
        st.textColor = theme::kTextMuted;
        st.textSize = 32;
        // Centres fall at -465, -155, 155 and 465; with tabs 290 wide that leaves gaps of 20.
        Object* b = textButton(tabs, periods[i].name, periods[i].key, {290, 84}, {-465 + 310.f * static_cast<float>(i), 0},
                               on(all, periods[i].op), st);
        all->*periods[i].button = b;
        all->*periods[i].caption = b->find("Text")->getComponent<engine::Label>();
    }

    Object* c = card(panel, "TableCard", {1240, 560}, {0, -130}, theme::kPanel);
    const TextStyle head = style(theme::kCaption, theme::kTextMuted, true, engine::Align::Left);
    // The headings are placed by hand over columns that scoreRow computes. Rows here are 1176
    // wide, so names start at -588 + 58 + 24 = -506 and the name heading at -500; a change of row
    // size means moving the headings too.
    localLabel(c, "RankHeading", "leaderboard_rank", {160, 36}, {-520, 245}, head);
    localLabel(c, "NameHeading", "leaderboard_name", {400, 36}, {-300, 245}, head);
    TextStyle right = head;
    right.align = engine::Align::Right;
    localLabel(c, "ScoreHeading", "leaderboard_score", {260, 36}, {460, 245}, right);
    GenerateTable* gt = scoreTable(c, templates, {1200, 480}, {0, -30}, 58);
    all->tablePanel = gt->object().parent()->parent();
    all->GT = gt;
    all->emptyNote = emptyNote(c, "Empty", "leaderboard_empty", {600, 60});
}

// --- [share] ----------------------------------------------------------------------------

void buildShareSheet(engine::Object* canvas) {
    using namespace build;
    // The component sits on this outer object, which stays active; what gets hidden is the inner
    // sheet, so shareResult can look the component up while nothing is showing.
    Object* root = rect(canvas, "ShareSheet", {theme::kCanvasW, theme::kCanvasH});
    auto* share = root->addComponent<engine::ShareSheet>();
    // Read once, while building, so the localization manager has to exist by then; buildMenu
    // creates it well before this call.
    share->subject = LocalizationManager::localized("share_sheet_subject");
    Object* sheet = fill(root, "Sheet");
    // The shade reaches past the canvas, over the bands of screens of other shapes.
    image(rect(sheet, "Shade", {theme::kCanvasW * 3, theme::kCanvasH * 3}), theme::kShade, "", true);
    Object* c = card(sheet, "Card", {900, 540}, {0, 0}, theme::kCard);
    Object* title = localLabel(c, "Title", "share_sheet_title", {800, 60}, {0, 210}, style(theme::kHeading, theme::kInk, true));
    share->title = title->getComponent<engine::Label>();
    Object* box = rect(c, "TextBox", {800, 200}, {0, 50});
    image(box, theme::kCardLine, theme::kRound);
    Object* text = label(box, "Text", "", {740, 170}, {0, 0}, style(32, theme::kInk));
    share->preview = text->getComponent<engine::Label>();
    share->sheet = sheet;

    // The button's action keeps a checked reference instead of the raw pointer, so a press after
    // the component has gone does nothing.
    engine::Ref<engine::ShareSheet> ref(share);
    textButton(c, "Copy", "share_sheet_copy", {340, 96}, {-190, -140},
               [ref] {
                   if (!ref) return;
                   ref->copy();
                   showLocalisedMessage("share_sheet_copied");
               },
               primaryStyle(34));
    textButton(c, "Mail", "share_sheet_mail", {340, 96}, {190, -140}, on(share, &engine::ShareSheet::mail),
               secondaryStyle(34));
    textButton(c, "Close", "share_sheet_close", {240, 64}, {0, -235}, on(share, &engine::ShareSheet::close),
               quietStyle(theme::kSmall));
    // Hidden once everything is wired; the references taken above stay valid while the sheet is
    // inactive.
    sheet->setActive(false);
}

void wireOnlineScreens() {
    // The name is fetched at each call, so a sign-in or a change of name after the wiring is
    // picked up.
    GenerateTable::playerName = [] { return LoginManager::userNameText; };
    SendScoreScene::shareTooltipUsed = [] {
        auto* t = TooltipManager::instance.get();
        // Without a tooltip manager nothing is stored. Once the hint counts as opened, further
        // calls stop here, so the preference is not written again.
        if (!t || t->shareOpened) return;
        engine::prefs().setInt("shareOpened", 1);
        // Set before the check below, so that the markers are reviewed with the new state; the
        // stored preference carries it to later runs.
        t->shareOpened = true;
        t->checkShowScoreTooltips();
    };
}

} // namespace scenes
