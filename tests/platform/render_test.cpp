// Offscreen drawing: positions, tints, rotation, masks, fill and text land where they should;
// a window drawn frame after frame shows what a fresh drawing shows.
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/sdl_renderer.h"
#include "platform/ui.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace engine;


Object* box(Object* parent, const char* name, Vec2 size, Vec2 pos, Color c) {
    Object* o = Object::create(name, parent);
    o->setRect(size);
    o->setAnchoredPosition(pos);
    o->addComponent<Image>()->color = c;
    return o;
}

// An offscreen window on SDL's software renderer, as the desktop game draws.
class SoftwareWindow {
public:
    SoftwareWindow(int w, int h) : w_(w), h_(h) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        win_ = SDL_CreateWindow("t", 0, 0, w, h, 0);
        if (win_) sr_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
    }
    ~SoftwareWindow() {
        if (sr_) SDL_DestroyRenderer(sr_);
        if (win_) SDL_DestroyWindow(win_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SoftwareWindow(const SoftwareWindow&) = delete;
    SoftwareWindow& operator=(const SoftwareWindow&) = delete;
    [[nodiscard]] bool ok() const { return sr_ != nullptr; }
    [[nodiscard]] SDL_Renderer* renderer() const { return sr_; }
    [[nodiscard]] std::vector<Uint32> read() const {
        std::vector<Uint32> px(static_cast<std::size_t>(w_) * h_);
        EXPECT_EQ(SDL_RenderReadPixels(sr_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w_ * 4), 0);
        return px;
    }
    // Draws the frame with the kept renderer, then afresh: true when every pixel is alike.
    [[nodiscard]] bool keptDrawsAsFresh(Renderer& kept, Engine& e) const {
        kept.draw(e);
        const std::vector<Uint32> shown = read();
        {
            Renderer fresh(sr_);
            fresh.draw(e);
        }
        return shown == read();
    }

private:
    int w_, h_;
    SDL_Window* win_ = nullptr;
    SDL_Renderer* sr_ = nullptr;
};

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

namespace {

// What the window shows frame after frame, with the backdrop kept between frames, against
// the same frame drawn afresh: equal in every pixel while the backdrop stays, while a
// piece in front of it moves (under a piece that stays, beside others that stay), and
// once the backdrop itself changes or is hidden.
TEST(Render, AKeptBackdropDrawsEveryFrameAsAFreshDrawingDoes) {
    SoftwareWindow window(320, 180);
    ASSERT_TRUE(window.ok()) << SDL_GetError();

    Engine e;
    e.setScreenSize(320, 180);
    Object* root = Object::create("Canvas");
    root->addComponent<Space>();
    root->setRect({1600, 900});
    Object* bg = box(root, "bg", {1600, 900}, {}, {0.2f, 0.3f, 0.4f, 1});
    Object* haze = box(root, "haze", {1200, 700}, {100, 50}, {1, 1, 1, 0.3f});
    Object* spin = box(root, "spin", {300, 60}, {-400, 200}, {1, 0.5f, 0, 0.8f});
    Object* tile = box(root, "tile", {200, 200}, {-500, 0}, {1, 0, 0, 0.7f});
    // Drawn after the tile and over it: it may not join the backdrop while the tile moves.
    box(root, "cover", {300, 100}, {-450, 50}, {0, 1, 1, 0.6f});
    Object* frame = box(root, "frame", {400, 200}, {300, -200}, {0, 0, 1, 1});
    frame->addComponent<Mask>();
    box(frame, "overflow", {900, 100}, {100, 0}, {0, 1, 0, 0.5f});
    auto* l = Object::create("text", root)->addComponent<Label>();
    l->object().setRect({600, 200});
    l->text = "<b>ĞİŞ</b> 12";
    l->fontSize = 100;

    Renderer kept(window.renderer());
    ASSERT_TRUE(kept.ready());
    const std::vector<std::pair<const char*, std::function<void()>>> frames = {
        {"first", [] {}},
        {"the same again", [] {}},
        {"the same, from the backdrop", [] {}},
        {"a tile moves", [&] { tile->setAnchoredPosition({-480, 10}); }},
        {"a shape turns", [&] { spin->setLocalEulerAngles({0, 0, 20}); }},
        {"the text changes", [&] { l->text = "<b>ĞİŞ</b> 13"; }},
        {"the haze fades", [&] { haze->getComponent<Image>()->color.a = 0.2f; }},
        {"the ground turns another colour", [&] { bg->getComponent<Image>()->color = {0.4f, 0.3f, 0.2f, 1}; }},
        {"the haze is hidden", [&] { haze->setActive(false); }},
        {"the haze is back", [&] { haze->setActive(true); }},
        {"still", [] {}},
    };
    for (const auto& [name, change] : frames) {
        change();
        EXPECT_TRUE(window.keptDrawsAsFresh(kept, e)) << name;
    }
}

// A rounded tile growing in a parent that scales, as a letter lands on the table: its
// sprite, kept from a frame at a slightly other scale, draws as a fresh drawing's.
TEST(Render, ATileThatGrowsDrawsAsAFreshDrawingDoes) {
    SoftwareWindow window(320, 180);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    SpriteDef rounded;
    SpriteShape face;
    face.radius = 40;
    rounded.shapes.push_back(face);
    registerSprite("testRoundedTile", std::move(rounded));

    Engine e;
    e.setScreenSize(320, 180);
    Object* root = Object::create("Canvas");
    root->addComponent<Space>();
    root->setRect({1600, 900});
    box(root, "table", {1600, 900}, {}, {0.1f, 0.4f, 0.3f, 1});
    Object* slot = Object::create("slot", root);
    slot->setRect({100, 100});
    box(slot, "tile", {100, 100}, {}, {1, 0.95f, 0.85f, 1})->getComponent<Image>()->sprite = "testRoundedTile";

    Renderer kept(window.renderer());
    ASSERT_TRUE(kept.ready());
    // The tile's pixel size rounds alike at both scales: only the scale it is drawn at differs.
    for (const float scale : {2.9f, 2.9f, 3.0f, 3.0f}) {
        slot->setLocalScale({scale, scale, 1});
        EXPECT_TRUE(window.keptDrawsAsFresh(kept, e)) << "at scale " << scale;
    }
}

// The same against a glow over the whole screen, scaled from a smaller sprite, whose alpha
// changes every frame while what is drawn after it stays: from its kept scaled copy and
// the tiles where it has any alpha, over the base of drawings alike for many frames, every
// pixel as the renderer's own drawing of a fresh frame gives it.
TEST(Render, AGlowOverTheScreenDrawsAsAFreshDrawingDoes) {
    constexpr int kW = 1280, kH = 720;
    SoftwareWindow window(kW, kH);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    // Bands along the four edges, the rest of the sprite empty.
    SpriteDef edge;
    for (const auto& [t, a] : {std::pair{0.01f, 0.5f}, std::pair{0.03f, 0.2f}}) {
        const auto band = [&](float x, float y, float w, float h) {
            SpriteShape sh;
            sh.x = x, sh.y = y, sh.w = w, sh.h = h;
            sh.color = {1, 1, 1, a};
            edge.shapes.push_back(sh);
        };
        band(0, 0, t, 1), band(1 - t, 0, t, 1), band(0, 0, 1, t * 1.78f), band(0, 1 - t * 1.78f, 1, t * 1.78f);
    }
    registerSprite("testEdgeGlow", std::move(edge));

    Engine e;
    e.setScreenSize(kW, kH);
    Object* root = Object::create("Canvas");
    root->addComponent<Space>();
    root->setRect({1600, 900});
    // Wider than the screen, as a ground that leaves no bar.
    Object* ground = box(root, "ground", {1700, 960}, {}, {0.2f, 0.3f, 0.4f, 1});
    box(root, "haze", {1200, 700}, {100, 50}, {1, 1, 1, 0.3f});
    Object* glow = box(root, "glow", {1600, 900}, {}, {0.9f, 0.2f, 0.2f, 0.1f});
    glow->getComponent<Image>()->sprite = "testEdgeGlow";
    // After the glow: one in the middle, clear of its bands, one across its left band.
    box(root, "middle", {300, 200}, {0, 0}, {0, 1, 0, 0.7f});
    Object* side = box(root, "side", {200, 100}, {-760, 100}, {1, 1, 0, 0.8f});
    auto* l = Object::create("text", root)->addComponent<Label>();
    l->object().setRect({600, 200});
    l->object().setAnchoredPosition({0, -250});
    l->text = "<b>ĞİŞ</b> 12";
    l->fontSize = 100;

    Renderer kept(window.renderer());
    ASSERT_TRUE(kept.ready());
    const auto fade = [&](float a) { return [&, a] { glow->getComponent<Image>()->color.a = a; }; };
    const std::vector<std::pair<const char*, std::function<void()>>> frames = {
        {"first", [] {}},
        {"the same again", [] {}},
        {"the glow grows", fade(0.3f)},
        {"the glow grows on", fade(0.6f)},
        {"the glow fades", fade(0.4f)},
        {"a piece moves across the band", [&] { side->setAnchoredPosition({-740, 120}); }},
        {"the glow fades on", fade(0.2f)},
        {"the ground turns another colour", [&] { ground->getComponent<Image>()->color = {0.4f, 0.3f, 0.2f, 1}; }},
        {"the glow is hidden", [&] { glow->setActive(false); }},
        {"the glow is back", [&] { glow->setActive(true); }},
    };
    const auto check = [&](const char* name) { EXPECT_TRUE(window.keptDrawsAsFresh(kept, e)) << name; };
    for (const auto& [name, change] : frames) {
        change();
        check(name);
    }
    // Long enough alike for the base to take the ground and the haze.
    for (int i = 0; i < 700; ++i) kept.draw(e);
    check("after many frames alike");
    for (const auto& [name, change] : frames) {
        change();
        check(name);
    }
}

} // namespace
