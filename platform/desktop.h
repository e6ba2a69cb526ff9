// The desktop front end: an SDL2 window (or SDL's offscreen driver), mouse and touch as
// the pointer, Escape as the back key, keyboard text for the focused text field, sound
// through SDL_mixer. Its frames follow the wall clock.
#pragma once

#include "platform/front_end.h"

#include <memory>
#include <string>

namespace engine {

class DesktopFrontEnd : public FrontEnd {
public:
    DesktopFrontEnd();
    ~DesktopFrontEnd() override;
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

    // Opens the window; returns an error text on failure.
    [[nodiscard]] std::string open(int w, int h);

    [[nodiscard]] bool pumpInput(Engine& e) override;
    void present(const Engine& e) override;
    [[nodiscard]] FrameStep nextStep(double timeStep) override;
    void paceFixedStep(double timeStep, bool watched) override;
    [[nodiscard]] bool runsBetweenCommands() const override { return true; }

private:
    struct Window;
    std::unique_ptr<Window> w_;
};

} // namespace engine
