/*
 * Turns the scene into calls on the page's QorWeb object, one frame at a time. draw() trims the
 * caches, begins the frame and walks the engine's draw order; an object gets its clip first, then
 * its image, then its label on top. Sprites become textures and text sizes become map entries,
 * both found again by key, so an unchanged scene rasterises nothing new. clipOn_ and clip_ mirror
 * the clip last sent to the page and must change together with it.
 */
#include "canvas_renderer.h"

#include "platform/draw_common.h"
#include "platform/render.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace web {

namespace {

// The page's side (qor_page.js): a canvas context and the textures made for it.
EM_JS(void, qw_begin, (int w, int h, float r, float g, float b, int bars, float vx, float vy, float vw, float vh), {
    QorWeb.begin(w, h, r, g, b, bars, vx, vy, vw, vh);
});
EM_JS(void, qw_clip, (int on, float x, float y, float w, float h), { QorWeb.clip(on, x, y, w, h); });
// px is an address in the module's memory and holds only during the call: sprite() frees its
// pixels when it returns.
EM_JS(int, qw_texture, (const unsigned char* px, int w, int h), { return QorWeb.texture(px, w, h); });
EM_JS(void, qw_drop_texture, (int id), { QorWeb.dropTexture(id); });
// The six floats a to f are a canvas matrix for the unit square. drawImage() passes tex 0 when it
// has no sprite to show.
EM_JS(void, qw_quad, (int tex, float a, float b, float c, float d, float e, float f, float alpha, float cr, float cg,
                      float cb, int fill, float amount), {
    QorWeb.quad(tex, a, b, c, d, e, f, alpha, cr, cg, cb, fill, amount);
});
EM_JS(int, qw_measure, (const char* font, const char* text), { return QorWeb.measure(UTF8ToString(font), UTF8ToString(text)); });
EM_JS(void, qw_text, (const char* font, const char* text, float a, float b, float c, float d, float e, float f, float cr,
                      float cg, float cb, float ca), {
    QorWeb.text(UTF8ToString(font), UTF8ToString(text), a, b, c, d, e, f, cr, cg, cb, ca);
});
EM_JS(void, qw_text_mask, (const char* font, const char* text, int w, int h, float x, float baseline, unsigned char* out), {
    QorWeb.textMask(UTF8ToString(font), UTF8ToString(text), w, h, x, baseline, out);
});

// Open Sans and DejaVu Sans: ascent and line height in ems (their hhea tables).
constexpr float kAscent = 1.069f;
constexpr float kLineHeight = 1.362f;

// Alpha is left out and goes to the quad separately, so a fading image keeps one texture. Example:
// (1, 0.5, 0) gives 255, 128 and 0, packed as 0xff8000.
unsigned packTint(engine::Color c) {
    auto q = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

// The canvas transform that maps the unit square (x right, y down) onto the local
// rectangle mn..mn+size (y up) under m.
std::array<float, 6> unitTransform(const engine::Affine& m, engine::Vec2 mn, engine::Vec2 size) {
    // p0, p1 and p3 are the top left, top right and bottom left corners; the edges from p0 become
    // the matrix columns. Example: if m maps (x, y) to (x, 600 - y), a 100 by 50 rectangle at the
    // origin gives {100, 0, 0, 50, 0, 550}.
    const engine::Vec2 p0 = m.apply({mn.x, mn.y + size.y});
    const engine::Vec2 p1 = m.apply({mn.x + size.x, mn.y + size.y});
    const engine::Vec2 p3 = m.apply(mn);
    return {p1.x - p0.x, p1.y - p0.y, p3.x - p0.x, p3.y - p0.y, p0.x, p0.y};
}

} // namespace

// Family 1 has its fixed weight, so bold changes nothing there. Naming QorSymbol second lets the
// browser take from it the glyphs that QorText lacks. Example: family 0 at 20 px, bold and italic,
// gives "italic bold 20px QorText, QorSymbol".
std::string cssFont(int family, int px, bool bold, bool italic) {
    std::string f;
    if (italic) f += "italic ";
    if (family == 1) f += "800 ";
    else if (bold) f += "bold ";
    f += std::to_string(px) + "px ";
    f += family == 2 ? "QorSymbol" : "QorText, QorSymbol";
    return f;
}

CanvasRenderer::~CanvasRenderer() {
    // The map holds only ids; the textures belong to the page and would stay there.
    for (auto& [k, id] : sprites_) qw_drop_texture(id);
}

// Runs before anything is drawn, so no id handed out during a frame is dropped in that frame. A
// changed sprite generation empties the sprite cache even when it is small.
void CanvasRenderer::trimCaches() {
    if (textSizes_.size() > 4000) textSizes_.clear();
    if (sprites_.size() > 600 || spriteGen_ != engine::spriteGeneration()) {
        for (auto& [k, id] : sprites_) qw_drop_texture(id);
        sprites_.clear();
        spriteGen_ = engine::spriteGeneration();
    }
}

// The width comes from the page, the height from the size alone: 20 px gives 27.24, rounded up to
// 28. Empty text has width 0 and still a full line's height.
std::pair<int, int> CanvasRenderer::measure(const std::string& text, int family, int px, bool bold, bool italic) {
    const TextKey key{text, family, px, bold, italic};
    if (auto it = textSizes_.find(key); it != textSizes_.end()) return it->second;
    const int w = text.empty() ? 0 : qw_measure(cssFont(family, px, bold, italic).c_str(), text.c_str());
    return textSizes_[key] = {w, static_cast<int>(std::ceil(static_cast<float>(px) * kLineHeight))};
}

// Returns the texture's id, or 0 for an unknown name, which is not cached and is looked up again
// next time.
int CanvasRenderer::sprite(const std::string& name, int w, int h, float unitsToPixels, unsigned tint) {
    const engine::SpriteDef* def = engine::findSprite(name);
    if (!def) return 0;
    // Sizes are rounded so that scale animations reuse a few drawings.
    w = std::clamp((w + 3) / 4 * 4, 4, 1024);
    // Rounds up to a multiple of 4: 101 becomes 104, 100 stays. The quad stretches the texture to
    // the exact rectangle, so the rounding does not change the size on screen.
    h = std::clamp((h + 3) / 4 * 4, 4, 1024);
    // The scale is kept in eighths: 1.26 and 1.37 both give 10 and share the drawing made first.
    const SpriteKey key{name, w, h, static_cast<int>(unitsToPixels * 8), tint};
    if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
    const engine::draw::Coverage acc =
        engine::draw::rasterSprite(*def, w, h, unitsToPixels, [&](engine::draw::Coverage& c, const engine::SpriteShape& s) {
            const float boxW = s.w * static_cast<float>(w), boxH = s.h * static_cast<float>(h);
            if (s.text.empty() || boxW < 1 || boxH < 1) return;
            const int family = s.font == "heavy" ? 1 : s.font == "symbol" ? 2 : 0;
            // The font's line is taller than its letters; one size down when the line is too wide.
            int px = std::max(4, static_cast<int>(boxH * 1.25f));
            int tw = measure(s.text, family, px, s.bold, false).first;
            if (static_cast<float>(tw) > boxW) {
                // Text 80 wide at 40 px in a box of 60 goes to 30 px. Its width is then measured
                // again, since glyph widths need not shrink exactly in proportion.
                px = std::max(4, static_cast<int>(static_cast<float>(px) * boxW / static_cast<float>(tw)));
                tw = measure(s.text, family, px, s.bold, false).first;
            }
            const float th = static_cast<float>(px) * kLineHeight;
            const float ox = s.x * static_cast<float>(w) + (boxW - static_cast<float>(tw)) * 0.5f;
            // Shapes count y from the bottom, pixel rows from the top: y 0.2 and height 0.3 start
            // at half the height. The centring term may be negative: a box 40 high takes 50 px
            // type with a line of 68.1, which starts 14.05 above the box.
            const float oy = (1 - s.y - s.h) * static_cast<float>(h) + (boxH - th) * 0.5f;
            std::vector<unsigned char> mask(static_cast<size_t>(w) * h);
            qw_text_mask(cssFont(family, px, s.bold, false).c_str(), s.text.c_str(), w, h, ox,
                         oy + static_cast<float>(px) * kAscent, mask.data());
            for (size_t i = 0; i < mask.size(); ++i)
                if (mask[i]) engine::draw::over(c[i], s.color, static_cast<float>(mask[i]) / 255.f);
        });
    std::vector<std::uint8_t> px = engine::draw::toRgba8(acc);
    const float tr = static_cast<float>((tint >> 16) & 255) / 255.f, tg = static_cast<float>((tint >> 8) & 255) / 255.f,
                tb = static_cast<float>(tint & 255) / 255.f;
    // Only the colour bytes are multiplied, alpha stays; a white tint would change nothing and
    // skips the loop.
    if (tint != 0xffffff)
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = static_cast<std::uint8_t>(static_cast<float>(px[i]) * tr + 0.5f);
            px[i + 1] = static_cast<std::uint8_t>(static_cast<float>(px[i + 1]) * tg + 0.5f);
            px[i + 2] = static_cast<std::uint8_t>(static_cast<float>(px[i + 2]) * tb + 0.5f);
        }
    const int id = qw_texture(px.data(), w, h);
    sprites_[key] = id;
    return id;
}

// False means that nothing of the object can show and it must not be drawn. The page's clip and
// its mirror then both stay as they were, so the next object still compares against the truth.
bool CanvasRenderer::applyClip(const engine::Object& o) {
    const std::optional<engine::Rect> clip = engine::draw::clipFor(o, viewport_, viewportClips_);
    if (!clip) {
        if (clipOn_) qw_clip(0, 0, 0, 0, 0);
        clipOn_ = false;
        return true;
    }
    if (clip->w <= 0 || clip->h <= 0) return false;
    // Neighbours under the same mask share one call to the page.
    if (!clipOn_ || clip->x != clip_.x || clip->y != clip_.y || clip->w != clip_.w || clip->h != clip_.h)
        qw_clip(1, clip->x, clip->y, clip->w, clip->h);
    clipOn_ = true;
    clip_ = *clip;
    return true;
}

void CanvasRenderer::drawImage(const engine::Object& o, const engine::Image& img) {
    const engine::Vec2 size = o.rectSize();
    if (size.x <= 0 || size.y <= 0) return;
    engine::Color c = img.color;
    std::string spriteName = img.sprite;
    // A disabled button component leaves the image's own colour and sprite; one that is enabled
    // but not interactable may swap the sprite.
    if (const auto* b = o.getComponent<engine::Button>(); b && b->isActiveAndEnabled()) {
        c = engine::draw::mul(c, b->currentTint());
        if (!b->interactable && !b->disabledSprite.empty()) spriteName = b->disabledSprite;
    }
    if (c.a <= 0.002f) return;
    const engine::Affine m = o.screenMatrix();
    int tex = 0;
    if (!spriteName.empty()) {
        // The drawing's size follows the parent's scale, not the object's own, so an object that
        // pulses keeps one texture and only its quad grows. Example: 200 by 80 units under a
        // parent scale of 1.5 is rasterised at 300 by 120 throughout.
        const engine::Affine base = o.parent() ? o.parent()->screenMatrix() : m;
        const float k = std::max(1e-4f, base.scale().y);
        tex = sprite(spriteName, static_cast<int>(size.x * k + 0.5f), static_cast<int>(size.y * k + 0.5f), k, packTint(c));
    }
    const auto t = unitTransform(m, o.rectMin(), size);
    const float f = std::clamp(img.fillAmount, 0.f, 1.f);
    int fill = 0;
    switch (img.fill) {
    case engine::Image::Fill::None: fill = 0; break;
    case engine::Image::Fill::Horizontal: fill = 1; break;
    case engine::Image::Fill::Vertical: fill = 2; break;
    case engine::Image::Fill::Radial360: fill = 3; break;
    }
    // An empty fill draws nothing, but an image without a fill mode ignores the amount.
    if (fill != 0 && f <= 0) return;
    qw_quad(tex, t[0], t[1], t[2], t[3], t[4], t[5], c.a, c.r, c.g, c.b, fill, f);
}

void CanvasRenderer::drawLabel(const engine::Object& o, const engine::Label& l) {
    if (l.text.empty() || l.color.a <= 0.002f) return;
    const engine::Affine m = o.screenMatrix();
    // The floor keeps the division by this value below finite when a label is scaled to zero.
    const float pxPerUnit = std::max(1e-4f, m.scale().y);
    const engine::Vec2 size = o.rectSize();
    const int family = engine::draw::familyOf(l);
    const std::vector<engine::draw::Run> runs = engine::draw::parseRuns(l);
    // Measures with the same family, size and style that qw_text gets below, so the laid-out
    // widths match what is drawn.
    const auto lines = engine::draw::layoutLabel(l, runs, size, pxPerUnit, [&](const engine::draw::Run& r, int px) {
        return measure(r.text, family, px, r.bold, r.italic);
    });
    const engine::Vec2 mn = o.rectMin();
    float y = engine::draw::firstLineTop(l, mn, size, lines);
    for (const auto& ln : lines) {
        float x = mn.x;
        if (l.align == engine::Align::Center) x = mn.x + (size.x - ln.w) * 0.5f;
        else if (l.align == engine::Align::Right) x = mn.x + size.x - ln.w;
        for (const auto& it : ln.items) {
            // Spaces draw nothing but still move x on.
            if (!it.run->space) {
                const engine::Color c = engine::draw::mul(l.color, it.run->color);
                // A lower run is centred in its line: 20 high in a line of 30 starts 5 below the
                // line's top.
                const float top = y - (ln.h - it.h) * 0.5f;
                // One canvas unit is one pixel of the font, x right and y down, from the
                // run's top left corner.
                const engine::Vec2 p0 = m.apply({x, top});
                // Undoes the scale already contained in the font size: under a plain scale of 2,
                // m.a * k is 1 and the glyphs are not enlarged twice. The signs of c and d flip
                // because canvas y runs down and local y up.
                const float k = 1.f / pxPerUnit;
                qw_text(cssFont(family, it.px, it.run->bold, it.run->italic).c_str(), it.run->text.c_str(), m.a * k,
                        m.b * k, -m.c * k, -m.d * k, p0.x, p0.y, c.r, c.g, c.b, c.a);
                (void)kAscent;
            }
            x += it.w;
        }
        y -= ln.h;
    }
}

void CanvasRenderer::drawObject(const engine::Object& o) {
    const auto* img = o.getComponent<engine::Image>();
    const auto* lab = o.getComponent<engine::Label>();
    if (!(img && img->isActiveAndEnabled()) && !(lab && lab->isActiveAndEnabled())) return;
    if (!applyClip(o)) return;
    if (img && img->isActiveAndEnabled()) drawImage(o, *img);
    if (lab && lab->isActiveAndEnabled()) drawLabel(o, *lab);
}

void CanvasRenderer::draw(const engine::Engine& e, engine::Color clear) {
    trimCaches();
    viewport_ = e.viewport();
    // Half a pixel of tolerance keeps rounding from counting as bars: a viewport 1279.6 wide on a
    // 1280 screen does not clip.
    viewportClips_ = viewport_.x > 0.5f || viewport_.y > 0.5f || viewport_.w < static_cast<float>(e.screenWidth()) - 0.5f ||
                     viewport_.h < static_cast<float>(e.screenHeight()) - 0.5f;
    qw_begin(e.screenWidth(), e.screenHeight(), clear.r, clear.g, clear.b, viewportClips_ ? 1 : 0, viewport_.x,
             viewport_.y, viewport_.w, viewport_.h);
    // Forgets the last frame's clip, so the first masked object sends its rectangle even if it is
    // the same one.
    clipOn_ = false;
    std::vector<engine::Object*> order;
    e.drawOrder(order);
    for (engine::Object* o : order) drawObject(*o);
    qw_clip(0, 0, 0, 0, 0);
    clipOn_ = false;
}

} // namespace web

namespace engine {

// A driver's screenshot in the browser is the page's own (the browser test takes it).
std::string saveScreenshot(const Engine&, const std::string&) {
    return "screenshots of the browser build are taken of the page";
}

} // namespace engine
