/*
 * Turns label text into positioned lines, and sprite definitions into RGBA pixels, leaving the
 * measuring and painting of text to callbacks. A label goes through parseRuns(), layoutLabel() and
 * then firstLineTop(), which needs the finished line heights. The lines point into the run vector,
 * so that vector must outlive them unchanged. A sprite is blended shape by shape into a
 * premultiplied float buffer, which toRgba8() converts to straight-alpha bytes.
 */
#include "platform/draw_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::draw {

namespace {

// Unknown names and unreadable hex give def. parseRuns() passes the colour in force, so a bad
// colour tag changes nothing visible, yet still pushes an entry for its closing tag to pop.
Color parseColor(std::string_view v, Color def) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#') {
        if (v == "white") return {1, 1, 1, 1};
        if (v == "black") return {0, 0, 0, 1};
        if (v == "red") return {1, 0, 0, 1};
        if (v == "yellow") return {1, 0.92f, 0.016f, 1};
        return def;
    }
    unsigned x = 0;
    const std::string hex(v.substr(1));
    if (std::sscanf(hex.c_str(), "%x", &x) != 1) return def;
    // Eight digits are read as red, green, blue, alpha: #FF000080 is red with alpha 128/255, about
    // 0.5.
    if (hex.size() == 8) return {((x >> 24) & 255) / 255.f, ((x >> 16) & 255) / 255.f, ((x >> 8) & 255) / 255.f, (x & 255) / 255.f};
    return Color::hex(x);
}

} // namespace

// Splits the text into words, single spaces and newlines, each with the style in force: "a
// <b>c</b>" gives "a", a space and a bold "c". Spaces are runs of their own so that layoutLabel()
// can break lines at them and drop them there.
std::vector<Run> parseRuns(const Label& l) {
    std::vector<Run> out;
    // The bottom entry of each stack is the base style. Closing tags never pop it, so a stray one
    // is harmless and back() stays valid.
    std::vector<bool> boldStack{l.bold}, italicStack{l.italic};
    // White is the neutral factor for mul().
    std::vector<Color> colorStack{{1, 1, 1, 1}};
    std::vector<float> sizeStack{l.fontSize};
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        out.push_back({word, boldStack.back(), italicStack.back(), colorStack.back(), sizeStack.back(), false, false});
        word.clear();
    };
    const std::string& t = l.text;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '<' && l.richText) {
            const size_t close = t.find('>', i);
            if (close != std::string::npos) {
                std::string_view tag(t.data() + i + 1, close - i - 1);
                bool handled = true;
                // The pending word is flushed before the stack changes, so letters already read
                // keep their old style.
                if (tag == "b") { flush(); boldStack.push_back(true); }
                else if (tag == "/b") { flush(); if (boldStack.size() > 1) boldStack.pop_back(); }
                else if (tag == "i") { flush(); italicStack.push_back(true); }
                else if (tag == "/i") { flush(); if (italicStack.size() > 1) italicStack.pop_back(); }
                else if (tag.starts_with("color=")) { flush(); colorStack.push_back(parseColor(tag.substr(6), colorStack.back())); }
                else if (tag == "/color") { flush(); if (colorStack.size() > 1) colorStack.pop_back(); }
                else if (tag.starts_with("size=")) { flush(); sizeStack.push_back(std::strtof(std::string(tag.substr(5)).c_str(), nullptr)); }
                else if (tag == "/size") { flush(); if (sizeStack.size() > 1) sizeStack.pop_back(); }
                else handled = false;
                // An unrecognised tag falls through, and its '<' and the characters after it
                // appear as ordinary text.
                if (handled) {
                    i = close;
                    continue;
                }
            }
        }
        if (c == '\n') {
            flush();
            // The size is kept because it gives an empty line its height.
            out.push_back({"", false, false, {}, sizeStack.back(), false, true});
        } else if (c == ' ') {
            flush();
            out.push_back({" ", boldStack.back(), italicStack.back(), colorStack.back(), sizeStack.back(), true, false});
        } else {
            word += c;
        }
    }
    flush();
    return out;
}


Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

int familyOf(const Label& l) {
    if (l.font == "heavy") return 1;
    if (l.font == "symbol") return 2;
    return 0;
}

// Breaks the runs into lines and, for a shrinking label, starts over at 0.9 times the scale until
// the text fits. After 14 attempts the last layout is returned even if it is too big; its scale is
// 0.9^13, about a quarter of the first.
std::vector<Line> layoutLabel(const Label& l, const std::vector<Run>& runs, Vec2 size, float pxPerUnit,
                              const MeasureText& measure) {
    std::vector<Line> lines;
    // The player's larger text where the label may shrink back to fit.
    float scale = l.shrinkToFit ? textScale() : 1;
    for (int attempt = 0; attempt < 14; ++attempt) {
        lines.assign(1, {});
        for (const Run& r : runs) {
            if (r.newline) {
                if (lines.back().h == 0) lines.back().h = r.size * scale * l.lineSpacing * 1.3f;
                lines.emplace_back();
                continue;
            }
            // Text is measured at a whole pixel size of at least 4, then converted back to units:
            // size 20 at 1.5 pixels per unit is measured at 30.
            const int px = std::max(4, static_cast<int>(r.size * scale * pxPerUnit + 0.5f));
            const auto [tw, th] = measure(r, px);
            const float w = static_cast<float>(tw) / pxPerUnit, h = static_cast<float>(th) / pxPerUnit;
            Line* line = &lines.back();
            // A word wider than the box stays on its line when that line is empty, since breaking
            // again would not help.
            if (l.wrap && !r.space && line->w + w > size.x && !line->items.empty()) {
                // Spaces before the break are removed along with their width, so they don't count
                // towards the line's extent.
                while (!line->items.empty() && line->items.back().run->space) {
                    line->w -= line->items.back().w;
                    line->items.pop_back();
                }
                lines.emplace_back();
                line = &lines.back();
            }
            if (r.space && line->items.empty() && lines.size() > 1) continue;
            line->items.push_back({&r, px, w, h});
            line->w += w;
            line->h = std::max(line->h, h * l.lineSpacing);
        }
        float total = 0, widest = 0;
        for (auto& ln : lines) {
            total += ln.h;
            widest = std::max(widest, ln.w);
        }
        // The slack absorbs rounding to whole pixels: a box 100 high accepts text up to 102.5.
        const bool fits = total <= size.y * 1.02f + 0.5f && widest <= size.x * 1.02f + 0.5f;
        if (fits || !l.shrinkToFit || size.x <= 0 || size.y <= 0) break;
        scale *= 0.9f;
    }
    return lines;
}

// Here y grows upwards and mn is the lower corner. With mn.y 0, a box 100 high and 40 of text,
// Middle gives 70, so the text spans 70 down to 30.
float firstLineTop(const Label& l, Vec2 mn, Vec2 size, const std::vector<Line>& lines) {
    float total = 0;
    for (auto& ln : lines) total += ln.h;
    switch (l.valign) {
    case VAlign::Top: return mn.y + size.y;
    case VAlign::Middle: return mn.y + (size.y + total) * 0.5f;
    case VAlign::Bottom: return mn.y + total;
    }
    return mn.y + size.y;
}

namespace {
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

} // namespace

// d is premultiplied by its alpha: half-covered opaque white over an empty pixel leaves 0.5 in all
// four channels.
void over(std::array<float, 4>& d, Color c, float cov) {
    const float a = c.a * cov;
    d[0] = c.r * a + d[0] * (1 - a);
    d[1] = c.g * a + d[1] * (1 - a);
    d[2] = c.b * a + d[2] * (1 - a);
    d[3] = a + d[3] * (1 - a);
}

namespace {

// Returns how much of the pixel centred at (px, py) the shape covers, from 0 to 1. k scales only
// the corner radius; the other measures are fractions of the sprite.
float coverage(const SpriteShape& s, float px, float py, float w, float h, float k) {
    // Shape box in pixels, y down.
    const float bx = s.x * w, bw = s.w * w, bh = s.h * h;
    // Shapes measure y from the bottom, pixels from the top: y 0.1 and height 0.2 in 100 rows
    // start at row 70.
    const float by = (1 - s.y - s.h) * h;
    const float cx = bx + bw * 0.5f, cy = by + bh * 0.5f;
    switch (s.kind) {
    case SpriteShape::Kind::RoundRect: {
        const float r = std::min({s.radius * k, bw * 0.5f, bh * 0.5f});
        const float qx = std::abs(px - cx) - (bw * 0.5f - r);
        const float qy = std::abs(py - cy) - (bh * 0.5f - r);
        const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
        // Signed distance to the outline, negative inside. An edge through the pixel centre gives
        // 0.5, and half a pixel further in gives full coverage.
        const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
        return clamp01(0.5f - d);
    }
    case SpriteShape::Kind::Ellipse:
    case SpriteShape::Kind::Ring: {
        const float rx = bw * 0.5f, ry = bh * 0.5f;
        if (rx <= 0 || ry <= 0) return 0;
        const float dx = (px - cx) / rx, dy = (py - cy) / ry;
        const float dist = std::sqrt(dx * dx + dy * dy);
        // Scaling by the smaller radius turns the normalised distance into pixels, exactly for a
        // circle and approximately for an ellipse.
        const float outer = clamp01(0.5f - (dist - 1) * std::min(rx, ry));
        if (s.kind == SpriteShape::Kind::Ellipse) return outer;
        // For a ring, radius is the band's thickness as a fraction of the outer radius: 0.2 puts
        // the hole's edge at 0.8.
        const float inner = 1 - std::clamp(s.radius, 0.f, 1.f);
        const float in = clamp01(0.5f - (dist - inner) * std::min(rx, ry));
        return outer * (1 - in);
    }
    case SpriteShape::Kind::Polygon: {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const float x = px - 0.5f + (sx + 0.5f) / 4, y = py - 0.5f + (sy + 0.5f) / 4;
                bool in = false;
                const auto& p = s.points;
                for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                    const float xi = p[i].x * w, yi = (1 - p[i].y) * h, xj = p[j].x * w, yj = (1 - p[j].y) * h;
                    // Even-odd crossing test. The first condition also guarantees that yj and yi
                    // differ, so the division is never by zero.
                    if (((yi > y) != (yj > y)) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                }
                inside += in;
            }
        return inside / 16.f;
    }
    case SpriteShape::Kind::Text:
        return 0;  // drawn from the font, not by coverage
    }
    return 0;
}
} // namespace

// Later shapes cover earlier ones. Without paintText, text shapes are skipped.
Coverage rasterSprite(const SpriteDef& def, int w, int h, float unitsToPixels,
                      const std::function<void(Coverage&, const SpriteShape&)>& paintText) {
    Coverage acc(static_cast<size_t>(w) * h, {0, 0, 0, 0});
    for (const auto& s : def.shapes) {
        if (s.kind == SpriteShape::Kind::Text) {
            if (paintText) paintText(acc, s);
            continue;
        }
        // The margin takes in the softened edge, which reaches half a pixel beyond the box.
        const int x0 = std::max(0, static_cast<int>(s.x * w) - 1), x1 = std::min(w, static_cast<int>((s.x + s.w) * w) + 2);
        const int y0 = std::max(0, static_cast<int>((1 - s.y - s.h) * h) - 1), y1 = std::min(h, static_cast<int>((1 - s.y) * h) + 2);
        // Polygon points are fractions of the whole sprite and ignore the shape's box, so every
        // pixel is tested.
        const bool whole = s.kind == SpriteShape::Kind::Polygon;
        for (int y = whole ? 0 : y0; y < (whole ? h : y1); ++y)
            for (int x = whole ? 0 : x0; x < (whole ? w : x1); ++x) {
                const float cov = coverage(s, x + 0.5f, y + 0.5f, static_cast<float>(w), static_cast<float>(h), unitsToPixels);
                if (cov > 0) over(acc[static_cast<size_t>(y) * w + x], s.color, cov);
            }
    }
    return acc;
}

std::vector<std::uint8_t> toRgba8(const Coverage& acc) {
    std::vector<std::uint8_t> px(acc.size() * 4);
    for (size_t i = 0; i < acc.size(); ++i) {
        // Dividing by alpha undoes the premultiplication: 0.25 at alpha 0.5 becomes 0.5, stored as
        // 128. Fully transparent pixels get 0 instead of a division by zero.
        const float a = acc[i][3];
        for (int c = 0; c < 3; ++c)
            px[i * 4 + c] = static_cast<std::uint8_t>(a > 0 ? clamp01(acc[i][c] / a) * 255.f + 0.5f : 0);
        px[i * 4 + 3] = static_cast<std::uint8_t>(clamp01(a) * 255.f + 0.5f);
    }
    return px;
}

// Intersects the enabled masks of the object's ancestors; its own mask is not consulted. No value
// means no clipping, while a rectangle of zero size means nothing shows.
std::optional<Rect> clipFor(const Object& o, const Rect& viewport, bool viewportClips) {
    // Everything is cut to the camera's picture first, so nothing reaches the bars.
    bool clipped = viewportClips;
    Rect clip = viewport;
    for (const Object* a = o.parent(); a; a = a->parent()) {
        const Mask* mk = a->getComponent<Mask>();
        if (!mk || !mk->isActiveAndEnabled()) continue;
        const Rect r = screenRect(*a);
        if (!clipped) {
            clip = r;
            clipped = true;
        } else {
            const float x0 = std::max(clip.x, r.x), y0 = std::max(clip.y, r.y);
            const float x1 = std::min(clip.x + clip.w, r.x + r.w), y1 = std::min(clip.y + clip.h, r.y + r.h);
            // Rectangles that don't overlap would give a negative size, so it is held at 0.
            clip = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
        }
    }
    if (!clipped) return std::nullopt;
    return clip;
}

} // namespace engine::draw
