// Helpers for building scenes in code: a canvas, rectangles, images, labels, buttons and
// scroll views with the theme's defaults, so that a screen reads as a list of its parts.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/theme.h"

#include <functional>
#include <string>

namespace build {

using engine::Color;
using engine::Object;
using engine::Vec2;

// A root object with a 1600 x 900 unit space (origin at the centre, y up).
Object* canvas(const std::string& name);

// An empty rectangle: size in units, placed at pos relative to its anchor in the parent.
Object* rect(Object* parent, const std::string& name, Vec2 size, Vec2 pos = {}, Vec2 anchor = {0.5f, 0.5f},
             Vec2 pivot = {0.5f, 0.5f});
// A rectangle that fills its parent, inset by margin on every side.
Object* fill(Object* parent, const std::string& name, float margin = 0);

engine::Image* image(Object* o, Color c, const std::string& sprite = "", bool raycast = false);
Object* panel(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color c,
              const std::string& sprite = theme::kRound);

struct TextStyle {
    float size = theme::kBody;
    Color color = theme::kTextLight;
    bool bold = false;
    engine::Align align = engine::Align::Center;
    engine::VAlign valign = engine::VAlign::Middle;
    std::string font;
};
engine::Label* text(Object* o, const std::string& text, const TextStyle& style = {});
Object* label(Object* parent, const std::string& name, const std::string& s, Vec2 size, Vec2 pos,
              const TextStyle& style = {});

struct ButtonStyle {
    Color fill = theme::kAccent;
    Color textColor = theme::kInk;
    float textSize = theme::kBody;
    std::string sprite = theme::kPill;
    bool bold = true;
};
// A button with a centred caption child named "Text".
Object* button(Object* parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 pos,
               std::function<void()> onClick, const ButtonStyle& style = {});

// A vertical scroll view: frame (this object) > "Viewport" (masked) > "Content".
engine::ScrollView* scrollView(Object* parent, const std::string& name, Vec2 size, Vec2 pos);

} // namespace build
