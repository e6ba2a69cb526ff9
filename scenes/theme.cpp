/*
 * Draws the game's sprites from code and puts the chosen palette in force. Each sprite is a list
 * of shapes placed in fractions of its box, with y pointing up, and later shapes cover earlier
 * ones, so the order within a list matters. Small helpers make single shapes, larger ones combine
 * them into icons and joker faces, and registerSprites stores the results under the names of the
 * header. Shapes take their colours by value from the palette in force at that moment. A look
 * therefore has to be applied before the sprites are registered if the tabs, switches and jokers
 * are to carry its colours.
 */
#include "scenes/theme.h"

#include "platform/prefs.h"

#include <algorithm>
#include <cmath>

namespace theme {

using engine::registerSprite;
using engine::SpriteDef;
using engine::SpriteShape;
using Kind = SpriteShape::Kind;

namespace {
// The radius is in canvas units, while the position and size are fractions of the sprite. Callers
// pass 1000 for fully rounded ends, which is more than half the height of any control. The default
// white lets an image's tint give the colour.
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

// x and y are the lower left corner of the surrounding box, not the centre: (0, 0, 1, 1) fills the
// sprite.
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

// The points are fractions of the whole sprite, so x, y, w and h keep their defaults.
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
        // Ten corners, 36 degrees apart, starting straight up when turn (in radians) is 0.
        const float a = turn + 3.14159265f / 2 + i * 3.14159265f / 5;
        // Even corners are tips and odd ones notches. 0.382 is the ratio of the two radii in a
        // regular pentagram, which keeps the edges of opposite arms in line.
        const float rr = i % 2 ? r * 0.382f : r;
        p.push_back({cx + std::cos(a) * rr * ax, cy + std::sin(a) * rr});
    }
    return p;
}
// A thick arc from angle a0 to a1 (degrees, counter-clockwise from +x), as one polygon.
std::vector<engine::Vec2> arc(float cx, float cy, float outer, float inner, float a0, float a1) {
    // The outline has 82 points: 41 along the outer edge and 41 back along the inner one. Both
    // axes use the same radius as a fraction, so the arc is circular on a square sprite and
    // stretched on others.
    constexpr int kSteps = 40;
    std::vector<engine::Vec2> p;
    for (int i = 0; i <= kSteps; ++i) {
        const float a = (a0 + (a1 - a0) * i / kSteps) * 3.14159265f / 180;
        p.push_back({cx + std::cos(a) * outer, cy + std::sin(a) * outer});
    }
    // Walks backwards so that the outline closes without crossing itself.
    for (int i = kSteps; i >= 0; --i) {
        const float a = (a0 + (a1 - a0) * i / kSteps) * 3.14159265f / 180;
        p.push_back({cx + std::cos(a) * inner, cy + std::sin(a) * inner});
    }
    return p;
}

// The radius field holds the band's thickness here, as a fraction such as 0.16, unlike the canvas
// units of a rounded rectangle.
SpriteShape ring(float x, float y, float w, float h, float thickness, Color c) {
    SpriteShape s = ellipse(x, y, w, h, c);
    s.kind = Kind::Ring;
    s.radius = thickness;
    return s;
}

SpriteShape text(const std::string& t, const std::string& font, float x, float y, float w, float h, Color c) {
    SpriteShape s = round(0, c, x, y, w, h);
    s.kind = Kind::Text;
    s.text = t;
    s.font = font;
    return s;
}

// The shapes of b end up on top of those of a, so the disc goes first and its mark second.
std::vector<SpriteShape> joined(std::vector<SpriteShape> a, const std::vector<SpriteShape>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A round control on its darker lip; the ring tells the joker apart while it waits.
std::vector<SpriteShape> disc(Color face, Color lip, Color rim, float rimAlpha) {
    // The face starts 0.06 above the bottom, and the strip of lip left below it reads as depth.
    std::vector<SpriteShape> d{ellipse(0, 0, 1, 1, lip), ellipse(0, 0.06f, 1, 0.94f, face)};
    // The rim's own alpha is replaced by rimAlpha. At 0 there is no ring at all, which is how the
    // used jokers look.
    if (rimAlpha > 0) d.push_back(ring(0.06f, 0.11f, 0.88f, 0.83f, 0.09f, Color(rim.r, rim.g, rim.b, rimAlpha)));
    return d;
}

// The shackle is a half ring with a straight leg under each end. A leg is 0.055 wide, the same as
// the arc's 0.15 - 0.095, so the parts join evenly, and the body covers the feet of the legs.
std::vector<SpriteShape> lockIcon(Color c, Color cut) {
    return {polygon(arc(0.5f, 0.55f, 0.15f, 0.095f, 0, 180), c), round(0, c, 0.35f, 0.47f, 0.055f, 0.09f),
            round(0, c, 0.595f, 0.47f, 0.055f, 0.09f), round(5, c, 0.3f, 0.25f, 0.4f, 0.26f),
            ellipse(0.46f, 0.34f, 0.08f, 0.08f, cut)};
}

std::vector<SpriteShape> tileIcon(Color face, Color edge, Color star) {
    return {round(5, edge, 0.3f, 0.24f, 0.4f, 0.46f), round(5, face, 0.3f, 0.28f, 0.4f, 0.42f),
            text(kGlyphStar, "symbol", 0.32f, 0.33f, 0.36f, 0.3f, star)};
}

void registerJokers() {
    // Each joker gets three faces: ready has the mark on a neutral disc with a rim in the joker's
    // hue, active turns the whole disc to that hue, and used is grey without a rim. A new joker
    // needs all three.
    const Color face = kIconButton, lip = Color::hex(0x1f2e52);
    const Color usedFace = Color::hex(0x2a3550), usedLip = Color::hex(0x1c2438), usedMark = Color::hex(0x5b6680);
    const Color glint = Color::hex(0xffffff, 0.9f);
    const Color cut{0, 0, 0, 0.35f};
    const auto twice = [](Color c) { return text("2x", "heavy", 0.2f, 0.3f, 0.6f, 0.36f, c); };

    const Color orange = kAccent;
    registerSprite(kJoker2xReady, {joined(disc(face, lip, orange, 0.9f), {twice(orange)})});
    registerSprite(kJoker2xActive, {joined(disc(orange, kAccentDark, glint, 0.85f), {twice(kInk)})});
    registerSprite(kJoker2xUsed, {joined(disc(usedFace, usedLip, usedMark, 0), {twice(usedMark)})});

    const Color blue = kCool;
    registerSprite(kJokerLockReady, {joined(disc(face, lip, blue, 0.9f), lockIcon(blue, cut))});
    registerSprite(kJokerLockActive, {joined(disc(blue, Color::hex(0x2f7fb3), glint, 0.85f), lockIcon(kTextLight, cut))});
    registerSprite(kJokerLockUsed, {joined(disc(usedFace, usedLip, usedMark, 0), lockIcon(usedMark, cut))});

    const Color teal = kGood;
    // The tile keeps its own colours here, so the rim alone shows the hue while this joker is
    // ready.
    registerSprite(kJokerTileReady, {joined(disc(face, lip, teal, 0.9f), tileIcon(kTile, kTileEdge, kAccentDark))});
    registerSprite(kJokerTileActive,
                   {joined(disc(teal, Color::hex(0x1f8f85), glint, 0.85f), tileIcon(kTile, kTileEdge, kAccentDark))});
    registerSprite(kJokerTileUsed, {joined(disc(usedFace, usedLip, usedMark, 0), tileIcon(usedMark, usedLip, usedFace))});
}

void registerIcons() {
    // The cut is translucent black. A tint colours the white parts but leaves black dark, so
    // keyholes and ribbons stay visible in any colour.
    const Color white{1, 1, 1, 1}, cut{0, 0, 0, 0.32f};
    registerSprite(kIconPerson, {{ellipse(0.3f, 0.52f, 0.4f, 0.44f, white), ellipse(0.08f, -0.42f, 0.84f, 0.86f, white)}});
    registerSprite(kIconPodium, {{round(3, white, 0.02f, 0, 0.29f, 0.46f), round(3, white, 0.355f, 0, 0.29f, 0.66f),
                                  round(3, white, 0.69f, 0, 0.29f, 0.32f),
                                  polygon(star(0.5f, 0.86f, 0.15f, 1, 0), white)}});
    // The arc runs 290 degrees, from 125 to 415 (which is 55), leaving a gap of 70 centred on the
    // top for the upright stroke.
    registerSprite(kIconPower, {{polygon(arc(0.5f, 0.45f, 0.45f, 0.32f, 125, 415), white),
                                 round(4, white, 0.435f, 0.42f, 0.13f, 0.58f)}});
    registerSprite(kIconLock, {{polygon(arc(0.5f, 0.56f, 0.3f, 0.19f, 0, 180), white), round(0, white, 0.2f, 0.44f, 0.11f, 0.13f),
                                round(0, white, 0.69f, 0.44f, 0.11f, 0.13f), round(5, white, 0.1f, 0, 0.8f, 0.5f),
                                ellipse(0.42f, 0.2f, 0.16f, 0.16f, cut)}});
    registerSprite(kIconVideo, {{round(6, white, 0, 0.14f, 0.7f, 0.72f), polygon({{0.74f, 0.5f}, {1, 0.8f}, {1, 0.2f}}, white),
                                 polygon({{0.25f, 0.32f}, {0.25f, 0.68f}, {0.52f, 0.5f}}, cut)}});
    // The plus sign is two bars crossing at (0.81, 0.62), and the person is narrowed and moved
    // left to make room for it.
    registerSprite(kIconInvite, {{ellipse(0.14f, 0.52f, 0.36f, 0.4f, white), ellipse(-0.04f, -0.4f, 0.72f, 0.8f, white),
                                  round(2, white, 0.64f, 0.57f, 0.34f, 0.1f), round(2, white, 0.76f, 0.45f, 0.1f, 0.34f)}});
    registerSprite(kIconGift, {{round(3, white, 0.08f, 0, 0.84f, 0.56f), round(3, white, 0, 0.52f, 1, 0.2f),
                                round(0, cut, 0.44f, 0, 0.12f, 0.72f), ring(0.16f, 0.66f, 0.34f, 0.3f, 0.45f, white),
                                ring(0.5f, 0.66f, 0.34f, 0.3f, 0.45f, white)}});
    registerSprite(kIconClock, {{ring(0.04f, 0.04f, 0.92f, 0.92f, 0.16f, white), round(2, white, 0.46f, 0.46f, 0.08f, 0.34f),
                                 round(2, white, 0.46f, 0.44f, 0.28f, 0.08f)}});
    // The lemniscate, stroked with overlapping dots along its path.
    SpriteDef infinity;
    constexpr int kDots = 72;
    constexpr float kDot = 0.2f;
    for (int i = 0; i < kDots; ++i) {
        // One full turn traces both loops. At t = 0 the dot's centre is at (0.9, 0.5), and a
        // quarter turn later it is at the crossing, (0.5, 0.5).
        const float t = 6.2831853f * static_cast<float>(i) / kDots;
        const float d = 1 + std::sin(t) * std::sin(t);
        const float x = 0.5f + 0.4f * std::cos(t) / d, y = 0.5f + 0.62f * std::sin(t) * std::cos(t) / d;
        // The dots are 0.128 wide and 0.2 high, and the path is stretched in height by nearly the
        // same ratio (0.62 to 0.4), so dots and loops look right on a sprite about 1.56 times as
        // wide as it is high.
        infinity.shapes.push_back(ellipse(x - kDot * 0.32f, y - kDot * 0.5f, kDot * 0.64f, kDot, white));
    }
    registerSprite(kIconInfinity, infinity);
    registerSprite(kIconBar, {{round(1000, {1, 1, 1, 0.35f}, 0, 0.3f, 1, 0.4f), round(1000, white, 0, 0.3f, 0.62f, 0.4f)}});
    registerSprite(kIconDouble, {{round(5, {1, 1, 1, 0.5f}, 0, 0, 0.64f, 0.64f), round(5, white, 0.36f, 0.36f, 0.64f, 0.64f)}});
    registerSprite(kIconWild, {{round(5, white, 0.08f, 0, 0.84f, 1), polygon(star(0.5f, 0.5f, 0.3f, 1, 0), cut)}});
    registerSprite(kIconBin, {{round(2, white, 0.1f, 0.8f, 0.8f, 0.09f), round(2, white, 0.38f, 0.88f, 0.24f, 0.09f),
                               polygon({{0.18f, 0.74f}, {0.82f, 0.74f}, {0.74f, 0}, {0.26f, 0}}, white),
                               round(1, cut, 0.37f, 0.12f, 0.07f, 0.5f), round(1, cut, 0.56f, 0.12f, 0.07f, 0.5f)}});
    registerSprite(kIconLetters, {{round(4, {1, 1, 1, 0.55f}, 0, 0.2f, 0.5f, 0.6f), round(4, white, 0.4f, 0.32f, 0.6f, 0.68f)}});
    // Seven corners in order around the outline, starting at the arrow's tip on the left. The
    // shape is concave, so the order can't be changed freely.
    registerSprite(kIconBack, {{polygon({{0, 0.5f}, {0.46f, 0.92f}, {0.46f, 0.64f}, {1, 0.64f}, {1, 0.36f}, {0.46f, 0.36f},
                                         {0.46f, 0.08f}},
                                        white)}});
}
} // namespace

// Undoes the sRGB curve for each channel, then weighs them by how bright they look. Channels are
// expected from 0 to 1, and alpha is ignored. Black gives 0 and white 1.
float relativeLuminance(Color c) {
    const auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

float contrastRatio(Color a, Color b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    // Dividing the larger by the smaller makes the order of the arguments irrelevant. Black and
    // white give 1.05 / 0.05 = 21, equal colours 1.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

void applyLook(int themeKind, bool largeText) {
    // The number may come from stored settings, so it is checked before the cast: -1 or 3 falls
    // back to the standard theme. kThemeCount has to grow with the enum, or a new theme would be
    // turned away here.
    const bool known = themeKind >= 0 && themeKind < kThemeCount;
    // Overwrites the palette in place. The colour names are references into it, so they follow
    // without being set again.
    current = paletteOf(known ? static_cast<ThemeKind>(themeKind) : ThemeKind::Standard);
    engine::setTextScale(largeText ? kLargeTextScale : 1);
}

void applyStoredLook() {
    const engine::Prefs& p = engine::prefs();
    // With nothing stored, both defaults of 0 give the standard theme and normal text. Large text
    // needs exactly 1.
    applyLook(p.getInt("theme", 0), p.getInt("largeText", 0) == 1);
}

void registerSprites() {
    registerSprite(kRound, {{round(24)}});
    registerSprite(kRoundSmall, {{round(8)}});
    registerSprite(kPill, {{round(1000)}});
    registerSprite(kCircle, {{ellipse(0, 0, 1, 1, {1, 1, 1, 1})}});
    // The tile: a darker lower edge under a light face, tinted as a whole by the image.
    registerSprite(kTileFace, {{round(3, {0.80f, 0.72f, 0.55f, 1}, 0, 0, 1, 1),
                                round(3, {1, 1, 1, 1}, 0, 0.09f, 1, 0.91f)}});
    // The white card lies slightly inside the shadow at the left, right and bottom, so a thin dark
    // edge shows there but not at the top.
    registerSprite(kCardShadow, {{round(28, {0, 0, 0, 0.35f}, 0, 0, 1, 0.985f),
                                  round(24, {1, 1, 1, 1}, 0.004f, 0.012f, 0.992f, 0.988f)}});
    // Many faint rings stacked: a soft light without visible steps.
    SpriteDef glow;
    constexpr int kGlowSteps = 16;
    for (int i = 0; i < kGlowSteps; ++i) {
        // The inset grows from 0 to about 0.47, so the rim is covered by one layer and the centre
        // by all 16. At 0.075 alpha each, they add up to about 0.71 in the middle.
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
    {
        const Color lip = Color::hex(0x1c2945), face = kPanelLight;
        registerSprite(kMethodFace, {{round(1000, lip), round(1000, face, 0, 0.09f, 1, 0.91f)}});
        const Color goodLip = Color::hex(0x14504c), goodFace = Color::hex(0x1f7a73), white{1, 1, 1, 1};
        // The two strokes share the edge from (0.883, 0.30) to (0.896, 0.45), so they meet without
        // a gap. The mark is narrow in fractions because the button is much wider than it is high.
        registerSprite(kLinkedFace, {{round(1000, goodLip), round(1000, goodFace, 0, 0.09f, 1, 0.91f),
                                      // The check mark, as two strokes.
                                      polygon({{0.850f, 0.56f}, {0.865f, 0.64f}, {0.896f, 0.45f}, {0.883f, 0.30f}}, white),
                                      polygon({{0.883f, 0.30f}, {0.896f, 0.45f}, {0.946f, 0.80f}, {0.931f, 0.87f}}, white)}});
    }
    // Three layers, each smaller than the one before, darken towards the middle: their alphas of
    // 0.08, 0.1 and 0.14 combine to about 0.29.
    registerSprite(kSoftShadow, {{round(44, {0, 0, 0, 0.08f}), round(40, {0, 0, 0, 0.1f}, 0.01f, 0.015f, 0.98f, 0.97f),
                                  round(36, {0, 0, 0, 0.14f}, 0.02f, 0.03f, 0.96f, 0.94f)}});
    registerSprite(kPillShadow, {{round(1000, {0, 0, 0, 0.05f}), round(1000, {0, 0, 0, 0.07f}, 0.01f, 0.06f, 0.98f, 0.88f),
                                  round(1000, {0, 0, 0, 0.1f}, 0.02f, 0.12f, 0.96f, 0.76f)}});
    registerSprite(kRing, {{ring(0, 0, 1, 1, 0.16f, {1, 1, 1, 1})}});
    registerSprite(kSpinner, {{ring(0, 0, 1, 1, 0.2f, {1, 1, 1, 0.18f}), polygon(arc(0.5f, 0.5f, 0.5f, 0.4f, 0, 250), {1, 1, 1, 1})}});
    registerSprite(kDot, {{ellipse(0, 0, 1, 1, {1, 1, 1, 0.3f}), ellipse(0.25f, 0.25f, 0.5f, 0.5f, {1, 1, 1, 1})}});
    // The knob is a circle of the track's height less a margin, on a 2:1 track.
    const Color knob = kTextLight, knobShade{0, 0, 0, 0.18f};
    // On a 2:1 track 0.41 of the width equals 0.82 of the height, so the knob is round. Its shade
    // is the same circle, 0.04 lower and 0.01 to the right. Another track shape would need new
    // numbers.
    registerSprite(kSwitchOn, {{round(1000, kGood), ellipse(0.555f, 0.06f, 0.41f, 0.82f, knobShade),
                                ellipse(0.545f, 0.1f, 0.41f, 0.82f, knob)}});
    registerSprite(kSwitchOff, {{round(1000, kTextMuted), ellipse(0.045f, 0.06f, 0.41f, 0.82f, knobShade),
                                 ellipse(0.035f, 0.1f, 0.41f, 0.82f, knob)}});
    registerSprite(kTabActive, {{round(1000, kAccentDark), round(1000, kAccent, 0, 0.08f, 1, 0.92f)}});
    registerSprite(kTabInactive, {{round(1000, kPanelLight)}});
    registerIcons();
    registerJokers();

    // Turkish flag: red field, white crescent (two circles) and a white star.
    const Color red = Color::hex(0xe30a17), white{1, 1, 1, 1};
    const float ax = 2.f / 3.f;  // 3:2 flag: a circle of height h is h*2/3 of the width
    // The red circle is smaller and its centre lies further right, at 0.3125 against 0.25, so what
    // remains of the white one is a crescent open to the right. The star's turn of 0.3 radians
    // brings one tip to about 179 degrees, pointing at the crescent.
    registerSprite(kFlagTR, {{round(4, red), ellipse(0.25f - 0.25f * ax, 0.25f, 0.5f * ax, 0.5f, white),
                              ellipse(0.3125f - 0.2f * ax, 0.3f, 0.4f * ax, 0.4f, red),
                              polygon(star(0.5f, 0.5f, 0.125f, ax, 0.3f), white)}});

    // Union flag: blue field, white and red diagonals, white and red crosses.
    const Color blue = Color::hex(0x012169), ured = Color::hex(0xc8102e);
    // t is half the band's thickness, measured to each side of the line along its normal. The two
    // ends must differ, since the length is a divisor.
    auto band = [](float x0, float y0, float x1, float y1, float t, Color c) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len = std::sqrt(dx * dx + dy * dy);
        const float nx = -dy / len * t, ny = dx / len * t;
        return polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
    };
    // The narrower red diagonals lie on the white ones, and the upright crosses come last to cover
    // the middle. The white bars, 0.2 of the width and 0.334 of the height, come out equally thick
    // on a 5:3 flag, as do the red ones.
    registerSprite(kFlagEN, {{round(4, blue), band(0, 0, 1, 1, 0.1f, white), band(0, 1, 1, 0, 0.1f, white),
                              band(0, 0, 1, 1, 0.035f, ured), band(0, 1, 1, 0, 0.035f, ured),
                              round(0, white, 0.4f, 0, 0.2f, 1), round(0, white, 0, 0.333f, 1, 0.334f),
                              round(0, ured, 0.44f, 0, 0.12f, 1), round(0, ured, 0, 0.4f, 1, 0.2f)}});
}

} // namespace theme
