/*
 * Fits a camera's view to a fixed aspect, again whenever the screen size changes, scales an object
 * by the game record's factor, and switches another on and off by a timer.
 */
#include "screens/camera_aspect.h"

#include "game_core/game_record.h"

engine::Rect CameraAspectRatio::rectFor(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0, 1, 1};
    // At r = 1.25 the view is 0.8 wide with 0.1 free on each side.
    const float r = (static_cast<float>(w) / static_cast<float>(h)) / kAspect;
    if (r < 1) return {0, (1 - r) * 0.5f, 1, r};
    return {(1 - 1 / r) * 0.5f, 0, 1 / r, 1};
}

void CameraAspectRatio::fit() {
    const auto& e = engine::app();
    fittedW_ = e.screenWidth();
    fittedH_ = e.screenHeight();
    if (auto* cam = getComponent<engine::Camera>()) cam->rect = rectFor(fittedW_, fittedH_);
}

void CameraAspectRatio::update() {
    const auto& e = engine::app();
    if (e.screenWidth() != fittedW_ || e.screenHeight() != fittedH_) fit();
}

void Scaler2d::start() {
    const float s = GameRecord::cameraScaleParam;
    object().setLocalScale({s, s, 1});
}

void cameraToggle::update() {
    tm += engine::deltaTime();
    if (tm <= kPeriod) return;
    if (cam) cam->setActive(!cam->activeSelf());
    tm = 0;
}
