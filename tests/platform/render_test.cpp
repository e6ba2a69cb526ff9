// Offscreen drawing: positions, tints, rotation, masks, fill and text land where they should.
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;


Object* box(Object* parent, const char* name, Vec2 size, Vec2 pos, Color c) {
    Object* o = Object::create(name, parent);
    o->setRect(size);
    o->setAnchoredPosition(pos);
    o->addComponent<Image>()->color = c;
    return o;
}

TEST(Render, ImagesMasksFillAndText) {
    Engine e;
    e.setScreenSize(320, 180);  // 1600 x 900 units: 5 units a pixel
    Object* root = Object::create("Canvas");
    root->addComponent<Space>();
    root->setRect({1600, 900});
    box(root, "bg", {1600, 900}, {}, {0, 0, 0, 1});
    box(root, "red", {200, 200}, {-500, 0}, {1, 0, 0, 1});
    Object* masked = box(root, "frame", {200, 200}, {0, 0}, {0, 0, 1, 1});
    masked->addComponent<Mask>();
    box(masked, "overflow", {600, 100}, {0, 0}, {0, 1, 0, 1});
    Object* bar = box(root, "bar", {400, 100}, {500, 300}, {1, 1, 1, 1});
    bar->getComponent<Image>()->fill = Image::Fill::Horizontal;
    bar->getComponent<Image>()->fillAmount = 0.5f;
    Object* rotated = box(root, "rotated", {300, 20}, {500, -250}, {1, 1, 0, 1});
    rotated->setLocalEulerAngles({0, 0, 90});
    Object* text = Object::create("text", root);
    text->setRect({600, 200});
    text->setAnchoredPosition({500, 0});
    auto* l = text->addComponent<Label>();
    l->text = "<b>ĞİŞ</b>";
    l->fontSize = 120;

    Pixels px;
    ASSERT_EQ(drawOffscreen(e, px), "");
    ASSERT_EQ(px.width, 320);
    ASSERT_EQ(px.height, 180);
    const auto at = [&](int x, int y) { return px.at(x, y); };
    const Rgba8 red = at(60, 90);      // centre of "red": x = -500 units -> pixel 60
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    const Rgba8 inside = at(160, 90);  // the green child, inside the mask
    EXPECT_EQ(inside.g, 255);
    const Rgba8 clipped = at(200, 90);  // the green child beyond the mask: background
    EXPECT_EQ(clipped.g, 0);
    EXPECT_EQ(at(230, 30).r, 255);          // left half of the bar is drawn
    EXPECT_EQ(at(290, 30).r, 0);            // right half is not
    EXPECT_EQ(at(260, 140).r, 255);         // the rotated bar stands upright
    EXPECT_EQ(at(260, 122).g, 255);
    EXPECT_EQ(at(275, 140).r, 0);
    int lit = 0;
    for (int y = 70; y < 110; ++y)
        for (int x = 200; x < 320; ++x) lit += at(x, y).r > 128;
    EXPECT_GT(lit, 100);                        // the text drew something
}

} // namespace

namespace {

// A 4:3 screen with a 16:9 camera: the picture sits between bars that nothing draws in,
// a piece parked above the canvas (a hidden toast) stays out of sight, and the pointer
// reaches nothing in the bars.
TEST(Render, TheCamerasPictureEndsAtItsBars) {
    Engine e;
    e.setScreenSize(320, 240);
    Object* cam = Object::create("Main Camera");
    cam->addComponent<Camera>()->rect = {0, 0.125f, 1, 0.75f};  // 320 x 180 from y = 30
    Object* root = Object::create("Canvas");
    root->addComponent<Space>();
    root->setRect({1600, 900});
    // Wider and taller than the canvas, as the drifting background is; it takes presses.
    box(root, "ground", {2000, 1400}, {}, {1, 1, 1, 1})->getComponent<Image>()->raycastTarget = true;
    box(root, "toast", {600, 100}, {0, 560}, {1, 0, 0, 1});

    Pixels px;
    ASSERT_EQ(drawOffscreen(e, px), "");
    const auto at = [&](int x, int y) { return px.at(x, y); };
    for (const auto& [x, y] : {std::pair{160, 10}, std::pair{160, 230}, std::pair{5, 25}, std::pair{315, 215}}) {
        EXPECT_EQ(at(x, y).r, 0) << x << "," << y;
        EXPECT_EQ(at(x, y).g, 0) << x << "," << y;
        EXPECT_EQ(at(x, y).b, 0) << x << "," << y;
    }
    EXPECT_EQ(at(160, 31).g, 255);   // the picture's first row
    EXPECT_EQ(at(160, 208).g, 255);  // and its last
    EXPECT_EQ(at(160, 120).g, 255);

    // Canvas units map into the picture: its centre is the screen's centre, 5 units a pixel.
    EXPECT_EQ(e.hitTest({160, 120}), root->find("ground"));
    EXPECT_EQ(e.hitTest({160, 20}), nullptr);
    EXPECT_EQ(e.hitTest({160, 235}), nullptr);

    // Without the camera the picture fills the screen again.
    cam->setActive(false);
    EXPECT_EQ(e.hitTest({160, 20}), root->find("ground"));
}

} // namespace
