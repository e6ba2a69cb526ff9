// Drawing without a window: the current frame drawn offscreen with the software renderer,
// as pixels or as a PNG file (also in headless mode). A window draws through the desktop
// front end.
#pragma once

#include "platform/engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// RGBA pixels, row after row, top first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    [[nodiscard]] Rgba8 at(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Draws the current frame at the engine's screen size. Returns an error text on failure.
[[nodiscard]] std::string drawOffscreen(const Engine& e, Pixels& out);

// Draws the current frame offscreen and writes it as a PNG file. Returns an error text on
// failure.
[[nodiscard]] std::string saveScreenshot(const Engine& e, const std::string& path);

// Writes RGBA pixels (row after row, top first) as a PNG file.
[[nodiscard]] bool writePng(const std::string& path, const unsigned char* rgba, int w, int h, int pitch);

} // namespace engine
