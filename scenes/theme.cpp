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
// A thick arc from angle a0 to a1 (degrees, counter-clockwise from +x), as one polygon.
std::vector<engine::Vec2> arc(float cx, float cy, float outer, float inner, float a0, float a1) {
    constexpr int kSteps = 40;
    std::vector<engine::Vec2> p;
    for (int i = 0; i <= kSteps; ++i) {
        const float a = (a0 + (a1 - a0) * i / kSteps) * 3.14159265f / 180;
        p.push_back({cx + std::cos(a) * outer, cy + std::sin(a) * outer});
    }
    for (int i = kSteps; i >= 0; --i) {
        const float a = (a0 + (a1 - a0) * i / kSteps) * 3.14159265f / 180;
        p.push_back({cx + std::cos(a) * inner, cy + std::sin(a) * inner});
    }
    return p;
}

SpriteShape ring(float x, float y, float w, float h, float thickness, Color c) {
    SpriteShape s = ellipse(x, y, w, h, c);
    s.kind = Kind::Ring;
    s.radius = thickness;
    return s;
}

void registerIcons() {
    const Color white{1, 1, 1, 1}, cut{0, 0, 0, 0.32f};
    registerSprite(kIconPerson, {{ellipse(0.3f, 0.52f, 0.4f, 0.44f, white), ellipse(0.08f, -0.42f, 0.84f, 0.86f, white)}});
    registerSprite(kIconPodium, {{round(3, white, 0.02f, 0, 0.29f, 0.46f), round(3, white, 0.355f, 0, 0.29f, 0.66f),
                                  round(3, white, 0.69f, 0, 0.29f, 0.32f),
                                  polygon(star(0.5f, 0.86f, 0.15f, 1, 0), white)}});
    registerSprite(kIconPower, {{polygon(arc(0.5f, 0.45f, 0.45f, 0.32f, 125, 415), white),
                                 round(4, white, 0.435f, 0.42f, 0.13f, 0.58f)}});
    registerSprite(kIconLock, {{polygon(arc(0.5f, 0.56f, 0.3f, 0.19f, 0, 180), white), round(0, white, 0.2f, 0.44f, 0.11f, 0.13f),
                                round(0, white, 0.69f, 0.44f, 0.11f, 0.13f), round(5, white, 0.1f, 0, 0.8f, 0.5f),
                                ellipse(0.42f, 0.2f, 0.16f, 0.16f, cut)}});
    registerSprite(kIconVideo, {{round(6, white, 0, 0.14f, 0.7f, 0.72f), polygon({{0.74f, 0.5f}, {1, 0.8f}, {1, 0.2f}}, white),
                                 polygon({{0.25f, 0.32f}, {0.25f, 0.68f}, {0.52f, 0.5f}}, cut)}});
    registerSprite(kIconInvite, {{ellipse(0.14f, 0.52f, 0.36f, 0.4f, white), ellipse(-0.04f, -0.4f, 0.72f, 0.8f, white),
                                  round(2, white, 0.64f, 0.57f, 0.34f, 0.1f), round(2, white, 0.76f, 0.45f, 0.1f, 0.34f)}});
    registerSprite(kIconGift, {{round(3, white, 0.08f, 0, 0.84f, 0.56f), round(3, white, 0, 0.52f, 1, 0.2f),
                                round(0, cut, 0.44f, 0, 0.12f, 0.72f), ring(0.16f, 0.66f, 0.34f, 0.3f, 0.45f, white),
                                ring(0.5f, 0.66f, 0.34f, 0.3f, 0.45f, white)}});
    registerSprite(kIconBack, {{polygon({{0, 0.5f}, {0.46f, 0.92f}, {0.46f, 0.64f}, {1, 0.64f}, {1, 0.36f}, {0.46f, 0.36f},
                                         {0.46f, 0.08f}},
                                        white)}});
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
    // Many faint rings stacked: a soft light without visible steps.
    SpriteDef glow;
    constexpr int kGlowSteps = 16;
    for (int i = 0; i < kGlowSteps; ++i) {
        const float inset = 0.5f * i / kGlowSteps;
        glow.shapes.push_back(ellipse(inset, inset, 1 - 2 * inset, 1 - 2 * inset, {1, 1, 1, 0.075f}));
    }
    registerSprite(kGlow, glow);

    registerSprite(kRoundLarge, {{round(32)}});
    // Controls stand on a darker lip, like the tiles, so they read as things to press.
    registerSprite(kButtonFace, {{round(1000, {0.7f, 0.7f, 0.7f, 1}), round(1000, {1, 1, 1, 1}, 0, 0.09f, 1, 0.91f)}});
    registerSprite(kRoundFace, {{ellipse(0, 0, 1, 1, {0.7f, 0.7f, 0.7f, 1}), ellipse(0, 0.06f, 1, 0.94f, {1, 1, 1, 1})}});
    registerSprite(kButtonFaceOffline, {{round(1000, {0.42f, 0.42f, 0.46f, 0.55f}), round(1000, {0.6f, 0.6f, 0.64f, 0.55f}, 0, 0.09f, 1, 0.91f)}});
    registerSprite(kRoundFaceOffline, {{ellipse(0, 0, 1, 1, {0.42f, 0.42f, 0.46f, 0.55f}), ellipse(0, 0.06f, 1, 0.94f, {0.6f, 0.6f, 0.64f, 0.55f})}});
    registerSprite(kSoftShadow, {{round(44, {0, 0, 0, 0.08f}), round(40, {0, 0, 0, 0.1f}, 0.01f, 0.015f, 0.98f, 0.97f),
                                  round(36, {0, 0, 0, 0.14f}, 0.02f, 0.03f, 0.96f, 0.94f)}});
    registerSprite(kPillShadow, {{round(1000, {0, 0, 0, 0.05f}), round(1000, {0, 0, 0, 0.07f}, 0.01f, 0.06f, 0.98f, 0.88f),
                                  round(1000, {0, 0, 0, 0.1f}, 0.02f, 0.12f, 0.96f, 0.76f)}});
    registerSprite(kRing, {{ring(0, 0, 1, 1, 0.16f, {1, 1, 1, 1})}});
    registerSprite(kSpinner, {{ring(0, 0, 1, 1, 0.2f, {1, 1, 1, 0.18f}), polygon(arc(0.5f, 0.5f, 0.5f, 0.4f, 0, 250), {1, 1, 1, 1})}});
    registerSprite(kDot, {{ellipse(0, 0, 1, 1, {1, 1, 1, 0.3f}), ellipse(0.25f, 0.25f, 0.5f, 0.5f, {1, 1, 1, 1})}});
    registerSprite(kTabOn, {{round(1000, Color::hex(0xd9860a)), round(1000, Color::hex(0xfca311), 0, 0.09f, 1, 0.91f)}});
    registerSprite(kTabOff, {{round(1000, Color::hex(0x2b3d63))}});
    registerIcons();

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
