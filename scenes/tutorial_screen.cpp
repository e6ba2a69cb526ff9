// The tutorial screen: a play screen like the game's on tutorial1 and tutorial2 (its own
// queue, table and joker controls with their tutorial flags) with the TutorialManager, and
// on the overlay canvas one step object per step of the script, each with its message box.
//
// A step that only tells something shows a large card over the table with its buttons; a
// step that asks for a move shows a small card in the free corner at the bottom right, and
// an arrow at what the player is to use.
#include "game_core/popup_panel.h"
#include "game_core/tutorial_event_manager.h"
#include "letter_play/joker_check.h"
#include "letter_play/keyboard_play.h"
#include "letter_play/letter_queue.h"
#include "platform/tween.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "tutorial/tutorial_manager.h"
#include "tutorial/tutorial_panel.h"

#include <optional>

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

enum class Kind { Message, Move };
enum class Arrow { Up, Down };

struct Pointer {
    Vec2 at;
    Arrow dir;
};

struct StepLook {
    Kind kind = Kind::Message;
    bool skip = false;    // left: skip to the last step
    bool retry = false;   // right: start the step again
    bool finish = false;  // middle: end the tutorial (instead of going on)
    std::optional<Pointer> pointer = std::nullopt;
};

StepLook move(bool retry = false, std::optional<Pointer> pointer = std::nullopt) {
    StepLook l;
    l.kind = Kind::Move;
    l.retry = retry;
    l.pointer = pointer;
    return l;
}

StepLook message(bool skip = false, bool finish = false) {
    StepLook l;
    l.skip = skip;
    l.finish = finish;
    return l;
}

// Canvas positions of what the steps point at (the play area's world is 6.4 canvas units
// per world unit; see the game screen's layout).
constexpr Vec2 kFirstQueueTile{-659, 150};   // under the queue's first tile
constexpr Vec2 kAboveTable{0, 128};          // from the table up to the queue, over the table's worth
constexpr Vec2 kAbove2x{-650, -228};
constexpr Vec2 kAboveLock{-510, -228};
constexpr Vec2 kAboveTile{-370, -228};

StepLook lookOf(int step) {
    switch (step) {
        case 0:
        case 1:
        case 2: return message(true);
        case 3: return move(true, Pointer{kFirstQueueTile, Arrow::Up});
        case 4: return move(false, Pointer{kAboveTable, Arrow::Up});
        case 6:
        case 9:
        case 10:
        case 12: return move();
        case 11: return move(false, Pointer{kAbove2x, Arrow::Down});
        case 13: return move(false, Pointer{kAboveLock, Arrow::Down});
        case 14: return move(true, Pointer{kAboveTile, Arrow::Down});
        case TutorialManager::kLastStep: return message(false, true);
        default: return message();
    }
}

void raise(const char* event) { TutorialEventManager::TriggerEvent(event); }

// A bouncing arrow at what a step asks the player to use.
void pointerArrow(Object* step, const Pointer& p) {
    using namespace build;
    Object* a = glyph(step, "Pointer", p.dir == Arrow::Up ? "\u25B2" : "\u25BC", 54, p.at, theme::kAccent);
    const float bounce = p.dir == Arrow::Up ? -16.f : 16.f;
    engine::moveLocalY(a, bounce, 0.45f).setRelative().setEase(engine::Ease::InOutSine).setLoops(-1, engine::LoopType::Yoyo);
}

// The message box of one step: its text, the step's place in the script and the buttons
// "ButtonLeft", "ButtonMid" and "ButtonRight" (only those the step uses are shown).
Object* messageBox(Object* step, int index, const StepLook& look) {
    using namespace build;
    const bool big = look.kind == Kind::Message;
    // A small card keeps clear of the submit control and, below it, of the bin's caption.
    const Vec2 size = big ? Vec2{1060, 320} : Vec2{540, 220};
    const Vec2 pos = big ? Vec2{0, -74} : Vec2{490, -334};
    Object* box = card(step, "MessageBox", size, pos);

    Object* count = panel(box, "Progress", {96, 38}, {-size.x / 2 + 72, size.y / 2 - 36}, theme::kCardLine, theme::kPill);
    label(count, "Text", std::to_string(index + 1) + " / " + std::to_string(TutorialManager::kStepCount), {90, 32}, {},
          style(theme::kCaption - 2, theme::kInkMuted, true));

    // A message closes with its buttons in a row at the bottom; a move's card keeps its
    // text whole and offers a retry beside its place in the script.
    const float buttonsY = -size.y / 2 + 58;
    const float textTop = size.y / 2 - 62;
    const float textBottom = big ? buttonsY + 48 : -size.y / 2 + 22;
    TextStyle st = style(big ? theme::kBody : theme::kSmall, theme::kInk);
    localLabel(box, "Text", "tutorial_step_" + std::to_string(index), {size.x - (big ? 120 : 56), textTop - textBottom},
               {0, (textTop + textBottom) / 2}, st);

    const Vec2 small{230, 76};
    const Vec2 retry{180, 48};
    Object* left = textButton(box, "ButtonLeft", "tutorial_skip", small, {-size.x / 2 + small.x / 2 + 40, buttonsY},
                              nullptr, quietStyle(theme::kSmall));
    Object* mid = textButton(box, "ButtonMid", look.finish ? "tutorial_finish" : "tutorial_next", {300, 80},
                             {0, buttonsY}, nullptr, primaryStyle(theme::kBody));
    Object* right = big ? textButton(box, "ButtonRight", "tutorial_retry", small,
                                     {size.x / 2 - small.x / 2 - 40, buttonsY}, nullptr, secondaryStyle(theme::kSmall))
                        : textButton(box, "ButtonRight", "tutorial_retry", retry,
                                     {size.x / 2 - retry.x / 2 - 20, size.y / 2 - 36}, nullptr, secondaryStyle(theme::kCaption));
    left->setActive(look.skip);
    mid->setActive(big);
    right->setActive(look.retry);
    return box;
}

} // namespace

void buildTutorial(Object* tutorial1, Object* tutorial2, Object* overlay) {
    const PlayScreen play = buildPlayScreen(tutorial1, tutorial2, true);
    auto* manager = tutorial1->addComponent<TutorialManager>();
    TutorialManager::publishStepIndex(manager);
    manager->jokerCheck = play.jokers;
    manager->queue = play.queue;
    manager->table = play.table;

    // Under the submit control, for a player at a keyboard.
    Object* hint = build::panel(tutorial1, "KeyboardHint", {960, 44}, {290, -398}, theme::kChip, theme::kPill);
    build::localLabel(hint, "Text", "tutorial_keyboard_hint", {940, 38}, {0, 0}, build::style(theme::kCaption, theme::kTextLight));
    hint->setActive(false);
    tutorial1->addComponent<KeyboardHint>()->hint = hint;

    engine::Ref<TutorialManager> self(manager);
    auto call = [self](void (TutorialManager::*op)()) {
        return [self, op] {
            if (self) (self.get()->*op)();
        };
    };
    for (int i = 0; i < TutorialManager::kStepCount; ++i) {
        const StepLook look = lookOf(i);
        Object* o = build::fill(overlay, "Step" + std::to_string(i));
        auto* step = o->addComponent<TutorialStep>();
        step->messageBox = messageBox(o, i, look);
        if (look.pointer) pointerArrow(o, *look.pointer);
        step->leftButton = look.skip;
        step->midButton = look.kind == Kind::Message;
        step->rightButton = look.retry;
        step->leftClickedEvent = call(&TutorialManager::skipTutorial);
        if (look.finish) step->midClickedEvent = call(&TutorialManager::finishTutorial);
        else step->midClickedEvent = [] { raise("nextStep"); };
        step->rightClickedEvent = call(&TutorialManager::resetStep);
        o->setActive(false);
        manager->steps.emplace_back(step);
    }
}

} // namespace scenes

// --- The picture pager ------------------------------------------------------------------

namespace scenes {

namespace {

// The pager's page marks and controls follow the page on view: the back control waits
// on the first page, and the last page offers to play instead of going on.
class PagerControls : public engine::Behaviour<PagerControls> {
public:
    engine::Ref<TutorialPanel> pager;
    std::vector<engine::Ref<engine::Image>> dots;
    engine::Ref<engine::Button> back;
    engine::ObjRef next, play;

    void lateUpdate() override {
        const TutorialPanel* p = pager.get();
        if (!p) return;
        const int n = static_cast<int>(p->imageArray.size());
        for (int i = 0; i < static_cast<int>(dots.size()); ++i)
            if (auto* d = dots[static_cast<std::size_t>(i)].get()) d->color = i == p->currentIndex ? theme::kAccent : theme::kCardLine;
        if (auto* b = back.get()) b->interactable = p->currentIndex > 0;
        const bool last = p->currentIndex >= n - 1;
        if (next && next->activeSelf() == last) next->setActive(!last);
        if (play && play->activeSelf() != last) play->setActive(last);
    }
    void remapRefs(const engine::CloneMap& m) override {
        pager.remap(m);
        for (auto& d : dots) d.remap(m);
        back.remap(m);
        next.remap(m);
        play.remap(m);
    }
};

constexpr Vec2 kPictureSize{860, 400};
constexpr float kArtY = 44;  // the drawing's centre in its picture; the caption goes below

Object* tiles(Object* parent, const std::string& name, const std::string& letters, Vec2 centre, float size) {
    using namespace build;
    const int n = static_cast<int>(letters.size());
    Object* row = rect(parent, name, {size * 1.1f * static_cast<float>(n), size}, centre);
    for (int i = 0; i < n; ++i) {
        const std::string letter(1, letters[static_cast<std::size_t>(i)]);
        const float x = (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * size * 1.1f;
        tile(row, "Tile" + std::to_string(i), letter, letter == "D" ? 2 : 1, {size, size}, {x, 0});
    }
    return row;
}

Object* felt(Object* parent, Vec2 size, Vec2 pos) {
    return build::panel(parent, "Table", size, pos, theme::kFelt, theme::kRoundLarge);
}

// One picture: its drawing above and its caption below, moved by its animator.
Object* picture(Object* frame, int index) {
    using namespace build;
    Object* p = rect(frame, "Picture" + std::to_string(index), kPictureSize, {});
    p->addComponent<PictureAnimator>();
    TextStyle caption = style(theme::kBody, theme::kInk);
    localLabel(p, "Caption", "tutorial_pager_" + std::to_string(index + 1), {kPictureSize.x - 80, 110},
               {0, -kPictureSize.y / 2 + 62}, caption);
    return p;
}

void dragPicture(Object* p) {
    using namespace build;
    Object* band = panel(p, "Queue", {680, 96}, {0, kArtY + 96}, theme::kBackgroundDeep, theme::kRoundSmall);
    tiles(band, "Letters", "RADARE", {0, 0}, 72);
    glyph(p, "Arrow", "\u25BC", 44, {0, kArtY + 14}, theme::kAccent);
    Object* table = felt(p, {520, 100}, {0, kArtY - 64});
    tiles(table, "Letters", "A", {0, 0}, 72);
}

void submitPicture(Object* p) {
    using namespace build;
    Object* table = felt(p, {480, 100}, {0, kArtY + 76});
    tiles(table, "Letters", "RADAR", {0, 0}, 72);
    glyph(p, "Check", theme::kGlyphCheck, 52, {300, kArtY + 76}, theme::kGood);
    Object* submit = panel(p, "Submit", {260, 68}, {0, kArtY - 44}, theme::kAccent, theme::kButtonFace);
    localLabel(submit, "Text", "game_submit", {240, 56}, {0, 3}, style(theme::kSmall + 4, theme::kInk, true));
}

void comboPicture(Object* p) {
    using namespace build;
    Object* combo = panel(p, "Combo", {560, 120}, {0, kArtY + 20}, theme::kPanel, theme::kRound);
    Object* level = panel(combo, "Level", {96, 80}, {-200, 0}, theme::kPanelLight, theme::kRoundSmall);
    label(level, "Text", "3X", {90, 60}, {0, 2}, style(40, theme::kTextLight, true));
    Object* bar = panel(combo, "Bar", {340, 30}, {50, -8}, theme::kPanelLight, theme::kPill);
    auto* fillImg = image(rect(bar, "Fill", {340, 30}), theme::kGood, theme::kPill);
    fillImg->fill = engine::Image::Fill::Horizontal;
    fillImg->fillAmount = 0.72f;
    localLabel(combo, "Caption", "game_combo", {200, 30}, {-30, 30}, style(theme::kCaption, theme::kTextMuted));
    glyph(p, "Up", "\u25B2", 40, {320, kArtY + 20}, theme::kGood);
}

void jokerPicture(Object* p) {
    using namespace build;
    struct Face {
        const std::string& sprite;
        const char* caption;
    };
    const Face faces[] = {{theme::kJoker2xReady, "game_joker_2x_name"},
                          {theme::kJokerLockReady, "game_joker_lock_name"},
                          {theme::kJokerTileReady, "game_joker_tile_name"}};
    float x = -220;
    for (const Face& f : faces) {
        Object* j = rect(p, f.caption, {120, 120}, {x, kArtY + 40});
        image(j, {1, 1, 1, 1}, f.sprite);
        localLabel(j, "Caption", f.caption, {200, 34}, {0, -84}, style(theme::kSmall, theme::kInkMuted, true));
        x += 220;
    }
}

void onlinePicture(Object* p) {
    using namespace build;
    Object* clock = panel(p, "Clock", {240, 96}, {-150, kArtY + 40}, theme::kPanel, theme::kPill);
    // A game's length: 150 s.
    label(clock, "Text", "02:30", {220, 80}, {}, style(52, theme::kTextLight, true));
    Object* podium = rect(p, "Podium", {150, 150}, {170, kArtY + 40});
    image(podium, theme::kCool, theme::kCircle);
    icon(podium, "Icon", theme::kIconPodium, {80, 80}, {0, 2});
}

} // namespace

void buildTutorialPager(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "TutorialPanelPopupBase", {1000, 700});
    TextStyle title = style(theme::kHeading, theme::kInk, true);
    localLabel(p.card, "Title", "tutorial_pager_title", {800, 64}, {0, p.size.y / 2 - 56}, title);

    Object* frame = rect(p.card, "Pictures", kPictureSize, {0, 40});
    // Pictures slide in and out of the frame, never over the card's edges.
    frame->addComponent<engine::Mask>();
    auto* pager = p.root->addComponent<TutorialPanel>();
    void (*draw[])(Object*) = {dragPicture, submitPicture, comboPicture, jokerPicture, onlinePicture};
    for (int i = 0; i < 5; ++i) {
        Object* pic = picture(frame, i);
        draw[i](pic);
        pager->imageArray.emplace_back(pic);
    }

    auto* controls = p.card->addComponent<PagerControls>();
    controls->pager = pager;
    Object* dots = rect(p.card, "Dots", {200, 20}, {0, -p.size.y / 2 + 150});
    for (int i = 0; i < 5; ++i) {
        Object* d = rect(dots, "Dot" + std::to_string(i), {16, 16}, {(static_cast<float>(i) - 2) * 32, 0});
        controls->dots.emplace_back(image(d, theme::kCardLine, theme::kCircle));
    }

    engine::Ref<PopupPanel> panel(p.panel);
    engine::Ref<TutorialPanel> self(pager);
    const float y = -p.size.y / 2 + 74;
    Object* back = textButton(p.card, "BackButton", "tutorial_pager_prev", {240, 80}, {-300, y}, on(pager, &TutorialPanel::preImage),
                              secondaryStyle(theme::kBody));
    ButtonLook* look = back->addComponent<ButtonLook>();
    look->fill = theme::kCool;
    look->text = theme::kTextLight;
    look->disabledFill = theme::kCardLine;
    look->disabledText = theme::kInkMuted;
    controls->back = back->getComponent<engine::Button>();
    controls->next = textButton(p.card, "NextButton", "tutorial_pager_next", {240, 80}, {300, y}, on(pager, &TutorialPanel::nextImage),
                                primaryStyle(theme::kBody));
    controls->play = textButton(p.card, "PlayButton", "tutorial_pager_finish", {240, 80}, {300, y},
                                [panel, self] {
                                    if (panel) panel->closePanel();
                                    if (self) self->finishTutorial();
                                },
                                primaryStyle(theme::kBody));
    controls->play->setActive(false);
    ButtonStyle close = quietStyle(theme::kSmall);
    close.fill = theme::kInkMuted;
    textButton(p.card, "CloseButton", "common_close", {200, 64}, {0, y}, [panel] {
        if (panel) panel->closePanel();
    }, close);
}

} // namespace scenes
