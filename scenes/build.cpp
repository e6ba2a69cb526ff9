/*
 * Composes scene objects from a small core: rect() and fill() create and place a child, image()
 * and text() put a drawing component on it, and the larger helpers combine these into buttons,
 * cards, tiles and the backdrop. Parts are found again by the child names given here, such as
 * "Text", so those names are part of the contract. Three components work on after building:
 * BackdropLetters and ButtonLook compare the present state with the last one shown and act only on
 * a change, while Spinner turns its object at each update.
 */
#include "scenes/build.h"

#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "screens/camera_aspect.h"

#include <array>
#include <cmath>

namespace build {

Object* camera() {
    Object* c = Object::create("Main Camera");
    c->addComponent<engine::Camera>();
    c->addComponent<CameraAspectRatio>();
    return c;
}

Object* canvas(const std::string& name) {
    Object* c = Object::create(name);
    auto* s = c->addComponent<engine::Space>();
    s->unitsHigh = 900;
    s->unitsWide = 1600;
    c->setRect({1600, 900});
    return c;
}

Object* rect(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Vec2 anchor, Vec2 pivot) {
    Object* o = Object::create(name, parent);
    o->setRect(size, anchor, pivot);
    // Set after the anchor and pivot, since the position is measured from the one to the other.
    o->setAnchoredPosition(pos);
    return o;
}

Object* fill(Object* parent, const std::string& name, float margin) {
    Object* o = Object::create(name, parent);
    // With anchors at opposite corners of the parent, the size is a difference from the parent's:
    // a margin of 12 gives -24, which is 12 on each side.
    o->setRect({-2 * margin, -2 * margin});
    o->setAnchors({0, 0}, {1, 1});
    o->setAnchoredPosition({0, 0});
    return o;
}

engine::Image* image(Object* o, Color c, const std::string& sprite, bool raycast) {
    auto* img = o->addComponent<engine::Image>();
    img->color = c;
    img->sprite = sprite;
    // Off unless asked for, so that decoration does not take presses meant for what lies behind
    // it.
    img->raycastTarget = raycast;
    return img;
}

Object* panel(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color c, const std::string& sprite) {
    Object* o = rect(parent, name, size, pos);
    image(o, c, sprite);
    return o;
}

TextStyle style(float size, Color color, bool heavy, engine::Align align) {
    TextStyle st;
    st.size = size;
    st.color = color;
    st.align = align;
    // Otherwise the font name stays empty, as in a default TextStyle.
    if (heavy) st.font = "heavy";
    return st;
}

engine::Label* text(Object* o, const std::string& s, const TextStyle& st) {
    auto* l = o->addComponent<engine::Label>();
    l->text = s;
    l->fontSize = st.size;
    l->color = st.color;
    l->bold = st.bold;
    l->align = st.align;
    l->valign = st.valign;
    l->font = st.font;
    return l;
}

// Returns the object, not the label on it; callers that need the label fetch the component.
Object* label(Object* parent, const std::string& name, const std::string& s, Vec2 size, Vec2 pos, const TextStyle& st) {
    Object* o = rect(parent, name, size, pos);
    text(o, s, st);
    return o;
}

Object* button(Object* parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 pos,
               std::function<void()> onClick, const ButtonStyle& st) {
    Object* o = rect(parent, name, size, pos);
    // The face is the surface that receives the button's presses, hence the raycast.
    image(o, st.fill, st.sprite, true);
    auto* b = o->addComponent<engine::Button>();
    // An empty action adds no listener, so callers may pass nullptr and attach one later.
    if (onClick) b->addListener(std::move(onClick));
    // The caption stretches with the button, 12 units inside its edges. textButton() looks it up
    // by this name.
    Object* t = fill(o, "Text", 12);
    TextStyle ts;
    ts.size = st.textSize;
    ts.color = st.textColor;
    ts.bold = st.bold;
    text(t, caption, ts);
    return o;
}

ButtonStyle primaryStyle(float textSize) {
    ButtonStyle st;
    st.fill = theme::kAccent;
    st.textColor = theme::kInk;
    st.textSize = textSize;
    // This sprite also makes textButton() raise the caption a little; the same holds for the other
    // two styles.
    st.sprite = theme::kButtonFace;
    return st;
}

ButtonStyle secondaryStyle(float textSize) {
    ButtonStyle st;
    st.fill = theme::kCool;
    st.textColor = theme::kTextLight;
    st.textSize = textSize;
    st.sprite = theme::kButtonFace;
    return st;
}

ButtonStyle quietStyle(float textSize) {
    ButtonStyle st;
    st.fill = theme::kPanelLight;
    st.textColor = theme::kTextLight;
    st.textSize = textSize;
    st.sprite = theme::kButtonFace;
    return st;
}

Object* textButton(Object* parent, const std::string& name, const std::string& key, Vec2 size, Vec2 pos,
                   std::function<void()> onClick, const ButtonStyle& style) {
    // The caption is left empty because localize() fills it from the key below.
    Object* b = button(parent, name, "", size, pos, std::move(onClick), style);
    // On a button face the caption goes up by 4.5% of the height: 3.24 units on a button 72 high.
    Object* t = b->find("Text");
    // The caption sits on the face, above the lip.
    if (style.sprite == theme::kButtonFace) t->setAnchoredPosition({0, size.y * 0.045f});
    localize(t, key);
    return b;
}

engine::Label* localize(Object* o, const std::string& key) {
    auto* l = o->getComponent<engine::Label>();
    // A label already on the object keeps its style and only has its text replaced; an object
    // without one gets a label in the default style.
    if (!l) l = text(o, "");
    o->addComponent<LocalizedText>()->key = key;
    // Without a manager the text stays as it is, and just the key is stored with the object.
    if (LocalizationManager::localizationManager) l->text = LocalizationManager::localized(key);
    return l;
}

Object* localLabel(Object* parent, const std::string& name, const std::string& key, Vec2 size, Vec2 pos,
                   const TextStyle& style) {
    Object* o = label(parent, name, "", size, pos, style);
    localize(o, key);
    return o;
}

engine::InputField* textField(Object* parent, const std::string& name, const std::string& placeholderKey, Vec2 size,
                              Vec2 pos, bool password) {
    Object* o = rect(parent, name, size, pos);
    image(o, theme::kCardLine, theme::kRoundSmall, true);
    TextStyle typed;
    typed.size = theme::kBody;
    typed.color = theme::kInk;
    typed.align = engine::Align::Left;
    // The box leaves 20 units at each side of the field. The placeholder has the same box and
    // alignment, so the hint stands where typing begins.
    Object* t = label(o, "Text", "", {size.x - 40, size.y - 12}, {0, 0}, typed);
    // Typed markup must appear as the characters entered, not be read as formatting.
    t->getComponent<engine::Label>()->richText = false;
    TextStyle hint = typed;
    hint.color = theme::kInkMuted;
    Object* h = localLabel(o, "Placeholder", placeholderKey, {size.x - 40, size.y - 12}, {0, 0}, hint);
    auto* f = o->addComponent<engine::InputField>();
    f->textLabel = t;
    f->placeholderLabel = h;
    f->password = password;
    f->characterLimit = 64;
    return f;
}

Object* icon(Object* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec2 pos, Color c) {
    Object* o = rect(parent, name, size, pos);
    image(o, c, sprite);
    return o;
}

Object* glyph(Object* parent, const std::string& name, const std::string& g, float size, Vec2 pos, Color c) {
    TextStyle st;
    st.size = size;
    st.color = c;
    st.font = "symbol";
    // The box follows the glyph's size: 40 gives 64 by 56.
    Object* o = label(parent, name, g, {size * 1.6f, size * 1.4f}, pos, st);
    // The size asked for is kept, even where the symbol is larger than its box.
    o->getComponent<engine::Label>()->shrinkToFit = false;
    return o;
}

Object* card(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color c, const std::string& sprite) {
    Object* o = rect(parent, name, size, pos);
    const bool pill = sprite == theme::kPill;
    // The shadow is larger than the card and lowered, so it shows mostly underneath: 18 more on
    // each side and 14 down leave 4 above and 32 below. For a pill, 12 more and 8 down leave 4
    // above and 20 below. Its size is fixed here, while the face stretches with the container.
    Object* shadow = rect(o, "Shadow", {size.x + (pill ? 24 : 36), size.y + (pill ? 24 : 36)}, {0, pill ? -8.f : -14.f});
    image(shadow, {1, 1, 1, 1}, pill ? theme::kPillShadow : theme::kSoftShadow);
    Object* face = fill(o, "Face");
    // The face catches presses, so that nothing behind a card reacts to them.
    image(face, c, sprite, true);
    return o;
}

Object* roundButton(Object* parent, const std::string& name, const std::string& iconSprite, const std::string& captionKey,
                    Vec2 pos, std::function<void()> onClick, Color fill) {
    const float d = theme::kRoundButton;
    Object* b = rect(parent, name, {d, d}, pos);
    image(b, fill, theme::kRoundFace, true);
    auto* btn = b->addComponent<engine::Button>();
    if (onClick) btn->addListener(std::move(onClick));
    // iconSprite may name a sprite or hold a symbol: when no sprite of that name is found, the
    // string itself is drawn as a glyph.
    if (engine::findSprite(iconSprite)) icon(b, "Icon", iconSprite, {d * 0.44f, d * 0.44f}, {0, d * 0.03f});
    else glyph(b, "Icon", iconSprite, d * 0.42f, {0, d * 0.04f});
    // An empty key leaves the caption out. Otherwise its box, 60 high, begins 4 units below the
    // button's edge and is 35 wider than the button on each side.
    if (!captionKey.empty()) {
        TextStyle cap;
        cap.size = theme::kCaption;
        cap.color = theme::kTextMuted;
        cap.bold = true;
        // Two lines at most, so that long captions wrap before they shrink.
        localLabel(b, "Caption", captionKey, {d + 70, 60}, {0, -d / 2 - 34}, cap)->getComponent<engine::Label>()->lineSpacing =
            0.9f;
    }
    return b;
}

Object* backButton(Object* parent, Vec2 pos, std::function<void()> onClick) {
    const float d = theme::kBackButton;
    Object* b = rect(parent, "Back", {d, d}, pos);
    image(b, theme::kIconButton, theme::kRoundFace, true);
    b->addComponent<engine::Button>()->addListener(std::move(onClick));
    icon(b, "Icon", theme::kIconBack, {d * 0.42f, d * 0.36f}, {0, d * 0.03f});
    return b;
}

Object* tile(Object* parent, const std::string& name, const std::string& letter, int value, Vec2 size, Vec2 pos) {
    Object* t = rect(parent, name, size, pos);
    image(t, theme::kTile, theme::kTileFace);
    TextStyle big;
    // The measures are shares of the tile's size, so a tile looks alike at any scale: 100 high
    // gives a letter of 58.
    big.size = size.y * 0.58f;
    big.color = theme::kInk;
    big.font = "heavy";
    // A two-digit value takes more of the corner: the letter makes room for it.
    const bool wide = value >= 10;
    label(t, "Letter", letter, {size.x, size.y * 0.8f}, {wide ? -size.x * 0.08f : 0, size.y * (wide ? 0.09f : 0.06f)},
          big);
    TextStyle small;
    small.size = size.y * (wide ? 0.17f : 0.2f);
    small.color = theme::kInk;
    small.bold = true;
    small.align = engine::Align::Right;
    // On a tile of 90 by 100, a value of 5 is set at size 20 in a box centred at (19.8, -30). A
    // value of 10 is set at size 17 and centred at (24.3, -33), closer to the corner, while its
    // letter moves 7.2 to the left.
    label(t, "Value", std::to_string(value), {size.x * 0.4f, size.y * 0.24f}, {size.x * (wide ? 0.27f : 0.22f), -size.y * (wide ? 0.33f : 0.3f)}, small);
    return t;
}

Object* logo(Object* parent, const std::string& name, Vec2 pos, float h) {
    const Vec2 size{h * 0.9f, h};
    // Wide enough for the three tiles: at h = 100 they are 90 wide and 100.8 apart, 291.6 in all,
    // inside a container of 306.
    Object* o = rect(parent, name, {size.x * 3.4f, h * 1.2f}, pos);
    Object* glow = rect(o, "Glow", {h * 5, h * 3.2f}, {0, 0});
    image(glow, theme::kGlowWarm, theme::kGlow);
    const std::array<const char*, 3> letters{"Q", "O", "R"};
    const std::array<int, 3> values{10, 2, 1};
    // The middle tile stands a little higher, like a word being laid.
    for (int i = 0; i < 3; ++i)
        tile(o, std::string("Tile") + letters[i], letters[i], values[i], size, {(i - 1) * size.x * 1.12f, i == 1 ? h * 0.1f : 0});
    return o;
}

Object* backdrop(Object* parent, const std::string& name) {
    Object* bg = rect(parent, name, {theme::kBgOverscan, theme::kCanvasH + 100}, {});
    image(bg, theme::kBackground);
    image(rect(bg, "GlowCool", {1700, 1400}, {-600, 320}), theme::kGlowCool, theme::kGlow);
    image(rect(bg, "GlowViolet", {1300, 1000}, {680, -380}), Color::hex(0x7b5cd6, 0.22f), theme::kGlow);
    image(rect(bg, "Floor", {2800, 800}, {0, -700}), Color::hex(0x0b132b, 1), theme::kGlow);
    // Faint tiles drifting behind everything: the game's letters as a texture.
    struct Faint {
        const char* letter;
        float x, y, h, turn;
    };
    static constexpr std::array<Faint, 9> kFaint{{{"K", -700, 300, 130, -14},
                                                  {"E", -470, -250, 100, 11},
                                                  {"L", -760, -120, 90, 20},
                                                  {"I", 690, 230, 120, 12},
                                                  {"M", 470, 360, 84, -9},
                                                  {"S", 760, -110, 96, -18},
                                                  {"W", -230, 400, 76, 8},
                                                  {"C", 250, -400, 88, -6},
                                                  {"A", -80, -420, 70, 16}}};
    Object* layer = fill(bg, "Tiles");
    // Sits on the layer that holds the tiles and is handed their labels in the loop below.
    auto* letters = layer->addComponent<BackdropLetters>();
    for (const Faint& f : kFaint) {
        Object* t = rect(layer, f.letter, {f.h * 0.9f, f.h}, {f.x, f.y});
        image(t, {1, 1, 1, 0.05f}, theme::kRoundSmall);
        TextStyle st;
        st.size = f.h * 0.6f;
        st.color = {1, 1, 1, 0.09f};
        st.font = "heavy";
        // The order matters: BackdropLetters::update() pairs labels and letters by index, so
        // kFaint and both of its letter sets have to list the tiles in the same order.
        letters->letters.push_back(label(t, "Letter", f.letter, {f.h, f.h}, {}, st)->getComponent<engine::Label>());
        // Turns the whole tile, and the letter with it as its child.
        t->setLocalEulerAngles({0, 0, f.turn});
    }
    return bg;
}

void BackdropLetters::update() {
    const auto* lm = LocalizationManager::localizationManager.get();
    // Without a manager the language is empty, which equals the initial shown_, so the letters set
    // by backdrop() stay.
    const std::string lang = lm ? lm->currentLanguage : "";
    if (lang == shown_) return;
    // Remembered before the letters are set, so the work is done once per switch and other frames
    // end at the comparison.
    shown_ = lang;
    // The same tiles, with letters only the language in use has where it has them.
    static constexpr std::array<const char*, 9> kTurkish{"K", "E", "L", "İ", "M", "Ş", "Ğ", "Ç", "A"};
    static constexpr std::array<const char*, 9> kEnglish{"K", "E", "L", "I", "M", "S", "W", "C", "A"};
    // Any language other than "tr" gets the English set, which matches the letters the tiles are
    // built with.
    const auto& set = lang == "tr" ? kTurkish : kEnglish;
    // Bounded by both lists, so a shorter list of labels is fine.
    for (std::size_t i = 0; i < letters.size() && i < set.size(); ++i)
        if (auto* l = letters[i].get()) l->text = set[i];
}

void Spinner::update() {
    engine::Vec3 r = object().localEulerAngles();
    // Unscaled time is what keeps it turning during a pause. At -300 degrees a second a full turn
    // takes 1.2 s.
    r.z += degreesPerSecond * engine::time().unscaledDeltaTime;
    // Keeps the angle small, so that float precision does not wear off in a long run. The
    // remainder keeps its sign: -365 becomes -5, the same direction on screen.
    if (r.z < -360 || r.z > 360) r.z = std::fmod(r.z, 360.f);
    object().setLocalEulerAngles(r);
}

void ButtonLook::start() {
    // A white tint changes nothing, so the button's own fading does not come on top of the
    // disabled colours set by apply().
    if (auto* b = getComponent<engine::Button>()) b->disabledTint = {1, 1, 1, 1};
}

void ButtonLook::lateUpdate() {
    auto* b = getComponent<engine::Button>();
    // An object without a button counts as disabled.
    const bool on = b && b->interactable;
    // shown_ starts at -1, which is neither state, so the first pass applies the colours whatever
    // the button's state. Running late in the frame lets it see a change of interactable made in
    // that frame's updates.
    if (static_cast<int>(on) != shown_) apply(on);
}

void ButtonLook::apply(bool on) {
    // Colours are written only on a change of state, so a new fill or text colour set after that
    // shows at the next switch.
    shown_ = on;
    if (auto* img = getComponent<engine::Image>()) img->color = on ? fill : disabledFill;
    std::vector<engine::Label*> labels;
    object().getComponentsInChildren<engine::Label>(labels, true);
    for (auto* l : labels) l->color = on ? text : disabledText;
}

engine::ScrollView* scrollView(Object* parent, const std::string& name, Vec2 size, Vec2 pos) {
    Object* frame = rect(parent, name, size, pos);
    auto* sv = frame->addComponent<engine::ScrollView>();
    // The viewport fills the frame, and its mask cuts off the content that reaches beyond it.
    Object* vp = fill(frame, "Viewport");
    vp->addComponent<engine::Mask>();
    // The viewport catches presses between rows, so the view can be dragged anywhere.
    image(vp, {1, 1, 1, 0}, "", true);
    Object* content = Object::create("Content", vp);
    content->setRect({0, 0}, {0.5f, 1}, {0.5f, 1});
    // Anchored along the viewport's top edge with no extra width, the content is as wide as the
    // viewport. Its pivot is at the top, so it grows downwards from there; its height starts at 0
    // and is left to whatever fills it.
    content->setAnchors({0, 1}, {1, 1});
    content->setAnchoredPosition({0, 0});
    // The scroll view works through these two references, so both objects have to exist first.
    sv->viewport = vp;
    sv->content = content;
    return sv;
}

} // namespace build
