#include "scenes/theme.h"

#include <cmath>

namespace theme {

using engine::registerSprite;
using engine::SpriteDef;
using engine::SpriteShape;
using Kind = SpriteShape::Kind;

namespace {
SpriteShape round(float radius, Color c = {1, 1, 1, 1}, float x = 0, float y = 0, float w = 1, float h = 1) {
    SpriteShape s;
    s.kind = Kind::RoundRect;
    s.radius = radius;
    s.color = c;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

SpriteShape ellipse(float x, float y, float w, float h, Color c) {
    SpriteShape s;
    s.kind = Kind::Ellipse;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.color = c;
    return s;
}

SpriteShape polygon(std::vector<engine::Vec2> pts, Color c) {
    SpriteShape s;
    s.kind = Kind::Polygon;
    s.points = std::move(pts);
    s.color = c;
    return s;
}

// A five-pointed star centred at (cx, cy) with outer radius r (fractions; aspect ax).
std::vector<engine::Vec2> star(float cx, float cy, float r, float ax, float turn) {
    std::vector<engine::Vec2> p;
    for (int i = 0; i < 10; ++i) {
        const float a = turn + 3.14159265f / 2 + i * 3.14159265f / 5;
        const float rr = i % 2 ? r * 0.382f : r;
        p.push_back({cx + std::cos(a) * rr * ax, cy + std::sin(a) * rr});
    }
    return p;
}
} // namespace

void registerSprites() {
    registerSprite(kRound, {{round(24)}});
    registerSprite(kRoundSmall, {{round(8)}});
    registerSprite(kPill, {{round(1000)}});
    registerSprite(kCircle, {{ellipse(0, 0, 1, 1, {1, 1, 1, 1})}});
    // The tile: a darker lower edge under a light face, tinted as a whole by the image.
    registerSprite(kTileFace, {{round(3, {0.80f, 0.72f, 0.55f, 1}, 0, 0, 1, 1),
                                round(3, {1, 1, 1, 1}, 0, 0.09f, 1, 0.91f)}});
    registerSprite(kCardShadow, {{round(28, {0, 0, 0, 0.35f}, 0, 0, 1, 0.985f),
                                  round(24, {1, 1, 1, 1}, 0.004f, 0.012f, 0.992f, 0.988f)}});
    registerSprite(kGlow, {{ellipse(0, 0, 1, 1, {1, 1, 1, 0.18f}), ellipse(0.15f, 0.15f, 0.7f, 0.7f, {1, 1, 1, 0.22f}),
                            ellipse(0.3f, 0.3f, 0.4f, 0.4f, {1, 1, 1, 0.3f})}});

    // Turkish flag: red field, white crescent (two circles) and a white star.
    const Color red = Color::hex(0xe30a17), white{1, 1, 1, 1};
    const float ax = 2.f / 3.f;  // 3:2 flag: a circle of height h is h*2/3 of the width
    registerSprite(kFlagTR, {{round(4, red), ellipse(0.25f - 0.25f * ax, 0.25f, 0.5f * ax, 0.5f, white),
                              ellipse(0.3125f - 0.2f * ax, 0.3f, 0.4f * ax, 0.4f, red),
                              polygon(star(0.5f, 0.5f, 0.125f, ax, 0.3f), white)}});

    // Union flag: blue field, white and red diagonals, white and red crosses.
    const Color blue = Color::hex(0x012169), ured = Color::hex(0xc8102e);
    auto band = [](float x0, float y0, float x1, float y1, float t, Color c) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len = std::sqrt(dx * dx + dy * dy);
        const float nx = -dy / len * t, ny = dx / len * t;
        return polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
    };
    registerSprite(kFlagEN, {{round(4, blue), band(0, 0, 1, 1, 0.1f, white), band(0, 1, 1, 0, 0.1f, white),
                              band(0, 0, 1, 1, 0.035f, ured), band(0, 1, 1, 0, 0.035f, ured),
                              round(0, white, 0.4f, 0, 0.2f, 1), round(0, white, 0, 0.333f, 1, 0.334f),
                              round(0, ured, 0.44f, 0, 0.12f, 1), round(0, ured, 0, 0.4f, 1, 0.2f)}});
}

} // namespace theme
