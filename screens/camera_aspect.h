// Fitting the picture to screens of other proportions. The game is laid out for 16:9:
// CameraAspectRatio gives the scene's camera the largest 16:9 rectangle of the screen,
// with bars above and below or left and right, so that every shape of window plays as
// 16:9. Scaler2d and cameraToggle are the two small helpers that go with it.
#pragma once

#include "platform/engine.h"

class CameraAspectRatio : public engine::Behaviour<CameraAspectRatio> {
public:
    static constexpr float kAspect = 16.f / 9.f;

    // The camera rectangle (fractions of the screen) for a screen of w by h pixels.
    [[nodiscard]] static engine::Rect rectFor(int w, int h);

    // Set when the camera wakes, so that whatever the scene builds after it already sees
    // the picture's proportions; set again whenever the screen changes its size (a window
    // being resized), which keeps the picture whole.
    void awake() override { fit(); }
    void update() override;

private:
    void fit();
    int fittedW_ = -1, fittedH_ = -1;
};

// Scales its object by the game controller's screen aspect factor, before its first frame.
class Scaler2d : public engine::Behaviour<Scaler2d> {
public:
    void start() override;
};

// Flips a camera object between active and inactive every 5 seconds.
class cameraToggle : public engine::Behaviour<cameraToggle> {
public:
    static constexpr float kPeriod = 5;
    engine::ObjRef cam;
    float tm = 0;

    void update() override;
    void remapRefs(const engine::CloneMap& m) override { cam.remap(m); }
};
