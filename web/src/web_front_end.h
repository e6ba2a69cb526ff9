// The browser front end: the page's canvas, its pointer and keyboard events, the tab's
// visibility as the phone's background, Web Audio for sound, the browser's clipboard. Its
// frames are the page's animation frames, which a tab in the background does not get.
#pragma once

#include "canvas_renderer.h"

#include "platform/front_end.h"

#include <string>
#include <vector>

namespace web {

// One input event as the page hands it over (qor_page.js numbers the kinds).
struct InputEvent {
    enum Kind { PointerDown = 1, PointerMove, PointerUp, Wheel, Text, Backspace, Enter, Back, Hidden, Visible };
    int kind = 0;
    float x = 0, y = 0;
    std::string text;
};

class WebFrontEnd : public engine::FrontEnd {
public:
    WebFrontEnd();
    ~WebFrontEnd() override;
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    [[nodiscard]] bool pumpInput(engine::Engine& e) override;
    void present(const engine::Engine& e) override;
    [[nodiscard]] engine::FrameStep nextStep(double timeStep) override;
    void paceFixedStep(double timeStep, bool watched) override;
    [[nodiscard]] bool runsBetweenCommands() const override { return true; }

    static void push(InputEvent ev);

private:
    CanvasRenderer draw_;
    bool pointerDown_ = false;
    double last_ = 0;   // ms, when the previous frame's step was taken
};

} // namespace web
