/*
 * Builds a demonstration scene: a title, a row of five letter tiles and a card whose button counts
 * its presses. buildDemo lays these out, puts a DemoCounter on the canvas and gives it the count
 * label. A press goes through the button's listener to the counter, which raises the count and
 * rewrites the label.
 */
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

#include "platform/tween.h"

namespace scenes {

namespace {
// Counts the button's presses and publishes the count for the automation driver.
class DemoCounter : public engine::Behaviour<DemoCounter> {
public:
    engine::ObjRef label;
    int clicks = 0;
    void awake() override {
        // The callback reads the count through this whenever it is asked, so it must not outlive
        // the counter.
        engine::app().publish("demo.clicks", [this] { return clicks; });
    }
    // Replaces the callback under the same name with one that captures nothing and yields a null
    // value.
    void onDestroy() override {
        engine::app().publish("demo.clicks", [] { return nlohmann::json(); });
    }
    // The count rises even when no label is set; only the display is skipped.
    void press() {
        ++clicks;
        if (auto* l = label ? label->getComponent<engine::Label>() : nullptr)
            l->text = "Dokunuş: <b>" + std::to_string(clicks) + "</b>";
    }
};

engine::Object* tile(engine::Object* parent, const std::string& letter, int value, engine::Vec2 pos) {
    using namespace build;
    // The letter becomes part of the name, which is how buildDemo finds "TileR" for the bobbing
    // tween.
    Object* t = rect(parent, "Tile" + letter, {110, 120}, pos);
    image(t, theme::kTile, theme::kTileFace);
    TextStyle big;
    big.size = 64;
    big.color = theme::kInk;
    big.bold = true;
    label(t, "letter", letter, {100, 100}, {0, 8}, big);
    TextStyle small;
    small.size = 24;
    small.color = theme::kInk;
    small.align = engine::Align::Right;
    label(t, "value", std::to_string(value), {40, 30}, {30, -38}, small);
    return t;
}
} // namespace

void buildDemo() {
    using namespace build;
    theme::registerSprites();
    Object* c = canvas("Canvas");
    image(c, theme::kBackground);
    Object* glow = rect(c, "Glow", {1400, 1400}, {-500, 300});
    image(glow, {0.31f, 0.66f, 0.87f, 0.35f}, theme::kGlow);

    TextStyle title;
    title.size = 96;
    title.font = "heavy";
    title.color = theme::kAccent;
    label(c, "Title", "QOR", {800, 120}, {0, 330}, title);
    TextStyle sub;
    sub.size = theme::kHeading;
    label(c, "Subtitle", "Kelime oyunu — çığ, ışık, öğün, şüphe, İstanbul", {1400, 70}, {0, 240}, sub);

    Object* row = rect(c, "Tiles", {800, 140}, {0, 50});
    const char* letters[] = {"Q", "O", "R", "Ğ", "İ"};
    const int values[] = {10, 2, 1, 8, 1};
    // Centres run from -260 to 260 in steps of 130, so tiles 110 wide stand 20 apart, centred in
    // the row.
    for (int i = 0; i < 5; ++i) tile(row, letters[i], values[i], {-260.f + i * 130.f, 0});

    Object* card = panel(c, "Card", {620, 210}, {0, -250}, theme::kPanel);
    Object* count = label(card, "Count", "Dokunuş: <b>0</b>", {560, 60}, {0, 50});
    auto* counter = c->addComponent<DemoCounter>();
    counter->label = count;
    // The listener holds a plain pointer, so the counter must live as long as the button can be
    // pressed; both belong to the canvas's tree.
    button(card, "Button", "Başla", {300, 90}, {0, -40}, [counter] { counter->press(); });

    // One tween: the middle tile bobs forever.
    if (Object* mid = row->find("TileR"))
        engine::moveLocalY(mid, 24, 0.8f).setRelative().setEase(engine::Ease::InOutSine).setLoops(-1, engine::LoopType::Yoyo);
}

} // namespace scenes
