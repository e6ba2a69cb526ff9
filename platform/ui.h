// UI pieces the screens are built from: images, rich-text labels, buttons, a vertical
// scroll view, a vertical layout, a text input field, a toggle, and the sprites they
// draw with.
//
// Sizes and positions are in the units of the object's space (the canvas is 1600 x 900
// units). Drawing happens in the renderer; these components only hold what to draw.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

// --- Sprites --------------------------------------------------------------------------
// A sprite is drawn from shapes laid out in its unit box (0..1 on both axes, y up), each
// with its own colour; the image's colour tints the whole. Corner radii are in units of
// the space the image lives in, so corners keep their size on any rectangle. A shape may
// be a line of text, so that a sprite can carry words (a button's picture in a language).
struct SpriteShape {
    enum class Kind { RoundRect, Ellipse, Polygon, Ring, Text };
    Kind kind = Kind::RoundRect;
    float x = 0, y = 0, w = 1, h = 1;   // box within the sprite, fractions
    float radius = 0;                   // RoundRect corner radius (units); Ring thickness (fraction)
    Color color{1, 1, 1, 1};
    std::vector<Vec2> points;           // Polygon, fractions of the sprite box
    // Text: one line centred in the box, as large as the box allows; font as a Label's.
    std::string text;
    std::string font;
    bool bold = false;
};

struct SpriteDef {
    std::vector<SpriteShape> shapes;
};

void registerSprite(const std::string& name, SpriteDef def);
[[nodiscard]] const SpriteDef* findSprite(const std::string& name);
// Changes whenever a sprite is registered, so renderers can drop cached drawings.
[[nodiscard]] int spriteGeneration();

// --- Graphics -------------------------------------------------------------------------

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    int layer = 0;               // drawing order within the object's drawing group
    bool raycastTarget = true;   // catches the pointer

    [[nodiscard]] bool blocksPointer() const override { return raycastTarget; }
    [[nodiscard]] int drawLayer() const override { return layer; }
};

class Image : public Graphic {
public:
    enum class Fill { None, Horizontal, Vertical, Radial360 };
    std::string sprite;          // empty: a plain rectangle
    float fillAmount = 1;
    Fill fill = Fill::None;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Image>(*this); }
};

// Fades a whole subtree as one: every graphic on and below this object shows its own
// alpha times the group's color.a, so fadeTo works on a group as on a single image. The
// graphics' own alphas are taken when the group first applies itself.
class AlphaGroup : public Behaviour<AlphaGroup> {
public:
    Color color{1, 1, 1, 1};   // only the alpha counts
    void lateUpdate() override;
    bool operator==(const AlphaGroup&) const = default;

private:
    std::vector<std::pair<Ref<Graphic>, float>> own_;
    bool taken_ = false;
    float applied_ = -1;
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Rich text: <b>, <i>, <color=#rrggbb[aa]>, <size=N> (units), closed by </b> and so on.
class Label : public Graphic {
public:
    Label() { raycastTarget = false; }
    std::string text;
    std::string font;            // "" Open Sans, "heavy" its extra bold, "symbol" DejaVu Sans
    float fontSize = 40;         // units
    bool bold = false;
    bool italic = false;
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
    bool richText = true;
    bool wrap = true;
    bool shrinkToFit = true;     // scale the text down when it does not fit the rectangle
    float lineSpacing = 1.0f;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Label>(*this); }
};

// The player's text size: a label that fits its text to its rectangle draws it this many
// times larger, as far as the rectangle holds it (1, the default: as laid out).
void setTextScale(float scale);
[[nodiscard]] float textScale();

// The text of a label with its rich-text tags removed.
[[nodiscard]] std::string plainText(const std::string& rich);

// Clips drawing and pointer hits of its subtree to its object's rectangle.
class Mask : public Behaviour<Mask> {
public:
    [[nodiscard]] bool clipsChildren() const override { return true; }
};

// --- Controls -------------------------------------------------------------------------

class Button : public Behaviour<Button>, public PointerHandler {
public:
    bool interactable = true;
    // Tints of the object's own image, multiplied with its colour.
    Color normalTint{1, 1, 1, 1};
    Color pressedTint{0.82f, 0.82f, 0.82f, 1};
    Color disabledTint{0.75f, 0.75f, 0.75f, 0.55f};
    std::string disabledSprite;   // shown while not interactable, when set

    // Click actions run in the order added.
    void addListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void removeAllListeners() { listeners_.clear(); }
    void click();   // as if the player clicked it (when interactable)
    [[nodiscard]] bool pressed() const { return pressed_; }
    // The tint the renderer applies to this object's image now.
    [[nodiscard]] Color currentTint() const;

    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    [[nodiscard]] bool handlesDrag() const override { return false; }
    void onDisable() override { pressed_ = false; }

private:
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

class Toggle : public Behaviour<Toggle>, public PointerHandler {
public:
    bool isOn = true;
    bool interactable = true;
    void setIsOn(bool on, bool notify = true);
    void addListener(std::function<void(bool)> f) { listeners_.push_back(std::move(f)); }
    void onPointerClick(const PointerEvent&) override;
    [[nodiscard]] bool handlesDrag() const override { return false; }

private:
    std::vector<std::function<void(bool)>> listeners_;
};

// A vertical scroll view: this object is the frame; `viewport` (a child with a Mask)
// shows `content` (its child, anchored to the top), which scrolls by dragging.
class ScrollView : public Behaviour<ScrollView>, public PointerHandler {
public:
    ObjRef viewport;
    ObjRef content;
    // 1 shows the top of the content, 0 the bottom.
    [[nodiscard]] float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);
    void scrollBy(float units);

    void onDrag(const PointerEvent& e) override;
    void onPointerDown(const PointerEvent& e) override { last_ = e.screen; }
    void remapRefs(const CloneMap& m) override {
        viewport.remap(m);
        content.remap(m);
    }

private:
    Vec2 last_{};
};

// --- Layout ---------------------------------------------------------------------------

// The height a vertical layout gives its object; below 0 the object keeps its own.
class LayoutElement : public Behaviour<LayoutElement> {
public:
    float preferredHeight = -1;
};

// Stacks the active children from the top of this object's rectangle down, each at its
// preferred height (its LayoutElement's, else its own), spacing apart, after paddingTop.
// Children keep their horizontal place and width.
class VerticalLayout : public Behaviour<VerticalLayout> {
public:
    float paddingTop = 0;
    float spacing = 0;
    void lateUpdate() override { arrange(); }
    void arrange() const;
};

// A one-line text field: a click focuses it; typed text goes to the focused field.
class InputField : public Behaviour<InputField>, public PointerHandler {
public:
    ObjRef textLabel;          // a Label child that shows the text
    ObjRef placeholderLabel;   // shown while the text is empty
    bool interactable = true;
    bool password = false;
    int characterLimit = 0;    // 0: no limit

    [[nodiscard]] const std::string& text() const { return text_; }
    void setText(std::string t);
    void onEndEdit(std::function<void(const std::string&)> f) { endEdit_.push_back(std::move(f)); }

    void onPointerClick(const PointerEvent&) override;
    [[nodiscard]] bool handlesDrag() const override { return false; }
    void onDisable() override;
    void lateUpdate() override;
    void remapRefs(const CloneMap& m) override {
        textLabel.remap(m);
        placeholderLabel.remap(m);
    }

    [[nodiscard]] bool focused() const;
    // Keyboard input from the front end, for the focused field.
    static void typeText(const std::string& utf8);
    static void backspace();
    static void submit();
    static InputField* focusedField();

private:
    void refreshLabels();
    std::string text_;
    std::vector<std::function<void(const std::string&)>> endEdit_;
};

} // namespace engine
