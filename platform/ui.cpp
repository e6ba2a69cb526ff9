// Behaviour of the UI pieces; their drawing is in the renderer.
#include "platform/ui.h"

#include <algorithm>

namespace engine {

// --- Sprites --------------------------------------------------------------------------

namespace {
// A function-local static is built at first use, so a sprite registered by another file's static
// initialiser already finds the map.
std::map<std::string, SpriteDef>& sprites() {
    static std::map<std::string, SpriteDef> s;
    return s;
}
int g_spriteGeneration = 0;
} // namespace

// Registering a known name replaces its shapes in place and still raises the generation, so
// drawings cached from the old shapes can be told apart.
void registerSprite(const std::string& name, SpriteDef def) {
    sprites()[name] = std::move(def);
    ++g_spriteGeneration;
}

// The pointer stays good across later registrations, since map nodes do not move and nothing here
// erases them; registering the same name again changes what it points to.
const SpriteDef* findSprite(const std::string& name) {
    auto it = sprites().find(name);
    return it == sprites().end() ? nullptr : &it->second;
}

int spriteGeneration() { return g_spriteGeneration; }

// Drops only the tags it knows and keeps all other text, including a '<' that has no '>' after it:
// "<b>Hi</b> <x>" gives "Hi <x>".
std::string plainText(const std::string& rich) {
    std::string out;
    out.reserve(rich.size());
    for (size_t i = 0; i < rich.size(); ++i) {
        if (rich[i] == '<') {
            const size_t close = rich.find('>', i);
            if (close != std::string::npos) {
                std::string_view tag(rich.data() + i + 1, close - i - 1);
                // With the slash gone, one test covers both forms: "</color>" and
                // "<color=#ff0000>" both start with "color".
                if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
                if (tag == "b" || tag == "i" || tag.starts_with("color") || tag.starts_with("size")) {
                    i = close;
                    continue;
                }
            }
        }
        out += rich[i];
    }
    return out;
}

// --- Button ---------------------------------------------------------------------------

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // A listener may clear or replace the list (a screen rebinding its controls).
    auto calls = listeners_;
    for (auto& f : calls) f();
}

Color Button::currentTint() const {
    if (!interactable) return disabledTint;
    return pressed_ ? pressedTint : normalTint;
}

// A press on a disabled button leaves pressed_ false, so enabling it while the pointer is still
// down does not show it as pressed.
void Button::onPointerDown(const PointerEvent&) { pressed_ = interactable; }
void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }
void Button::onPointerClick(const PointerEvent&) { click(); }

// --- Toggle ---------------------------------------------------------------------------

void Toggle::setIsOn(bool on, bool notify) {
    // There is no test for an unchanged value, so listeners also run when the toggle is set to
    // what it already was. The list is copied because a listener may change it, and isOn is read
    // anew for each call.
    isOn = on;
    if (!notify) return;
    auto calls = listeners_;
    for (auto& f : calls) f(isOn);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (interactable) setIsOn(!isOn);
}

// --- ScrollView -----------------------------------------------------------------------

static float scrollRange(const ObjRef& viewport, const ObjRef& content) {
    // Zero means there is nothing to scroll: a part is missing, or the content fits the viewport.
    if (!viewport || !content) return 0;
    return std::max(0.f, content->rectSize().y - viewport->rectSize().y);
}

float ScrollView::verticalNormalizedPosition() const {
    const float range = scrollRange(viewport, content);
    // Content that fits counts as being at the top, which also keeps the division below from
    // dividing by zero.
    if (range <= 0) return 1;
    return 1 - std::clamp(content->anchoredPosition().y / range, 0.f, 1.f);
}

void ScrollView::setVerticalNormalizedPosition(float v) {
    if (!content) return;
    const float range = scrollRange(viewport, content);
    const Vec2 p = content->anchoredPosition();
    // The inverse of the getter: with a range of 400, v = 0.25 puts the content at y = 300, which
    // reads back as 1 - 300/400 = 0.25.
    content->setAnchoredPosition({p.x, (1 - std::clamp(v, 0.f, 1.f)) * range});
}

void ScrollView::scrollBy(float units) {
    if (!content) return;
    const float range = scrollRange(viewport, content);
    const Vec2 p = content->anchoredPosition();
    content->setAnchoredPosition({p.x, std::clamp(p.y + units, 0.f, range)});
}

void ScrollView::onDrag(const PointerEvent& e) {
    if (!viewport) return;
    // Pointer pixels to content units: the inverse scale of the viewport on screen.
    const Affine m = viewport->screenMatrix();
    // At a scale of 2, a drag from screen y 500 to 480 scrolls by 20 * 0.5 = 10 units. The lower
    // bound keeps a viewport scaled to zero from dividing by zero.
    const float unitsPerPixel = 1.f / std::max(1e-6f, m.scale().y);
    // Dragging up (screen y falls) moves the content up.
    scrollBy(-(e.screen.y - last_.y) * unitsPerPixel);
    // Each drag event scrolls by the step since the one before; onPointerDown sets the first
    // reference point, so a new drag does not jump.
    last_ = e.screen;
}

// --- Layout ---------------------------------------------------------------------------

void VerticalLayout::arrange() const {
    // y runs downwards as a negative offset: with paddingTop 10, spacing 5 and a first child 40
    // high, the children are placed at -10 and -55.
    float y = -paddingTop;
    for (const auto& c : object().children()) {
        if (c->isDestroyed() || !c->activeSelf() || !c->hasRect()) continue;
        const auto* le = c->getComponent<LayoutElement>();
        // A preferred height of 0 is a real height; only a negative one falls back to the child's
        // own.
        const float h = le && le->preferredHeight >= 0 ? le->preferredHeight : c->rectSize().y;
        // Read before the anchors and pivot change, so that the x written back below is the one
        // the child came with.
        const Vec2 x = c->anchoredPosition();
        c->setAnchors({c->anchorMin().x, 1}, {c->anchorMax().x, 1});
        c->setPivot({c->pivot().x, 1});
        c->setSizeDelta({c->sizeDelta().x, h});
        c->setAnchoredPosition({x.x, y});
        y -= h + spacing;
    }
}

// --- InputField -----------------------------------------------------------------------

namespace {
// One focus is shared by all fields, which is why the static keyboard functions need no field
// passed in.
Ref<InputField> g_focus;

// UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them reaches the lead
// byte, and a two-byte letter goes as a whole.
void popLastCodePoint(std::string& s) {
    if (s.empty()) return;
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

size_t codePoints(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

void InputField::setText(std::string t) {
    text_ = std::move(t);
    refreshLabels();
}

void InputField::refreshLabels() {
    if (auto* o = textLabel.get())
        if (auto* l = o->getComponent<Label>()) {
            if (password) {
                l->text.clear();
                for (size_t i = 0; i < codePoints(text_); ++i) l->text += "\u2022";
            } else {
                l->text = text_;
            }
            // The caret is only in the label, never in text_. It also means a focused field's
            // label is not empty after a refresh, which lateUpdate relies on.
            if (focused()) l->text += "|";
        }
    if (auto* o = placeholderLabel.get()) o->setActive(text_.empty() && !focused());
}

bool InputField::focused() const { return g_focus.get() == this; }

void InputField::onPointerClick(const PointerEvent&) {
    if (!interactable) return;
    InputField* prev = g_focus.get();
    // The focus moves before either refresh, because refreshLabels asks focused() whether to draw
    // the caret: the previous field loses it and this one gains it.
    g_focus = this;
    if (prev && prev != this) prev->refreshLabels();
    refreshLabels();
}

void InputField::onDisable() {
    if (focused()) g_focus = nullptr;
}

void InputField::lateUpdate() {
    // An empty label under focus means its text was cleared from elsewhere or not yet written, so
    // it is filled again.
    if (focused() && (!textLabel || !textLabel->getComponent<Label>() ||
                      textLabel->getComponent<Label>()->text.empty()))
        refreshLabels();
}

InputField* InputField::focusedField() { return g_focus.get(); }

namespace {
float g_textScale = 1;
} // namespace

void setTextScale(float scale) { g_textScale = scale > 0 ? scale : 1; }
float textScale() { return g_textScale; }

void InputField::typeText(const std::string& utf8) {
    InputField* f = g_focus.get();
    if (!f) return;
    for (size_t i = 0; i < utf8.size();) {
        size_t len = 1;
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // Checked before each code point, not once for the whole input: with a limit of 3 and "ab"
        // in the field, typing "cd" gives "abc".
        if (f->characterLimit > 0 && codePoints(f->text_) >= static_cast<size_t>(f->characterLimit)) break;
        f->text_.append(utf8, i, len);
        i += len;
    }
    f->refreshLabels();
}

void InputField::backspace() {
    InputField* f = g_focus.get();
    if (!f) return;
    popLastCodePoint(f->text_);
    f->refreshLabels();
}

void InputField::submit() {
    InputField* f = g_focus.get();
    if (!f) return;
    // Focus goes first so that the refresh drops the caret. The callbacks come last, so one that
    // focuses another field keeps that focus.
    g_focus = nullptr;
    f->refreshLabels();
    auto calls = f->endEdit_;
    for (auto& cb : calls) cb(f->text_);
}

} // namespace engine

void engine::AlphaGroup::lateUpdate() {
    if (!taken_) {
        std::vector<Graphic*> all;
        object().getComponentsInChildren<Graphic>(all, /*includeInactive=*/true);
        // Inactive graphics are included because the alphas are collected only once; one that is
        // shown later then has its share of the fade.
        for (Graphic* g : all) own_.emplace_back(g, g->color.a);
        taken_ = true;
    }
    if (color.a == applied_) return;
    applied_ = color.a;
    // Each alpha is computed from the stored one, not the current one, so fades do not build up:
    // 0.5 under a group at 0.5 shows 0.25 and returns to 0.5 at 1.
    for (auto& [g, a] : own_)
        if (Graphic* live = g.get()) live->color.a = a * color.a;
}
