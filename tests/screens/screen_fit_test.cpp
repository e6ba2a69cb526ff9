// The camera keeps the game's 16:9 picture whole on screens of other shapes; the helpers
// that go with it.
#include "shell_fixture.h"

#include "screens/camera_aspect.h"

namespace {

using shelltest::kDt;

struct Fit {
    const char* name;
    int w, h;
    engine::Rect rect;  // fractions of the screen
};

// The design's three shapes, and a phone held upright.
const Fit kFits[] = {
    {"4:3 has bars above and below", 1024, 768, {0, 1.f / 8, 1, 3.f / 4}},
    {"2:1 has bars left and right", 1440, 720, {1.f / 18, 0, 8.f / 9, 1}},
    {"16:9 fills the screen", 1280, 720, {0, 0, 1, 1}},
    {"upright 9:16", 720, 1280, {0, (1 - 81.f / 256) / 2, 1, 81.f / 256}},
};

void expectRect(const engine::Rect& got, const engine::Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.w, want.w, 1e-5f);
    EXPECT_NEAR(got.h, want.h, 1e-5f);
}

TEST(ScreenFit, CameraRectangles) {
    for (const Fit& f : kFits) {
        SCOPED_TRACE(f.name);
        expectRect(CameraAspectRatio::rectFor(f.w, f.h), f.rect);
    }
}

// Whatever the screen, the camera's picture is 16:9 in pixels, and the game controller
// made after it takes the factor of a 16:9 screen: the queue keeps its spacing.
TEST(ScreenFit, TheSceneCameraGivesEveryScreenA16To9Picture) {
    shelltest::initPlatform();
    for (const Fit& f : kFits) {
        SCOPED_TRACE(f.name);
        test_support::GameFixture g(kDt);
        g.e.setScreenSize(f.w, f.h);
        g.e.beginBatch();
        auto* cam = engine::Object::create("Main Camera");
        cam->addComponent<engine::Camera>();
        cam->addComponent<CameraAspectRatio>();
        engine::Object::create("GameManager")->addComponent<GameManager>();
        g.e.endBatch();
        const engine::Rect v = g.e.viewport();
        EXPECT_NEAR(v.w / v.h, 16.f / 9, 1e-3f);
        EXPECT_NEAR(v.x + v.w / 2, f.w / 2.f, 0.5f);
        EXPECT_NEAR(v.y + v.h / 2, f.h / 2.f, 0.5f);
        EXPECT_FLOAT_EQ(GameManager::cameraScaleParam, 1);
    }
}

// A window resized to another shape keeps the picture whole.
TEST(ScreenFit, AResizedScreenIsFittedAgain) {
    test_support::GameFixture g(kDt);
    g.e.setScreenSize(1280, 720);
    auto* camObj = engine::Object::create("Main Camera");
    auto* cam = camObj->addComponent<engine::Camera>();
    camObj->addComponent<CameraAspectRatio>();
    g.frames(1);
    expectRect(cam->rect, {0, 0, 1, 1});
    g.e.setScreenSize(1024, 768);
    g.frames(1);
    expectRect(cam->rect, kFits[0].rect);
    camObj->setActive(false);
    EXPECT_EQ(g.e.camera(), nullptr);
    EXPECT_FLOAT_EQ(g.e.viewport().h, 768);
}

TEST(ScreenFit, Scaler2dTakesTheScreenFactor) {
    test_support::GameFixture g(kDt);
    GameManager::cameraScaleParam = 0.75f;
    auto* o = engine::Object::create("World");
    o->addComponent<Scaler2d>();
    g.frames(1);
    EXPECT_FLOAT_EQ(o->localScale().x, 0.75f);
    EXPECT_FLOAT_EQ(o->localScale().y, 0.75f);
    EXPECT_FLOAT_EQ(o->localScale().z, 1);
}

TEST(ScreenFit, CameraToggleFlipsItsCameraEveryFiveSeconds) {
    test_support::GameFixture g(kDt);
    auto* cam = engine::Object::create("Camera 2");
    auto* t = engine::Object::create("Toggle")->addComponent<cameraToggle>();
    t->cam = cam;
    g.frames(static_cast<int>(5 / kDt));  // exactly 5 s: not yet past
    EXPECT_TRUE(cam->activeSelf());
    g.frames(1);
    EXPECT_FALSE(cam->activeSelf());
    EXPECT_FLOAT_EQ(t->tm, 0);
    g.frames(static_cast<int>(5 / kDt) + 1);
    EXPECT_TRUE(cam->activeSelf());
}

} // namespace
