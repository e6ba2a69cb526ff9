// The game screen: the heads-up display on game1 (score, clock, combo bar, the accept
// control, the joker controls, the last-seconds glow) and the play area on game2 (a world
// of 250 x 140 units with the letter queue, the table, the bin, the drop zones, the
// templates and the sounds).
#include "letter_play/bin.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/game_timeout_animation.h"
#include "letter_play/joker_check.h"
#include "letter_play/keyboard_play.h"
#include "letter_play/letter_queue.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_anim.h"
#include "letter_play/tile_tags.h"
#include "letter_play/word_check.h"
#include "platform/audio.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

#include <algorithm>

namespace scenes {

namespace {

using build::Object;
using build::style;
using engine::Color;
using engine::Vec2;

// --- Layout of the world (units; the canvas is 6.4 canvas units per world unit) -------
constexpr float kWorldScale = 6.4f;
constexpr float kTile = 20;
constexpr float kQueueY = 38;
constexpr float kTableY = -12;
constexpr float kHeadX = -125;        // the head starts at the left edge; slot 1 is fully seen
constexpr float kNewTileX = 150;      // tiles are made off the right edge
constexpr float kBinX = 110;
constexpr float kOffscreenY = -95;    // the joker tile's template, below the bottom edge

// --- Looks ----------------------------------------------------------------------------
// Rim and stitching shade whatever colour the felt has.
const Color kFeltRim = Color::hex(0x000000, 0.38f);
const Color kFeltLine = Color::hex(0xffffff, 0.16f);
// While the doubling is in force the felt turns to a deep bronze, under which the
// orange joker tile still stands out.
const Color kFeltDouble = Color::hex(0x6e4712);
const Color kBand = Color::hex(0x0b132b, 0.55f);
const Color kBandRail = Color::hex(0x4ea8de, 0.35f);

const std::string kSlotSprite = "tileSlot";
const std::string kTableSprite = "tableFelt";
const std::string kBinSprite = "binFace";
const std::string kBinIcon = "iconBin";
const std::string kEdgeGlow = "edgeGlow";
const std::string kBandSprite = "queueBand";

// The joker controls' faces: available, in force and used up.
struct JokerLook {
    const std::string& ready;
    const std::string& active;
    const std::string& used;
};
const JokerLook kDoubleLook{theme::kJoker2xReady, theme::kJoker2xActive, theme::kJoker2xUsed};
const JokerLook kLockLook{theme::kJokerLockReady, theme::kJokerLockActive, theme::kJokerLockUsed};
const JokerLook kTileLook{theme::kJokerTileReady, theme::kJokerTileActive, theme::kJokerTileUsed};

using Shape = engine::SpriteShape;

Shape box(float x, float y, float w, float h, float radius, Color c) {
    Shape s;
    s.kind = Shape::Kind::RoundRect;
    s.x = x, s.y = y, s.w = w, s.h = h;
    s.radius = radius;
    s.color = c;
    return s;
}

Shape poly(std::vector<Vec2> pts, Color c) {
    Shape s;
    s.kind = Shape::Kind::Polygon;
    s.points = std::move(pts);
    s.color = c;
    return s;
}

// Sprites of the play area; their corner radii are in world units.
void registerPlaySprites() {
    engine::registerSprite(kSlotSprite, {{box(0, 0, 1, 1, 3, {1, 1, 1, 0.55f}), box(0.08f, 0.08f, 0.84f, 0.84f, 2.2f, {1, 1, 1, 0.35f})}});
    engine::registerSprite(kTableSprite, {{box(0, 0, 1, 1, 6, {0.55f, 0.55f, 0.55f, 1}),
                                           box(0.008f, 0.06f, 0.984f, 0.92f, 5, {1, 1, 1, 1}),
                                           box(0.02f, 0.12f, 0.96f, 0.78f, 4, {0.86f, 0.86f, 0.86f, 0.35f})}});
    engine::registerSprite(kBandSprite, {{box(0, 0, 1, 1, 4, {1, 1, 1, 1})}});
    engine::registerSprite(kBinSprite, {{box(0, 0, 1, 1, 4, {0.62f, 0.62f, 0.62f, 1}), box(0, 0.07f, 1, 0.93f, 4, {1, 1, 1, 1})}});
    const Color white{1, 1, 1, 1};
    const Color groove{0, 0, 0, 0.28f};
    engine::registerSprite(kBinIcon, {{box(0.38f, 0.86f, 0.24f, 0.1f, 0.6f, white), box(0.1f, 0.76f, 0.8f, 0.1f, 0.5f, white),
                                       poly({{0.18f, 0.7f}, {0.82f, 0.7f}, {0.74f, 0.04f}, {0.26f, 0.04f}}, white),
                                       box(0.34f, 0.14f, 0.06f, 0.46f, 0.3f, groove), box(0.47f, 0.14f, 0.06f, 0.46f, 0.3f, groove),
                                       box(0.6f, 0.14f, 0.06f, 0.46f, 0.3f, groove)}});
    // A glow along the four edges, strongest at the rim.
    std::vector<Shape> edge;
    const float bands[] = {0.004f, 0.009f, 0.016f, 0.026f};
    const float alphas[] = {0.5f, 0.3f, 0.16f, 0.08f};
    for (int i = 0; i < 4; ++i) {
        const float t = bands[i];
        const Color c{1, 1, 1, alphas[i]};
        edge.push_back(box(0, 0, t, 1, 0, c));
        edge.push_back(box(1 - t, 0, t, 1, 0, c));
        edge.push_back(box(0, 0, 1, t * 1.78f, 0, c));
        edge.push_back(box(0, 1 - t * 1.78f, 1, t * 1.78f, 0, c));
    }
    engine::registerSprite(kEdgeGlow, {std::move(edge)});
}

// Short blips: a soft tock, a light tick, a bright two-note chime and a low buzz.
void registerPlaySounds() {
    engine::registerSound("tile.stack", engine::synthTone(520, 240, 0.08f, 0.35f));
    engine::registerSound("tile.swap", engine::synthTone(1750, 1450, 0.035f, 0.22f));
    engine::SoundClip chime = engine::synthTone(880, 880, 0.09f, 0.3f);
    const engine::SoundClip high = engine::synthTone(1318, 1318, 0.18f, 0.3f);
    chime.samples.insert(chime.samples.end(), high.samples.begin(), high.samples.end());
    engine::registerSound("word.accept", std::move(chime));
    engine::registerSound("word.reject", engine::synthTone(150, 110, 0.24f, 0.3f));
}

engine::AudioSource* sound(Object* parent, const std::string& name, const std::string& clip) {
    auto* a = Object::create(name, parent)->addComponent<engine::AudioSource>();
    a->clip = clip;
    return a;
}

Object* zone(Object* world, const std::string& name, Vec2 size, Vec2 pos) {
    Object* z = Object::create(name, world);
    z->setRect(size);
    z->setLocalPosition({pos.x, pos.y, 0});
    return z;
}

engine::Label* worldText(Object* o, const std::string& s, float size, Color c, int layer, const std::string& font = "heavy") {
    build::TextStyle st;
    st.size = size;
    st.color = c;
    st.font = font;
    auto* l = build::text(o, s, st);
    l->layer = layer;
    l->shrinkToFit = false;
    l->wrap = false;
    return l;
}

// The letter-tile template: a face, the letter, and its value in the lower right corner.
Object* letterTileTemplate(Object* world, Object* plc) {
    Object* t = Object::create("letterTile", world);
    t->setRect({kTile, kTile});
    t->setLocalPosition({kNewTileX, kQueueY, 0});
    t->setTag(std::string(letter_play::kLetterTileTag));
    auto* d = t->addComponent<Draggable2d>();
    d->plcPrefab = plc;
    t->addComponent<Placeholder>();
    auto* anim = t->addComponent<tileAnim>();
    anim->tileColor = theme::kTile;
    anim->acceptColor = theme::kGood;
    anim->rejectColor = theme::kBad;

    Object* face = build::rect(t, "Image", {kTile, kTile});
    build::image(face, theme::kTile, theme::kTileFace, true)->layer = Draggable2d::kRestLayer;
    Object* letter = build::rect(t, "letter", {kTile, kTile * 0.8f}, {0, kTile * 0.07f});
    worldText(letter, "A", kTile * 0.6f, theme::kInk, Draggable2d::kRestLayer + 1);
    Object* value = build::rect(t, "value", {kTile * 0.4f, kTile * 0.26f}, {kTile * 0.27f, -kTile * 0.3f});
    auto* v = worldText(value, "1", kTile * 0.23f, theme::kInkMuted, Draggable2d::kRestLayer + 1, "");
    v->bold = true;
    v->align = engine::Align::Right;
    t->setActive(false);
    return t;
}

// The placeholder template: an empty queue slot shows a faint outline.
Object* placeholderTemplate(Object* world) {
    Object* p = Object::create("placeholderTemplate", world);
    p->setRect({kTile, kTile});
    p->setLocalPosition({0, kOffscreenY, 0});
    p->setTag(std::string(letter_play::kLetterTileTag));
    p->addComponent<Placeholder>();
    Object* outline = build::rect(p, "Outline", {kTile - 1, kTile - 1});
    build::image(outline, Color::hex(0xf5f7fa, 0.16f), kSlotSprite)->layer = 9;
    p->setActive(false);
    return p;
}

// The joker tile template ("*", worth nothing), waiting below the screen near its control.
void jokerTemplates(Object* world, Object* plc, float x) {
    Object* t = Object::create("jokerTile2d", world);
    t->setRect({kTile, kTile});
    t->setLocalPosition({x, kOffscreenY, 0});
    t->setTag(std::string(letter_play::kJokerTemplateTag));
    auto* d = t->addComponent<Draggable2d>();
    d->plcPrefab = plc;
    // Assigned by size and character: g++ 12 warns wrongly about a one-letter literal here.
    d->tileLetter.assign(1, '*');
    d->tileValue = 0;
    t->addComponent<Placeholder>();
    auto* anim = t->addComponent<tileAnim>();
    anim->tileColor = theme::kAccent;
    anim->acceptColor = theme::kGood;
    anim->rejectColor = theme::kBad;
    build::image(build::rect(t, "Bg", {kTile, kTile}), theme::kAccent, theme::kTileFace, true)->layer = Draggable2d::kRestLayer;
    Object* fg = build::rect(t, "Fg", {kTile, kTile * 0.8f}, {0, kTile * 0.06f});
    worldText(fg, theme::kGlyphStar, kTile * 0.55f, theme::kInk, Draggable2d::kRestLayer + 1, "symbol");

    Object* slot = Object::create("jokerPlaceholder2d", world);
    slot->setRect({kTile, kTile});
    slot->setLocalPosition({x, kOffscreenY, 0});
    slot->addComponent<Placeholder>();
}

// --- Verdicts and states by shape --------------------------------------------------------

// A check mark for an accepted word and a cross for a rejected one, beside the table's
// worth for a moment: the verdict reads without telling two colours apart.
class VerdictMark : public engine::Behaviour<VerdictMark> {
public:
    engine::Ref<engine::Label> label;
    engine::Color acceptColor, rejectColor;
    static constexpr float kShown = 0.9f, kFade = 0.3f;

    void show(bool accepted) {
        auto* l = label.get();
        if (!l) return;
        l->text = accepted ? theme::kGlyphCheck : theme::kGlyphCross;
        l->color = accepted ? acceptColor : rejectColor;
        left_ = kShown;
    }
    void update() override {
        auto* l = label.get();
        if (!l || left_ <= 0) return;
        left_ -= engine::deltaTime();
        l->color.a = left_ <= 0 ? 0 : std::min(1.f, left_ / kFade);
    }
    void remapRefs(const engine::CloneMap& m) override { label.remap(m); }

private:
    float left_ = 0;
};

// Shows its target while its source is active: the lock on the combo bar while the hold
// joker's ring is on, so a held bar reads by its shape as well as its colour.
class FollowActive : public engine::Behaviour<FollowActive> {
public:
    engine::ObjRef source, target;
    void lateUpdate() override {
        Object* t = target.get();
        if (!t) return;
        const bool on = source && source->activeSelf();
        if (t->activeSelf() != on) t->setActive(on);
    }
    void remapRefs(const engine::CloneMap& m) override {
        source.remap(m);
        target.remap(m);
    }
};

// --- The heads-up display ---------------------------------------------------------------

struct Hud {
    engine::Label* score = nullptr;
    engine::Label* clock = nullptr;
    engine::Label* comboLevel = nullptr;
    engine::Image* comboFill = nullptr;
    ScoreAnimation* pop = nullptr;
    engine::Button* accept = nullptr;
    Object* j2x = nullptr;
    Object* jLock = nullptr;
    Object* jTile = nullptr;
};

constexpr float kJokerSize = 104;

// A joker control: its face (one of three sprites), its name under it, and the count of
// that joker, shown in online games.
Object* jokerControl(Object* parent, const std::string& name, const std::string& captionKey, Vec2 pos,
                     const JokerLook& look) {
    const float d = kJokerSize;
    Object* b = build::rect(parent, name, {d, d}, pos);
    build::image(b, {1, 1, 1, 1}, look.ready, true);
    // The sprites carry the control's state; the button must not fade them.
    b->addComponent<engine::Button>()->disabledTint = {1, 1, 1, 1};
    build::localLabel(b, "Caption", captionKey, {170, 30}, {0, -d * 0.5f - 20}, style(theme::kCaption - 2, theme::kTextMuted));
    Object* count = build::rect(b, "Count", {44, 32}, {d * 0.36f, d * 0.38f});
    build::image(count, theme::kCard, theme::kPill);
    build::text(build::rect(count, "Text", {40, 30}, {0, 1}), "0", style(theme::kCaption, theme::kInk, true));
    count->setActive(false);
    return b;
}

Hud buildHud(Object* game1) {
    using namespace build;
    Hud h;
    const float y = 386;

    backButton(game1, {-730, y}, backAsKey);

    Object* scoreCard = panel(game1, "ScorePanel", {270, 96}, {-500, y}, theme::kChip, theme::kRound);
    localLabel(scoreCard, "Caption", "game_score", {240, 30}, {0, 24}, style(theme::kCaption, theme::kTextMuted));
    h.score = text(rect(scoreCard, "scoreBox", {240, 56}, {0, -12}), "0", style(46, theme::kAccent, true));

    Object* clock = panel(game1, "ClockPanel", {250, 96}, {0, y}, theme::kChip, theme::kPill);
    h.clock = text(rect(clock, "remainingTime", {230, 80}, {0, 0}), "02:30", style(56, theme::kTextLight, true));

    Object* combo = panel(game1, "ComboPanel", {400, 96}, {480, y}, theme::kChip, theme::kRound);
    // The level is a square plate, so that it never reads as the round orange 2x joker.
    Object* level = rect(combo, "ComboLevel", {78, 64}, {-148, 0});
    image(level, theme::kPanelLight, theme::kRoundSmall);
    image(rect(level, "Rule", {60, 4}, {0, -24}), theme::kCool, theme::kPill);
    h.comboLevel = text(rect(level, "comboText", {74, 46}, {0, 4}), "1X", style(30, theme::kTextLight, true));
    localLabel(combo, "Caption", "game_combo", {250, 30}, {44, 22}, style(theme::kCaption, theme::kTextMuted))
        ->getComponent<engine::Label>()
        ->align = engine::Align::Left;
    Object* bar = rect(combo, "ComboBar", {250, 22}, {44, -16});
    image(bar, theme::kPanelLight, theme::kPill);
    h.comboFill = image(rect(bar, "comboImage", {250, 22}), theme::kComboLow, theme::kPill);
    h.comboFill->fill = engine::Image::Fill::Horizontal;
    h.comboFill->fillAmount = 0;

    // The preview of the table's worth, and the score that flies up when a word counts.
    Object* popArea = rect(game1, "PopScoreArea", {0, 0}, {0, 22});
    Object* pop = rect(popArea, "popScore", {240, 60}, {0, 30});
    text(pop, "0", style(40, theme::kTextLight, true));
    h.pop = pop->addComponent<ScoreAnimation>();
    h.pop->acceptColor = theme::kGood;
    h.pop->normalColor = theme::kTextLight;

    Object* accept = textButton(game1, "AcceptButton", "game_submit", {400, 112}, {0, -300}, nullptr,
                                primaryStyle(theme::kHeading));
    h.accept = accept->getComponent<engine::Button>();

    h.j2x = jokerControl(game1, "J2x", "game_joker_2x_name", {-650, -314}, kDoubleLook);
    // While the bar is held a lock sits on it.
    Object* heldMark = rect(game1->find("ComboPanel")->find("ComboBar"), "HeldMark", {22, 22}, {0, 0});
    image(heldMark, theme::kInk, theme::kIconLock);
    heldMark->setActive(false);
    // The hold's timer uncovers the used-up face beneath it as it runs down.
    image(rect(game1, "JLockTrack", {kJokerSize, kJokerSize}, {-510, -314}), {1, 1, 1, 1}, theme::kJokerLockUsed);
    h.jLock = jokerControl(game1, "JLock", "game_joker_lock_name", {-510, -314}, kLockLook);
    h.jLock->getComponent<engine::Image>()->fill = engine::Image::Fill::Radial360;
    Object* held = rect(h.jLock, "Active", {kJokerSize + 22, kJokerSize + 22}, {0, 0});
    image(held, Color::hex(0x4ea8de, 0.85f), theme::kRing);
    held->setActive(false);
    auto* follow = game1->addComponent<FollowActive>();
    follow->source = held;
    follow->target = heldMark;
    // The count stays readable over the ring.
    h.jLock->find("Count")->setAsLastSibling();
    h.jTile = jokerControl(game1, "JTile", "game_joker_tile_name", {-370, -314}, kTileLook);
    return h;
}

// The joker controls' behaviour: offered, pressed and given back by JokerCheck, their
// looks by the three display components.
JokerCheck* wireJokers(Object* game1, const Hud& h, DropZone2d* table, engine::Image* tableBg, bool tutorial) {
    auto* check = game1->addComponent<JokerCheck>();
    check->isTutorial = tutorial;
    check->j2x = h.j2x;
    check->jLock = h.jLock;
    check->jTile = h.jTile;
    check->table = table;
    h.j2x->getComponent<engine::Button>()->addListener(build::on(check, &JokerCheck::activate2xJoker));
    h.jLock->getComponent<engine::Button>()->addListener(build::on(check, &JokerCheck::activateLockJoker));
    h.jTile->getComponent<engine::Button>()->addListener(build::on(check, &JokerCheck::activateTileJoker));
    if (!tutorial) {
        // A joker's first press is explained at the bottom right, where it hides no tile,
        // neither the queue nor the clock.
        using namespace build;
        Object* hint = panel(game1, "JokerHint", {480, 112}, {510, -314}, theme::kChip, theme::kPill);
        label(hint, "Text", "", {440, 100}, {0, 0}, style(theme::kSmall, theme::kTextLight));
        hint->setActive(false);
        check->hint = hint;
    }

    auto* dbl = h.j2x->addComponent<J2XAnim>();
    dbl->tableBgJoker = tableBg;
    dbl->activeTableColor = kFeltDouble;
    dbl->deactiveTableColor = theme::kFelt;
    dbl->preActiveSprite = kDoubleLook.ready;
    dbl->activeSprite = kDoubleLook.active;
    dbl->deactiveSprite = kDoubleLook.used;

    auto* lock = h.jLock->addComponent<JLockAnim>();
    lock->barImage = h.comboFill;
    lock->jokerBar = theme::kComboHeld;
    lock->normalBar = theme::kComboLow;
    lock->activeImage = h.jLock->find("Active");
    lock->preActiveSprite = kLockLook.ready;
    lock->activeSprite = kLockLook.active;
    lock->deactiveSprite = kLockLook.used;

    auto* tile = h.jTile->addComponent<JTileAnim>();
    tile->preActiveSprite = kTileLook.ready;
    tile->activeSprite = kTileLook.active;
    tile->deactiveSprite = kTileLook.used;
    return check;
}

void buildLastSeconds(Object* game1) {
    using namespace build;
    Object* holder = Object::create("LastSecondsAnim", game1);
    auto* anim = holder->addComponent<LastSecondsAnimator>();
    holder->addComponent<GameTimeoutAnimation>()->anim = anim;

    Object* glow = fill(game1, "LastSeconds");
    auto* img = image(glow, Color(theme::kBad.r, theme::kBad.g, theme::kBad.b, 0), kEdgeGlow);
    // Between the queue and the table, where the eye is.
    Object* note = panel(glow, "Note", {320, 48}, {0, 116}, Color::hex(0xe63946, 0.92f), theme::kPill);
    localLabel(note, "Text", "game_last_seconds", {300, 40}, {0, 0}, style(theme::kCaption, theme::kTextLight, true));
    glow->setActive(false);
    anim->glow = img;
}

} // namespace

PlayScreen buildPlayScreen(Object* game1, Object* game2, bool tutorial) {
    using namespace build;
    theme::registerSprites();
    registerPlaySprites();
    registerPlaySounds();

    const Hud hud = buildHud(game1);
    // The tutorial has no time limit: its clock stands still.
    if (!tutorial) buildLastSeconds(game1);

    // Tiles made off the right edge stay out of the neighbouring screens while sliding.
    game2->addComponent<engine::Mask>();
    Object* world = Object::create("World", game2);
    world->addComponent<engine::Space>();
    world->setLocalScale({kWorldScale, kWorldScale, 1});

    // The queue's band across the top, with a rail under the tiles.
    Object* band = rect(world, "QueueBand", {264, 28}, {0, kQueueY});
    image(band, kBand, kBandSprite)->layer = 1;
    image(rect(world, "QueueRail", {264, 0.6f}, {0, kQueueY - 12.5f}), kBandRail)->layer = 2;

    // The table: a felt strip with the row of tiles on it and the bin at its right.
    Object* tableBg = rect(world, "TableBg", {196, 32}, {-4, kTableY});
    auto* felt = image(tableBg, theme::kFelt, kTableSprite);
    felt->layer = 2;
    image(rect(tableBg, "Stitch", {186, 0.5f}, {0, -13}), kFeltLine)->layer = 3;
    image(rect(tableBg, "Rim", {196, 1.2f}, {0, 15.4f}), kFeltRim)->layer = 3;

    Object* plc = placeholderTemplate(world);
    Object* queueObj = Object::create("Queue", world);
    Object* head = Object::create("QueueHead", world);
    head->setLocalPosition({kHeadX, kQueueY, 0});
    head->setActive(false);
    Object* tileTpl = letterTileTemplate(world, plc);

    Object* table = Object::create("Table", world);
    table->setLocalPosition({-4, kTableY, 0});
    auto* drop = table->addComponent<DropZone2d>();
    drop->acceptButton = hud.accept;
    Object* banner = rect(table, "Banner", {160, 14}, {0, -13});
    auto* bannerLabel = worldText(banner, "", 9, theme::kGood, 20);
    banner->setLocalScale({0, 0, 1});

    Object* bin = rect(world, "Bin", {22, 28}, {kBinX, kTableY});
    image(bin, theme::kPanelLight, kBinSprite, true)->layer = 4;
    image(rect(bin, "Icon", {13, 15}, {0, 2}), Color::hex(0xf5f7fa, 0.85f), kBinIcon)->layer = 5;
    bin->addComponent<Bin>()->table = table;
    Object* binCaption = rect(bin, "Caption", {30, 6}, {0, -18});
    worldText(binCaption, "", 3.6f, theme::kTextMuted, 5, "");
    localize(binCaption, "game_bin");

    zone(world, "QueueZone", {320, 46}, {0, 47});
    zone(world, "TableZoneUp", {320, 20}, {0, 14});
    zone(world, "TableZone", {212, 44}, {-6, -18});
    zone(world, "BinZone", {28, 40}, {kBinX, kTableY});

    sound(world, "stackTile", "tile.stack");
    sound(world, "swapTile", "tile.swap");
    auto* acceptSound = sound(world, "acceptSound", "word.accept");
    auto* rejectSound = sound(world, "rejectSound", "word.reject");

    // The letter joker's tile rises from below its control into the row.
    jokerTemplates(world, plc, -370 / kWorldScale);

    auto* queue = queueObj->addComponent<LetterQueue>();
    queue->letterTile = tileTpl;
    queue->queuePlaceholder = head;
    // The tutorial has no time limit, so its clock shows none rather than a stopped 02:30.
    if (tutorial) hud.clock->text = "\u221E";
    else queue->remainingTimeText = hud.clock;
    queue->endColor1 = theme::kBad;
    queue->endColor2 = theme::kTextLight;

    auto* check = table->addComponent<WordCheck>();
    check->isTutorial = tutorial;
    check->comboTextBox = hud.comboLevel;
    check->comboImage = hud.comboFill;
    check->comboLeft = theme::kComboLow;
    check->comboMid = theme::kComboMid;
    check->comboRight = theme::kComboHigh;
    check->comboJokerColor = theme::kComboHeld;
    check->acceptColor = theme::kGood;
    check->scoreBox = hud.score;
    check->scrAnim = hud.pop;
    check->accept = acceptSound;
    check->reject = rejectSound;
    check->bannerText = bannerLabel;
    Object* verdict = rect(game1, "Verdict", {80, 80}, {-170, 52});
    auto* verdictLabel = text(verdict, "", style(64, theme::kGood, true));
    verdictLabel->font = "symbol";
    auto* mark = verdict->addComponent<VerdictMark>();
    mark->label = verdictLabel;
    mark->acceptColor = theme::kGood;
    // A mark needs 3:1 against the ground; a dark "bad" gives way to the light text colour.
    mark->rejectColor = theme::contrastRatio(theme::kBad, theme::kBackground) >= 3 ? theme::kBad : theme::kTextLight;
    engine::Ref<VerdictMark> markRef(mark);
    check->onVerdict = [markRef](bool accepted) {
        if (auto* m = markRef.get()) m->show(accepted);
    };
    engine::Ref<WordCheck> checkRef(check);
    hud.accept->addListener([checkRef] {
        if (auto* c = checkRef.get()) c->getWordFromTable();
    });

    auto* keys = world->addComponent<KeyboardPlay>();
    keys->isTutorial = tutorial;
    keys->queueObject = queueObj;
    keys->tableObject = table;
    keys->acceptButton = hud.accept;
    keys->jokerButtons = {hud.j2x->getComponent<engine::Button>(), hud.jLock->getComponent<engine::Button>(),
                          hud.jTile->getComponent<engine::Button>()};

    PlayScreen screen;
    screen.jokers = wireJokers(game1, hud, drop, felt, tutorial);
    screen.queue = queue;
    screen.table = table;
    return screen;
}

void buildGameScreen(Object* game1, Object* game2) { buildPlayScreen(game1, game2, false); }

} // namespace scenes
