// Draws the scene on the page's canvas through its 2D context: images as sprites
// rasterised once per size and tint (draw_common.h, as the desktop does), rich-text labels
// with the game's fonts as the browser loaded them, masks as clip rectangles, and the
// camera's picture between black bars.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace web {

class CanvasRenderer {
public:
    CanvasRenderer() = default;
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    void draw(const engine::Engine& e, engine::Color clear = engine::Color::hex(0x101820));

private:
    using SpriteKey = std::tuple<std::string, int, int, int, unsigned>;
    using TextKey = std::tuple<std::string, int, int, bool, bool>;

    void drawObject(const engine::Object& o);
    void drawImage(const engine::Object& o, const engine::Image& img);
    void drawLabel(const engine::Object& o, const engine::Label& l);
    bool applyClip(const engine::Object& o);
    int sprite(const std::string& name, int w, int h, float unitsToPixels, unsigned tint);
    std::pair<int, int> measure(const std::string& text, int family, int px, bool bold, bool italic);
    void trimCaches();

    std::map<SpriteKey, int> sprites_;
    std::map<TextKey, std::pair<int, int>> textSizes_;
    int spriteGen_ = -1;
    engine::Rect viewport_{};
    bool viewportClips_ = false;
    bool clipOn_ = false;
    engine::Rect clip_{};
};

// The CSS font of a family, size and style, as the page registered the game's fonts.
[[nodiscard]] std::string cssFont(int family, int px, bool bold, bool italic);

} // namespace web
