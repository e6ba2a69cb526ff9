// What the renderers share, free of any drawing library: rich text split into styled runs
// and laid out in lines, sprites rasterised from their shapes, and the clip rectangle of
// an object. The SDL renderer (desktop, screenshots) and the browser's canvas renderer
// draw from these.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::draw {

[[nodiscard]] Color mul(Color a, Color b);

// Families: 0 text (Open Sans), 1 heavy titles, 2 symbols (DejaVu has the widest range).
[[nodiscard]] int familyOf(const Label& l);

struct Run {
    std::string text;
    bool bold, italic;
    Color color;
    float size;       // units
    bool space;       // a run of spaces
    bool newline;
};

// Splits rich text into words, spaces and line breaks, each with its style.
[[nodiscard]] std::vector<Run> parseRuns(const Label& l);

// A run placed on a line: its font size in pixels and its extent in units.
struct Placed {
    const Run* run;
    int px;
    float w, h;
};
struct Line {
    std::vector<Placed> items;
    float w = 0, h = 0;
};
// The pixel width and height of a run's text at a font size.
using MeasureText = std::function<std::pair<int, int>(const Run& run, int px)>;
// Lines of the label's runs in its rectangle (units), wrapped and shrunk to fit as the
// label asks.
[[nodiscard]] std::vector<Line> layoutLabel(const Label& l, const std::vector<Run>& runs, Vec2 size, float pxPerUnit,
                                            const MeasureText& measure);
// The top of the first line (local units, y up) for the lines' total height.
[[nodiscard]] float firstLineTop(const Label& l, Vec2 mn, Vec2 size, const std::vector<Line>& lines);

// Premultiplied RGBA, row after row, top first.
using Coverage = std::vector<std::array<float, 4>>;
// Paints colour c with coverage cov over a premultiplied pixel.
void over(std::array<float, 4>& d, Color c, float cov);
// A sprite's shapes at w x h pixels; text shapes are painted by paintText.
[[nodiscard]] Coverage rasterSprite(const SpriteDef& def, int w, int h, float unitsToPixels,
                                    const std::function<void(Coverage&, const SpriteShape&)>& paintText);
// Straight (not premultiplied) 8-bit RGBA of the coverage.
[[nodiscard]] std::vector<std::uint8_t> toRgba8(const Coverage& acc);

// The rectangle (screen pixels) that drawing of o is cut to: the camera's picture when it
// leaves bars, and every masking ancestor's rectangle. None: not cut at all; a rectangle
// of no area: nothing of o shows.
[[nodiscard]] std::optional<Rect> clipFor(const Object& o, const Rect& viewport, bool viewportClips);

} // namespace engine::draw
