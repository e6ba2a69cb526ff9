// The desktop front end: an SDL2 window (or SDL's offscreen driver), mouse and touch as
// the pointer, Escape as the back key, keyboard text for the focused text field.
#pragma once

#include "platform/engine.h"
#include "platform/render.h"

#include <SDL.h>
#include <memory>
#include <string>

namespace app {

class Desktop {
public:
    ~Desktop();
    // Opens the window; returns an error text on failure.
    [[nodiscard]] std::string open(int w, int h);
    // Turns pending SDL events into engine input; false when the window was closed.
    bool pump(engine::Engine& e);
    void present(const engine::Engine& e);

private:
    void openAudio();
    SDL_Window* window_ = nullptr;
    bool audioOpen_ = false;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::Renderer> draw_;
    bool mouseDown_ = false;
};

} // namespace app
