// The start screen's pieces: the logo animation, the screen's own wait for the text
// table, and the step that takes the message line back once the player is signed in.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>

// The maker's logo gives way to the game's, which then rises to the top of the screen.
class SplashAnim : public engine::Behaviour<SplashAnim> {
public:
    static constexpr float kStep = 0.5f;
    // The maker's mark stays this long before it fades, so that it can be seen.
    static constexpr float kHold = 0.8f;
    static constexpr float kLogoY = 276.2f;

    engine::Ref<engine::AlphaGroup> makerLogo;
    engine::Ref<engine::AlphaGroup> gameLogo;
    // Told when the animation has finished (the start-up waits for it).
    std::function<void()> onFinished;

    void start() override;
    void finishedCallback();

    void remapRefs(const engine::CloneMap& m) override {
        makerLogo.remap(m);
        gameLogo.remap(m);
    }
};

// Takes the start-up message line back from the sign-in once the player is signed in and
// the splash has been up long enough; fadeOut() darkens the screen step by step and then
// loads the main menu.
class SplashScreen : public engine::Behaviour<SplashScreen> {
public:
    float splashTime = 1.5f;
    float fadeOutTime = 0.5f;
    engine::Ref<engine::Image> fadeOutPanel;

    void update() override;
    void fadeOut();

    void remapRefs(const engine::CloneMap& m) override { fadeOutPanel.remap(m); }
};

// Waits, frame by frame, until the text table is ready.
class StartupManager : public engine::Behaviour<StartupManager> {
public:
    void start() override;
    [[nodiscard]] bool waiting() const { return isRoutineRunning("waitForTexts"); }

private:
    engine::Routine waitForTexts();
};
