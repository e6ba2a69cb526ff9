// Drawing with SDL2. Sections: [fonts and text], [sprites], [quads], [labels], [frame],
// [screenshot and PNG].
#include "platform/render.h"

#include "platform/draw_common.h"
#include "platform/log.h"
#include "platform/sdl_renderer.h"
#include "platform/ui.h"

#include <SDL_ttf.h>
#include <zlib.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace engine {

using draw::mul;

namespace {

// Channels outside 0..1 are clamped first, since converting an out-of-range float to Uint8 is
// undefined. The added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
SDL_Color toSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Existence is tested by opening for reading, so a file that is present but not readable counts as
// missing too.
bool fileExists(const char* p) {
    std::FILE* f = std::fopen(p, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Families: 0 text (Open Sans), 1 heavy titles, 2 symbols (DejaVu has the widest range).
const char* fontFile(int family, bool bold, bool italic) {
    static const char* dir = "/usr/share/fonts/truetype/";
    // One slot per family, bold and italic, filled on the first success. The strings are static
    // and a filled slot is not assigned again, so the returned pointers stay valid. A failed
    // search leaves the slot empty and is repeated on the next call. The family must be 0, 1 or 2,
    // as it indexes the array directly.
    static std::string paths[3][2][2];
    std::string& p = paths[family][bold][italic];
    if (!p.empty()) return p.c_str();
    std::vector<std::string> candidates;
    if (family == 0 || family == 1) {
        std::string base = family == 1 ? "OpenSans-ExtraBold" : (bold ? "OpenSans-Bold" : "OpenSans-Regular");
        if (italic) base = family == 1 ? "OpenSans-ExtraBoldItalic" : (bold ? "OpenSans-BoldItalic" : "OpenSans-Italic");
        candidates.push_back(std::string(dir) + "open-sans/" + base + ".ttf");
    }
    // DejaVu is the last candidate for the first two families and the only one for symbols. Its
    // path holds no "Italic", which is how font() knows that it must slant the face itself.
    candidates.push_back(std::string(dir) + (bold ? "dejavu/DejaVuSans-Bold.ttf" : "dejavu/DejaVuSans.ttf"));
    for (auto& c : candidates)
        if (fileExists(c.c_str())) return (p = c).c_str();
    return nullptr;
}

} // namespace

// --- [fonts and text] ---------------------------------------------------------------------

Renderer::Renderer(SDL_Renderer* r) : r_(r) {
    // The guard lets several Renderers exist in one process, such as the short-lived one of
    // drawOffscreen(), without starting SDL_ttf again.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logError("the text renderer could not start: {}", TTF_GetError());
        return;
    }
    // The regular text face stands for all the others: this search succeeds when either Open Sans
    // or DejaVu is installed.
    fontsOk_ = fontFile(0, false, false) != nullptr;
    if (!fontsOk_) logError("no font found under /usr/share/fonts/truetype (install fonts-open-sans or fonts-dejavu-core)");
    Uint32 px = 0xffffffff;
    // A single white pixel lets plain coloured quads take the same path as textured ones, because
    // the vertex colour multiplies it. coversOpaque() also recognises plain quads by this texture.
    white_ = {SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1), 1, 1, newTextureId()};
    SDL_UpdateTexture(white_.tex, nullptr, &px, 4);
    SDL_SetTextureBlendMode(white_.tex, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // Pictures are kept between frames only for a software renderer that supports render targets
    // and belongs to a window. compose() takes the texture format from the window's surface, so a
    // renderer made on a bare surface draws each frame in full.
    keepBackdrop_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
                    (info.flags & SDL_RENDERER_TARGETTEXTURE) && SDL_RenderGetWindow(r_);
}

// The SDL_Renderer belongs to the caller and must outlive this object, because its textures are
// destroyed here and SDL frees a renderer's remaining textures along with it.
Renderer::~Renderer() {
    texts_.clear();
    sprites_.clear();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (white_.tex) SDL_DestroyTexture(white_.tex);
    if (backdrop_) SDL_DestroyTexture(backdrop_);
    if (base_) SDL_DestroyTexture(base_);
    for (auto& [k, sc] : scaled_) SDL_DestroyTexture(sc.tex);
}

TTF_Font* Renderer::font(int family, int px, bool bold, bool italic) {
    const auto key = std::make_tuple(family, px, bold, italic);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const char* file = fontFile(family, bold, italic);
    TTF_Font* f = file ? TTF_OpenFont(file, px) : nullptr;
    // Fonts without an italic face get a slanted one.
    if (f && italic && std::string_view(file).find("Italic") == std::string_view::npos) TTF_SetFontStyle(f, TTF_STYLE_ITALIC);
    // A null result is stored as well, so a face that cannot be opened is not tried again for each
    // label until trimCaches() empties the map.
    fonts_[key] = f;
    return f;
}

// Glyphs are rendered in white and coloured later through the vertices, so the key needs no colour
// and one texture serves a label through all its tints and fades. Empty text and failures return
// the shared empty entry with size 0 and no texture, and are not cached.
const Renderer::TextTex& Renderer::text(const std::string& s, int family, int px, bool bold, bool italic) {
    static const TextTex none{};
    const TextKey key{s, family, px, bold, italic};
    if (const TextTex* t = texts_.find(key)) return *t;
    TTF_Font* f = font(family, px, bold, italic);
    if (!f || s.empty()) return none;
    SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return none;
    TextTex t;
    t.tex = SDL_CreateTextureFromSurface(r_, surf);
    // The id, not the texture pointer, goes into the hashes of record() and scaled(): SDL may give
    // a new texture the address of a freed one, and the old picture would then pass for the new.
    t.id = newTextureId();
    t.w = surf->w;
    t.h = surf->h;
    SDL_FreeSurface(surf);
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    return texts_.insert(key, t);
}

// Must run before the frame records anything, because recorded drawings hold raw texture pointers
// until flush() has replayed them.
void Renderer::trimCaches() {
    // A face and its shaping data at every size a label ever shrank to add up; a font is
    // only held during one call, so all may go at a frame's start and open again.
    if (fonts_.size() > kFontLimit) {
        for (auto& [k, f] : fonts_)
            if (f) TTF_CloseFont(f);
        fonts_.clear();
    }
    texts_.trim();
    // Cached sprites were rasterised from the definitions of an earlier generation, so a change of
    // generation drops all of them and not just the least used.
    if (spriteGen_ != spriteGeneration()) {
        sprites_.clear();
        spriteGen_ = spriteGeneration();
    }
    sprites_.trim();
    trimScaled(0);
}

// Frees the least recently used screen copies until `room` more bytes fit in the budget, and tells
// whether they do. With `room` 0 it only brings the cache back within its budget.
bool Renderer::trimScaled(std::size_t room) {
    // Copies drawn in the last frame stay: giving one up would make it again next frame.
    while (scaledBytes_ + room > kScaledBudget && !scaled_.empty()) {
        auto oldest = std::min_element(scaled_.begin(), scaled_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        // With frame_ at 10, a copy used in frame 9 ends the search, while one used in frame 8 may
        // go. This also protects copies used in the current frame, to which recorded drawings
        // already hold pointers. As the oldest is examined first, no other copy could be freed
        // either.
        if (oldest->second.used + 1 >= frame_) return false;
        scaledBytes_ -= oldest->second.bytes;
        SDL_DestroyTexture(oldest->second.tex);
        scaled_.erase(oldest);
    }
    return scaledBytes_ + room <= kScaledBudget;
}

// --- [sprites] ------------------------------------------------------------------------

void Renderer::spriteText(std::vector<std::array<float, 4>>& acc, int w, int h, const SpriteShape& s) {
    // The shape's box is given in fractions of the sprite. Below one pixel in either direction
    // there is nothing to draw, and the width would be useless for fitting the text.
    const float boxW = s.w * static_cast<float>(w), boxH = s.h * static_cast<float>(h);
    if (s.text.empty() || boxW < 1 || boxH < 1) return;
    const int family = s.font == "heavy" ? 1 : s.font == "symbol" ? 2 : 0;
    // The font's line is taller than its letters; one size down when the line is too wide.
    int px = std::max(4, static_cast<int>(boxH * 1.25f));
    SDL_Surface* surf = nullptr;
    // The first pass takes its size from the box height and the second shrinks it by the measured
    // excess. A 40 pixel high box starts at size 50; if the text is then 200 wide in a box of 100,
    // the second pass uses 25. The second result is used even if rounding leaves it slightly wide.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TTF_Font* f = font(family, px, s.bold, false);
        if (!f) return;
        if (surf) SDL_FreeSurface(surf);
        surf = TTF_RenderUTF8_Blended(f, s.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surf || surf->w <= boxW) break;
        px = std::max(4, static_cast<int>(static_cast<float>(px) * boxW / static_cast<float>(surf->w)));
    }
    if (!surf) return;
    // A fixed RGBA byte order puts alpha at byte 3 of each pixel, whatever format the text was
    // rendered in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surf);
    if (!rgba) return;
    // Centres the text in the box. The offset can be negative when the text is larger than the
    // box, which is why the loop below skips pixels outside the sprite.
    const int ox = static_cast<int>(s.x * static_cast<float>(w) + (boxW - static_cast<float>(rgba->w)) * 0.5f);
    // Shapes measure y upwards while rows run downwards, so the top edge is 1 - y - h. With y 0.25
    // and h 0.5 in a sprite 64 high, the box starts at row 16.
    const int oy = static_cast<int>((1 - s.y - s.h) * static_cast<float>(h) + (boxH - static_cast<float>(rgba->h)) * 0.5f);
    SDL_LockSurface(rgba);
    const auto* pixels = static_cast<const Uint8*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x) {
            const int tx = ox + x, ty = oy + y;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
            // Only the alpha of the white text matters: it is the coverage with which the shape's
            // own colour is laid over what earlier shapes left in the pixel.
            const float cov = pixels[static_cast<size_t>(y) * rgba->pitch + static_cast<size_t>(x) * 4 + 3] / 255.f;
            if (cov > 0) draw::over(acc[static_cast<size_t>(ty) * w + tx], s.color, cov);
        }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
}

// Finds or rasterises the sprite for a pixel size. Sizes go up to the next multiple of 4 within
// 4..1024, so 20 stays 20, 21 becomes 24, and anything larger than 1024 is stretched when drawn.
// An unknown name gives the white pixel, so the image appears as a plain rectangle in its colour.
const Renderer::TextTex& Renderer::sprite(const std::string& name, int w, int h, float unitsToPixels) {
    const SpriteDef* def = findSprite(name);
    if (!def) return white_;
    // Sizes are rounded so that scale animations reuse a few drawings.
    w = std::clamp((w + 3) / 4 * 4, 4, 1024);
    h = std::clamp((h + 3) / 4 * 4, 4, 1024);
    // Drawn at the key's scale, not the one asked for: a kept drawing is then what a fresh
    // one would be, and a window that keeps its picture between frames shows the same.
    const int step = std::max(1, static_cast<int>(std::lround(unitsToPixels * kSpriteScaleSteps)));
    const SpriteKey key{name, w, h, step};
    if (const TextTex* t = sprites_.find(key)) return *t;

    // The scale is derived back from the rounded step, so that each request sharing this key would
    // produce the same pixels.
    const float k = static_cast<float>(step) / kSpriteScaleSteps;
    // Text shapes need the renderer's fonts, so the rasteriser hands them back to spriteText()
    // through this callback, which draws into the same coverage buffer.
    const draw::Coverage acc = draw::rasterSprite(*def, w, h, k,
                                                  [&](draw::Coverage& c, const SpriteShape& s) { spriteText(c, w, h, s); });
    const std::vector<Uint8> px = draw::toRgba8(acc);
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return sprites_.insert(key, {t, w, h, newTextureId()});
}

// --- [quads] --------------------------------------------------------------------------

void Renderer::quad(const Affine& m, Vec2 mn, Vec2 size, const TextTex& tex, SDL_Color c, float u0, float v0, float u1,
                    float v1) {
    // Corners run top left, top right, bottom right, bottom left as seen in local space, where y
    // points up. The texture coordinates below and the tests in coversOpaque() and scaled() depend
    // on this order.
    Vec2 p[4] = {m.apply({mn.x, mn.y + size.y}), m.apply(mn + size), m.apply({mn.x + size.x, mn.y}), m.apply(mn)};
    // Axis-aligned quads are cut to the mask here: the software renderer drops triangles
    // that cross its clip rectangle instead of cutting them.
    const bool aligned = std::abs(m.b) < 1e-6f && std::abs(m.c) < 1e-6f;
    // Rotated or sheared quads are not cut here; they keep their corners and rely on the clip
    // rectangle that record() stores with the drawing.
    if (clipOn_ && aligned) {
        const float x0 = std::min(p[0].x, p[1].x), x1 = std::max(p[0].x, p[1].x);
        const float y0 = std::min(p[0].y, p[3].y), y1 = std::max(p[0].y, p[3].y);
        // A quad of no extent leaves here, which also keeps mapU and mapV from dividing by zero.
        if (x1 <= x0 || y1 <= y0) return;
        const float cx0 = std::max(x0, clip_.x), cx1 = std::min(x1, clip_.x + clip_.w);
        const float cy0 = std::max(y0, clip_.y), cy1 = std::min(y1, clip_.y + clip_.h);
        if (cx1 <= cx0 || cy1 <= cy0) return;
        // Texture coordinates follow the screen: u along x (flipped if mirrored), v along y.
        const bool flipX = p[1].x < p[0].x, flipY = p[3].y < p[0].y;
        // Gives the texture coordinate at a screen x. For a quad from x 100 to 200 with u from 0
        // to 1, a mask starting at 150 gives u 0.5. When mirrored, the left screen edge belongs to
        // u1, so the ends are exchanged.
        auto mapU = [&](float x) {
            const float t = (x - x0) / (x1 - x0);
            return flipX ? u1 + (u0 - u1) * t : u0 + (u1 - u0) * t;
        };
        auto mapV = [&](float y) {
            const float t = (y - y0) / (y1 - y0);
            return flipY ? v1 + (v0 - v1) * t : v0 + (v1 - v0) * t;
        };
        const float nu0 = mapU(cx0), nu1 = mapU(cx1), nv0 = mapV(cy0), nv1 = mapV(cy1);
        // The corners are laid out afresh in screen order, left to right and top to bottom. A
        // mirrored quad stays mirrored because its texture coordinates now run backwards instead.
        p[0] = {cx0, cy0};
        p[1] = {cx1, cy0};
        p[2] = {cx1, cy1};
        p[3] = {cx0, cy1};
        u0 = nu0;
        u1 = nu1;
        v0 = nv0;
        v1 = nv1;
    }
    SDL_Vertex v[4];
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, c, {uv[i][0], uv[i][1]}};
    // Two triangles sharing the diagonal from corner 0 to corner 2. Four vertices with six indices
    // is also what marks a drawing as a quad for coversOpaque() and scaled().
    const int idx[6] = {0, 1, 2, 2, 3, 0};
    geometry(tex, v, 4, idx, 6);
}

void Renderer::radial(const Affine& m, Vec2 mn, Vec2 size, const TextTex& tex, SDL_Color c, float amount) {
    // A fan from twelve o'clock, clockwise, covering `amount` of the full turn.
    constexpr int kSteps = 48;
    const Vec2 centre = mn + size * 0.5f;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    // Adds a vertex at a local point with the texture coordinate of its place in the rectangle; v
    // is turned over because local y points up. It divides by the size, so the caller must have
    // ruled out empty rectangles, as drawImage() does.
    auto vert = [&](Vec2 local) {
        const Vec2 s = m.apply(local);
        const float u = (local.x - mn.x) / size.x, vv = 1 - (local.y - mn.y) / size.y;
        v.push_back({{s.x, s.y}, c, {u, vv}});
    };
    vert(centre);
    // The number of segments follows the amount, keeping their angle near that of a full turn:
    // 0.25 gives 12 segments of 7.5 degrees. A tiny amount still gets one, which also avoids
    // dividing by zero below.
    const int n = std::max(1, static_cast<int>(kSteps * amount));
    for (int i = 0; i <= n; ++i) {
        const float a = 6.2831853f * amount * i / n;
        // Point on the rectangle's edge in direction a (0 = up, clockwise).
        float dx = std::sin(a), dy = std::cos(a);
        // These are the distances along the ray to the side edges and to the top or bottom edge;
        // the shorter one is where it leaves the rectangle. In a 100 by 50 rectangle, straight up
        // gives a huge sx and an sy of 25, so the point is the middle of the top edge. The lower
        // limit avoids division by zero.
        const float sx = size.x * 0.5f / std::max(1e-6f, std::abs(dx)), sy = size.y * 0.5f / std::max(1e-6f, std::abs(dy));
        const float t = std::min(sx, sy);
        vert({centre.x + dx * t, centre.y + dy * t});
        // Each triangle joins the centre, the previous edge point and the new one, so the first
        // edge point makes none. A quarter turn ends with 14 vertices and 36 indices.
        if (i > 0) {
            idx.push_back(0);
            idx.push_back(static_cast<int>(v.size()) - 2);
            idx.push_back(static_cast<int>(v.size()) - 1);
        }
    }
    geometry(tex, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

// SDL takes whole pixels for clips and fills. The position is rounded down and the size up, each
// on its own: x 10.6 with width 20.2 becomes 10 and 21.
SDL_Rect Renderer::pixelRect(const Rect& r) {
    return {static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)), static_cast<int>(std::ceil(r.w)),
            static_cast<int>(std::ceil(r.h))};
}

// Sets the clip state that quad() and record() read for this object, so it must run before the
// object is drawn. The float rectangle serves for exact cutting and the pixel one for SDL. False
// means that the mask is empty and the object can be skipped; having no mask returns true.
bool Renderer::applyClip(const Object& o) {
    const std::optional<Rect> clip = draw::clipFor(o, viewport_, viewportClips_);
    clipOn_ = clip.has_value();
    if (!clip) return true;
    clip_ = *clip;
    if (clip->w <= 0 || clip->h <= 0) return false;
    pixelClip_ = pixelRect(*clip);
    return true;
}

void Renderer::drawImage(const Object& o, const Image& img) {
    const Vec2 size = o.rectSize();
    if (size.x <= 0 || size.y <= 0) return;
    Color c = img.color;
    std::string spriteName = img.sprite;
    // Only an active, enabled button changes its image: it multiplies in its current tint, and
    // when it is not interactable it swaps in the disabled sprite if one is named.
    if (const Button* b = o.getComponent<Button>(); b && b->isActiveAndEnabled()) {
        c = mul(c, b->currentTint());
        if (!b->interactable && !b->disabledSprite.empty()) spriteName = b->disabledSprite;
    }
    if (c.a <= 0.002f) return;
    const Affine m = o.screenMatrix();
    const TextTex* tex = &white_;
    if (!spriteName.empty()) {
        // The sprite's pixel size comes from the parent's scale and leaves out the object's own.
        // An object that animates its own scale thus stretches one cached drawing instead of
        // rasterising a new one at each step.
        const Affine base = o.parent() ? o.parent()->screenMatrix() : m;
        const float k = std::max(1e-4f, base.scale().y);
        tex = &sprite(spriteName, static_cast<int>(size.x * k + 0.5f), static_cast<int>(size.y * k + 0.5f), k);
    }
    const Vec2 mn = o.rectMin();
    const SDL_Color sc = toSdl(c);
    const float f = std::clamp(img.fillAmount, 0.f, 1.f);
    switch (img.fill) {
    case Image::Fill::None: quad(m, mn, size, *tex, sc); break;
    // Partial fills shorten the rectangle and the texture range together, so the picture is
    // uncovered rather than squeezed. At 0.25 this shows the left quarter of both.
    case Image::Fill::Horizontal:
        if (f > 0) quad(m, mn, {size.x * f, size.y}, *tex, sc, 0, 0, f, 1);
        break;
    // Fills from the bottom: the rectangle grows up from its minimum corner, and since v runs
    // downwards the matching part of the texture is 1 - f to 1.
    case Image::Fill::Vertical:
        if (f > 0) quad(m, mn, {size.x, size.y * f}, *tex, sc, 0, 1 - f, 1, 1);
        break;
    case Image::Fill::Radial360:
        if (f > 0) radial(m, mn, size, *tex, sc, f);
        break;
    }
}

// --- [labels] -------------------------------------------------------------------------

void Renderer::drawLabel(const Object& o, const Label& l) {
    if (l.text.empty() || l.color.a <= 0.002f) return;
    const Affine m = o.screenMatrix();
    const float pxPerUnit = std::max(1e-4f, m.scale().y);
    const Vec2 size = o.rectSize();
    const int family = draw::familyOf(l);
    // The runs must outlive the lines, because each laid-out item points back at its run.
    const std::vector<draw::Run> runs = draw::parseRuns(l);
    const std::vector<draw::Line> lines =
        draw::layoutLabel(l, runs, size, pxPerUnit, [&](const draw::Run& r, int px) {
            // Measuring a run renders it. The drawing loop below asks with the same kind of key,
            // so it normally finds the texture already cached.
            const TextTex& t = text(r.text, family, px, r.bold, r.italic);
            return std::pair{t.w, t.h};
        });
    const Vec2 mn = o.rectMin();
    float y = draw::firstLineTop(l, mn, size, lines);  // top of the current line, in local units (y up)
    for (auto& ln : lines) {
        float x = mn.x;
        if (l.align == Align::Center) x = mn.x + (size.x - ln.w) * 0.5f;
        else if (l.align == Align::Right) x = mn.x + size.x - ln.w;
        for (auto& it : ln.items) {
            const TextTex& t = text(it.run->text, family, it.px, it.run->bold, it.run->italic);
            if (t.tex && !it.run->space) {
                const Color c = mul(l.color, it.run->color);
                // Smaller runs are centred in the height of the line: an item 12 high in a line of
                // 20 starts 4 below the line's top.
                const float top = y - (ln.h - it.h) * 0.5f;
                // quad() wants the minimum corner, which is the bottom one with y pointing up,
                // hence top minus the item's height.
                quad(m, {x, top - it.h}, {it.w, it.h}, t, toSdl(c));
            }
            // Advances for spaces and for runs without a texture too, so that whatever follows
            // keeps its place.
            x += it.w;
        }
        y -= ln.h;
    }
}

// --- [frame] --------------------------------------------------------------------------

void Renderer::drawObject(const Object& o) {
    const Image* img = o.getComponent<Image>();
    const Label* lab = o.getComponent<Label>();
    if (!(img && img->isActiveAndEnabled()) && !(lab && lab->isActiveAndEnabled())) return;
    if (!applyClip(o)) return;
    if (img && img->isActiveAndEnabled()) drawImage(o, *img);
    if (lab && lab->isActiveAndEnabled()) drawLabel(o, *lab);
}

// Records the whole frame as a list of drawings and leaves putting them on the target to flush(),
// which can then compare them with earlier frames. The caches must be trimmed first, and the frame
// counter raised before anything marks a cached copy as used.
void Renderer::draw(const Engine& e, Color clear) {
    trimCaches();
    ++frame_;
    // Keeps the quads that scaled() met in the last frame, so that it can tell which ones have
    // stood still since then.
    seenLast_.swap(seenNow_);
    seenNow_.clear();
    SDL_GetRendererOutputSize(r_, &screenW_, &screenH_);
    drawings_.clear();
    vertices_.clear();
    indices_.clear();
    clipOn_ = false;
    viewport_ = e.viewport();
    // Half a pixel of tolerance keeps a viewport that differs from the screen only by rounding
    // from being treated as a smaller one with bars around it.
    viewportClips_ = viewport_.x > 0.5f || viewport_.y > 0.5f || viewport_.w < e.screenWidth() - 0.5f ||
                     viewport_.h < e.screenHeight() - 0.5f;
    const SDL_Color c = toSdl(clear);
    // With a smaller viewport the screen is cleared to black and only the viewport gets the clear
    // colour, which leaves black bars. Alpha is forced to 255 in both cases.
    if (viewportClips_) {
        record({.kind = Drawing::Kind::Clear, .color = {0, 0, 0, 255}}, 0);
        record({.kind = Drawing::Kind::Fill, .color = {c.r, c.g, c.b, 255}, .rect = pixelRect(viewport_)}, 0);
    } else {
        record({.kind = Drawing::Kind::Clear, .color = {c.r, c.g, c.b, 255}}, 0);
    }
    std::vector<Object*> order;
    e.drawOrder(order);
    for (Object* o : order) drawObject(*o);
    clipOn_ = false;
    flush();
}

// --- [recorded drawings] ------------------------------------------------------------

namespace {
// FNV-1a over the bytes of a value.
template <class T>
void mix(std::uint64_t& h, const T& v) {
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    for (std::size_t i = 0; i < sizeof(T); ++i) h = (h ^ b[i]) * 0x100000001b3ull;
}
} // namespace

// Stamps the current clip on a drawing, hashes what decides its pixels and appends it. Equal
// hashes in two frames are taken to mean the same picture, so a new field that affects the output
// must be mixed in here.
void Renderer::record(Drawing d, std::uint64_t texId) {
    d.clipOn = clipOn_;
    if (clipOn_) d.clip = pixelClip_;
    std::uint64_t h = 0xcbf29ce484222325ull;
    mix(h, d.kind);
    mix(h, texId);
    mix(h, d.color.r), mix(h, d.color.g), mix(h, d.color.b), mix(h, d.color.a);
    mix(h, d.rect.x), mix(h, d.rect.y), mix(h, d.rect.w), mix(h, d.rect.h);
    mix(h, d.clipOn);
    mix(h, d.tile);
    // The clip is hashed only while it applies, since otherwise the rectangle may be left from
    // another object.
    if (d.clipOn) mix(h, d.clip.x), mix(h, d.clip.y), mix(h, d.clip.w), mix(h, d.clip.h);
    // The vertices are read back from the shared list, so geometry() has to append them before it
    // calls this. Their offset is not hashed: it shifts whenever an earlier drawing gains or loses
    // vertices, although the picture stays the same.
    for (int i = 0; i < d.vertices; ++i) {
        const SDL_Vertex& v = vertices_[static_cast<std::size_t>(d.firstVertex + i)];
        mix(h, v.position.x), mix(h, v.position.y), mix(h, v.tex_coord.x), mix(h, v.tex_coord.y);
        mix(h, v.color.r), mix(h, v.color.g), mix(h, v.color.b), mix(h, v.color.a);
    }
    for (int i = 0; i < d.indices; ++i) mix(h, indices_[static_cast<std::size_t>(d.firstIndex + i)]);
    d.hash = h;
    drawings_.push_back(d);
}

// Appends the vertices and indices to the frame's lists and records the cheapest form of the
// drawing: a fill, tiles of a kept screen copy, or plain geometry. Offsets are stored rather than
// pointers because the lists may move as they grow.
void Renderer::geometry(const TextTex& tex, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    Drawing d;
    d.tex = tex.tex;
    d.firstVertex = static_cast<int>(vertices_.size());
    d.vertices = nv;
    d.firstIndex = static_cast<int>(indices_.size());
    d.indices = ni;
    vertices_.insert(vertices_.end(), v, v + nv);
    indices_.insert(indices_.end(), idx, idx + ni);
    if (coversOpaque(tex, v, nv, ni)) {
        // An opaque plain quad over all it may show is that colour there: a fill.
        d.kind = Drawing::Kind::Fill;
        d.color = v[0].color;
        d.rect = {0, 0, screenW_, screenH_};
        if (clipOn_) SDL_IntersectRect(&d.rect, &pixelClip_, &d.rect);
        // A fill uses no texture, so it is recorded with id 0, as the background drawings are.
        record(d, 0);
        return;
    }
    d.scaled = scaled(tex, v, nv, ni);
    if (!d.scaled) {
        record(d, tex.id);
        return;
    }
    // Each tile on its own, so that the tiles away from a change stay in the backdrop.
    for (std::size_t t = 0; t < d.scaled->tiles.size(); ++t) {
        d.tile = static_cast<int>(t);
        record(d, tex.id);
    }
}

// True when a plain quad of one opaque colour hides everything it is allowed to touch, so that a
// rectangle fill gives the same result.
bool Renderer::coversOpaque(const TextTex& tex, const SDL_Vertex* v, int nv, int ni) const {
    if (tex.tex != white_.tex || nv != 4 || ni != 6 || screenW_ <= 0 || screenH_ <= 0) return false;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const SDL_Color& c = v[i].color;
        if (c.a != 255 || c.r != v[0].color.r || c.g != v[0].color.g || c.b != v[0].color.b) return false;
        x0 = std::min(x0, v[i].position.x), y0 = std::min(y0, v[i].position.y);
        x1 = std::max(x1, v[i].position.x), y1 = std::max(y1, v[i].position.y);
    }
    const bool aligned = v[0].position.y == v[1].position.y && v[1].position.x == v[2].position.x &&
                         v[2].position.y == v[3].position.y && v[3].position.x == v[0].position.x;
    SDL_Rect shown{0, 0, screenW_, screenH_};
    if (clipOn_ && !SDL_IntersectRect(&shown, &pixelClip_, &shown)) return false;
    // The quad must reach a pixel beyond the visible area on each side, so rounding at its edges
    // cannot leave a gap. On a screen 1280 wide it has to span at least -1 to 1281.
    return aligned && x0 <= static_cast<float>(shown.x) - 1 && y0 <= static_cast<float>(shown.y) - 1 &&
           x1 >= static_cast<float>(shown.x + shown.w) + 1 && y1 >= static_cast<float>(shown.y + shown.h) + 1;
}

// Gives the kept screen-sized copy of a large textured quad that stands still, creating it when it
// pays, or null when the quad should be drawn directly. Each failure below falls back to direct
// drawing, so a null result changes only the cost.
const Renderer::Scaled* Renderer::scaled(const TextTex& tex, const SDL_Vertex* v, int nv, int ni) {
    // The software renderer scales such a quad into a scratch picture of its size on every
    // drawing, then blends that: kept, only the blend is left, over the tiles it covers.
    if (!keepBackdrop_ || !tex.tex || nv != 4 || ni != 6 || screenW_ <= 0 || screenH_ <= 0) return nullptr;
    const auto sameColor = [&](const SDL_Color& c) {
        return c.r == v[0].color.r && c.g == v[0].color.g && c.b == v[0].color.b && c.a == v[0].color.a;
    };
    // replay() colours the copy through one colour and alpha modulation, which cannot reproduce a
    // gradient between corners.
    if (!sameColor(v[1].color) || !sameColor(v[2].color) || !sameColor(v[3].color)) return nullptr;
    const float x0 = v[0].position.x, y0 = v[0].position.y, x1 = v[2].position.x, y1 = v[2].position.y;
    const float u0 = v[0].tex_coord.x, t0 = v[0].tex_coord.y, u1 = v[2].tex_coord.x, t1 = v[2].tex_coord.y;
    const bool aligned = v[1].position.x == x1 && v[1].position.y == y0 && v[3].position.x == x0 && v[3].position.y == y1 &&
                         v[1].tex_coord.x == u1 && v[1].tex_coord.y == t0 && v[3].tex_coord.x == u0 && v[3].tex_coord.y == t1;
    // Mirrored, rotated and empty quads are left to direct drawing.
    if (!aligned || x1 <= x0 || y1 <= y0 || u1 <= u0 || t1 <= t0) return nullptr;
    SDL_BlendMode blend{};
    Uint32 format = 0;
    int tw = 0, th = 0;
    if (SDL_GetTextureBlendMode(tex.tex, &blend) != 0 || blend != SDL_BLENDMODE_BLEND ||
        SDL_QueryTexture(tex.tex, &format, nullptr, &tw, &th) != 0)
        return nullptr;
    SDL_Rect shown{0, 0, screenW_, screenH_};
    if (clipOn_ && !SDL_IntersectRect(&shown, &pixelClip_, &shown)) return nullptr;
    const float cx0 = std::max(x0, static_cast<float>(shown.x)), cx1 = std::min(x1, static_cast<float>(shown.x + shown.w));
    const float cy0 = std::max(y0, static_cast<float>(shown.y)), cy1 = std::min(y1, static_cast<float>(shown.y + shown.h));
    // A copy takes memory for the whole screen, so the visible part of the quad must cover at
    // least one part in kScaledShare of it.
    if (cx1 <= cx0 || cy1 <= cy0 ||
        (cx1 - cx0) * (cy1 - cy0) * kScaledShare < static_cast<float>(screenW_) * static_cast<float>(screenH_))
        return nullptr;

    // The colour is left out on purpose: it is applied when the copy is drawn, so a quad that only
    // fades or changes tint keeps using the same copy.
    std::uint64_t key = 0xcbf29ce484222325ull;
    mix(key, tex.id), mix(key, screenW_), mix(key, screenH_), mix(key, clipOn_);
    if (clipOn_) mix(key, pixelClip_.x), mix(key, pixelClip_.y), mix(key, pixelClip_.w), mix(key, pixelClip_.h);
    for (int i = 0; i < 4; ++i)
        mix(key, v[i].position.x), mix(key, v[i].position.y), mix(key, v[i].tex_coord.x), mix(key, v[i].tex_coord.y);
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    // A quad that moves or grows is drawn as it is: a copy pays once it stands still.
    seenNow_.push_back(key);
    // A quad is drawn directly in the first frame it appears, and its copy is made in the second
    // if its position, texture and clip are the same. An animation with a new key in each frame
    // therefore makes no copies.
    if (std::find(seenLast_.begin(), seenLast_.end(), key) == seenLast_.end()) return nullptr;
    // Beyond the budget the quad is drawn as it is.
    const std::size_t bytes = static_cast<std::size_t>(screenW_) * static_cast<std::size_t>(screenH_) * 4;
    if (!trimScaled(bytes)) return nullptr;

    // The same quad, white and unblended, into a transparent screen: the renderer's own
    // scaling, in the texture's format as its scratch picture has.
    Scaled sc;
    sc.tex = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_TARGET, screenW_, screenH_);
    if (!sc.tex) return nullptr;
    if (SDL_SetRenderTarget(r_, sc.tex) != 0) {
        SDL_DestroyTexture(sc.tex);
        return nullptr;
    }
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    SDL_RenderSetClipRect(r_, clipOn_ ? &pixelClip_ : nullptr);
    SDL_Vertex white[4];
    for (int i = 0; i < 4; ++i) white[i] = {v[i].position, {255, 255, 255, 255}, v[i].tex_coord};
    const int idx[6] = {0, 1, 2, 2, 3, 0};
    // Without blending the texels arrive with their own alpha, unmixed with the cleared target;
    // the blend happens once, when the copy is drawn. The mode is restored right after, as the
    // same texture is also drawn directly elsewhere.
    SDL_SetTextureBlendMode(tex.tex, SDL_BLENDMODE_NONE);
    const bool drawn = SDL_RenderGeometry(r_, tex.tex, white, 4, idx, 6) == 0;
    SDL_SetTextureBlendMode(tex.tex, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(r_, nullptr);
    // The pixels are read back only to find where the copy has any alpha. This has to happen while
    // the copy is still the render target.
    std::vector<Uint8> px(static_cast<std::size_t>(screenW_) * static_cast<std::size_t>(screenH_) * 4);
    const bool read = drawn && SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), screenW_ * 4) == 0;
    SDL_SetRenderTarget(r_, nullptr);
    if (!read) {
        SDL_DestroyTexture(sc.tex);
        return nullptr;
    }
    // A pixel of no alpha leaves the screen as it is: only tiles with some alpha are drawn,
    // a few neighbours in a row as one rectangle around their pixels that have some.
    for (int ty = 0; ty < screenH_; ty += kTile) {
        const int rows = std::min(kTile, screenH_ - ty);
        SDL_Rect run{};
        int inRun = 0;
        for (int tx = 0;; tx += kTile) {
            // One step past the right edge acts as an empty tile of width 0, which closes a run
            // that reaches the edge before the loop ends.
            const int cols = tx >= screenW_ ? 0 : std::min(kTile, screenW_ - tx);
            // The box starts inverted, so bx1 staying at -1 means that the tile has no visible
            // pixel.
            int bx0 = cols, by0 = rows, bx1 = -1, by1 = -1;
            for (int y = 0; y < rows && cols > 0; ++y) {
                const Uint8* row = px.data() + (static_cast<std::size_t>(ty + y) * screenW_ + tx) * 4;
                for (int x = 0; x < cols; ++x)
                    if (row[x * 4 + 3] != 0) bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = y;
            }
            if (bx1 >= 0) {
                const SDL_Rect tile{tx + bx0, ty + by0, bx1 - bx0 + 1, by1 - by0 + 1};
                if (run.w > 0) SDL_UnionRect(&run, &tile, &run);
                else run = tile;
                ++inRun;
            }
            // A run ends at an empty tile or at kRunTiles tiles. If two tiles with pixels are
            // followed by an empty one, the rectangle around both is stored at the third. Runs do
            // not overlap, which matters because a shared pixel would be blended twice.
            if ((bx1 < 0 || inRun == kRunTiles) && run.w > 0) {
                sc.tiles.push_back(run);
                run = {};
                inRun = 0;
            }
            if (cols == 0) break;
        }
    }
    SDL_SetTextureBlendMode(sc.tex, SDL_BLENDMODE_BLEND);
    sc.bytes = bytes;
    sc.used = frame_;
    scaledBytes_ += sc.bytes;
    return &scaled_.emplace(key, std::move(sc)).first->second;
}

// Draws, in recorded order, the drawings whose mark equals `side`. flush() and compose() use it
// with 1 for the members of a kept picture and with 0 for the rest.
void Renderer::replay(const std::vector<char>& which, char side) {
    SDL_RenderSetClipRect(r_, nullptr);
    bool clipped = false;
    SDL_Rect clip{};
    for (std::size_t i = 0; i < drawings_.size(); ++i) {
        if (which[i] != side) continue;
        const Drawing& d = drawings_[i];
        // The clip is sent to SDL only when it differs from the last one. This works because the
        // clip was switched off above, matching the initial `clipped`.
        if (d.clipOn != clipped || (d.clipOn && !SDL_RectEquals(&d.clip, &clip))) {
            SDL_RenderSetClipRect(r_, d.clipOn ? &d.clip : nullptr);
            clipped = d.clipOn;
            clip = d.clip;
        }
        switch (d.kind) {
        case Drawing::Kind::Clear:
            SDL_SetRenderDrawColor(r_, d.color.r, d.color.g, d.color.b, d.color.a);
            SDL_RenderClear(r_);
            break;
        case Drawing::Kind::Fill:
            SDL_SetRenderDrawColor(r_, d.color.r, d.color.g, d.color.b, d.color.a);
            SDL_RenderFillRect(r_, &d.rect);
            break;
        case Drawing::Kind::Geometry:
            if (d.scaled) {
                const SDL_Color c = vertices_[static_cast<std::size_t>(d.firstVertex)].color;
                // Set on each use, because drawings with different colours can share one copy and
                // the modulation stays with the texture.
                SDL_SetTextureColorMod(d.scaled->tex, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(d.scaled->tex, c.a);
                // The copy has the size of the screen, so source and destination are the same
                // rectangle and nothing is scaled.
                SDL_RenderCopy(r_, d.scaled->tex, &d.scaled->tiles[static_cast<std::size_t>(d.tile)],
                               &d.scaled->tiles[static_cast<std::size_t>(d.tile)]);
                break;
            }
            SDL_RenderGeometry(r_, d.tex, vertices_.data() + d.firstVertex, d.vertices, indices_.data() + d.firstIndex,
                               d.indices);
            break;
        }
    }
    SDL_RenderSetClipRect(r_, nullptr);
}

namespace {
bool overlaps(const SDL_Rect& a, const std::vector<SDL_Rect>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const SDL_Rect& b) { return SDL_HasIntersection(&a, &b); });
}
} // namespace

// Gives a rectangle that holds every pixel the drawing may touch, used to decide whether drawings
// can change order. It may be too large but must not be too small. A clear counts as the whole
// screen. Coordinates are clamped before conversion, since a far-off vertex would not fit an int.
SDL_Rect Renderer::bounds(const Drawing& d, int w, int h) const {
    SDL_Rect r{0, 0, w, h};
    if (d.kind == Drawing::Kind::Fill) r = d.rect;
    if (d.kind == Drawing::Kind::Geometry && d.vertices > 0) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int i = 0; i < d.vertices; ++i) {
            const SDL_FPoint p = vertices_[static_cast<std::size_t>(d.firstVertex + i)].position;
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        // A pixel of margin for the rasteriser's rounding.
        x0 = std::clamp(x0, -1.f, static_cast<float>(w) + 1), x1 = std::clamp(x1, -1.f, static_cast<float>(w) + 1);
        y0 = std::clamp(y0, -1.f, static_cast<float>(h) + 1), y1 = std::clamp(y1, -1.f, static_cast<float>(h) + 1);
        // For x from 10.3 to 20.6 this starts at 9 with width 21 - 10 + 2 = 13, so it covers
        // pixels 9 to 21.
        r = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
             static_cast<int>(std::ceil(x1) - std::floor(x0)) + 2, static_cast<int>(std::ceil(y1) - std::floor(y0)) + 2};
    }
    if (d.clipOn) {
        SDL_Rect cut{};
        if (!SDL_IntersectRect(&r, &d.clip, &cut)) return {0, 0, 0, 0};
        r = cut;
    }
    return r;
}

// Appends the area a drawing touches, or nothing when it is clipped away. A tile of a kept copy
// counts with its own rectangle and not the whole quad's, so a change elsewhere under the quad
// does not affect it.
void Renderer::boxes(const Drawing& d, int w, int h, std::vector<SDL_Rect>& out) const {
    if (!d.scaled) {
        const SDL_Rect r = bounds(d, w, h);
        if (r.w > 0 && r.h > 0) out.push_back(r);
        return;
    }
    const SDL_Rect& t = d.scaled->tiles[static_cast<std::size_t>(d.tile)];
    SDL_Rect cut = t;
    if (!d.clipOn || SDL_IntersectRect(&t, &d.clip, &cut)) out.push_back(cut);
}

std::size_t Renderer::splitStable(const std::vector<std::uint64_t>& hashes, const std::function<bool(std::size_t)>& same,
                                  std::vector<char>& stable, int w, int h) const {
    // A drawing that stays joins the backdrop when nothing drawn before it that changes
    // shares a pixel with it: then drawing it earlier, under those, changes no pixel.
    stable.assign(hashes.size(), 0);
    std::vector<SDL_Rect> changed, mine;
    std::size_t n = 0;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        mine.clear();
        boxes(drawings_[i], w, h, mine);
        // A drawing that touches nothing has no boxes and counts as free.
        const bool free = std::none_of(mine.begin(), mine.end(), [&](const SDL_Rect& b) { return overlaps(b, changed); });
        // The order of this test matters: the callbacks of compose() and flush() use up a match
        // when asked, so they may be asked only about drawings that are free. One that fails joins
        // the changed areas even if it is itself unchanged, because later drawings over it must
        // not slip beneath it.
        if (free && same(i)) {
            stable[i] = 1;
            ++n;
        } else {
            changed.insert(changed.end(), mine.begin(), mine.end());
        }
    }
    return n;
}

// Keeps `target` holding a picture of the drawings that stay, and marks them in `members`. The
// existing picture is reused while it still fits; otherwise it is composed again, over `under`
// where possible. False means that there is no usable picture and `members` must not be used.
bool Renderer::compose(SDL_Texture*& target, std::vector<std::uint64_t>& composed, const std::vector<std::uint64_t>& hashes,
                       const std::function<bool(std::size_t)>& keep, std::vector<char>& members, SDL_Texture* under,
                       const std::vector<char>* underMembers, int w, int h) {
    int tw = 0, th = 0;
    // A picture of another size is useless after a resize, and its list of drawings goes with it.
    if (target && (SDL_QueryTexture(target, nullptr, nullptr, &tw, &th) != 0 || tw != w || th != h)) {
        SDL_DestroyTexture(target);
        target = nullptr;
        composed.clear();
    }
    // It fits when its drawings come in this frame, in their order, each free of the
    // changing ones before it.
    std::vector<char> fits;
    bool fitted = false;
    if (target && !composed.empty()) {
        std::size_t next = 0;
        splitStable(hashes, [&](std::size_t i) {
            if (next < composed.size() && hashes[i] == composed[next]) {
                ++next;
                return true;
            }
            return false;
        }, fits, w, h);
        // All of them must be found, since the picture already contains them and none can be taken
        // out. For a picture of a and b, the frame a, x, b fits only if b does not overlap x.
        fitted = next == composed.size();
    }
    std::vector<char> kept;
    const std::size_t nKept = splitStable(hashes, keep, kept, w, h);
    // The old picture stays unless more drawings qualify now than it holds; composing it again for
    // the same number would gain nothing.
    if (fitted && nKept <= composed.size()) {
        members = std::move(fits);
        return true;
    }
    // Forgotten before any step that can fail, so that a later frame does not trust a list that no
    // longer matches the texture.
    composed.clear();
    // With fewer than two drawings, copying a whole screen would cost more than drawing them.
    if (nKept < 2) return false;
    if (!target) {
        // The window's own format, so that drawing into it blends as drawing into the
        // window does.
        SDL_Surface* screen = SDL_GetWindowSurface(SDL_RenderGetWindow(r_));
        target = screen ? SDL_CreateTexture(r_, screen->format->format, SDL_TEXTUREACCESS_TARGET, w, h) : nullptr;
        if (!target) return false;
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    }
    if (SDL_SetRenderTarget(r_, target) != 0) return false;
    // Over the composed drawings under it, when it holds them all: they are free of every
    // drawing before them that is not among them, so drawing them first changes no pixel.
    bool over = under && underMembers;
    // One member of the lower picture that is not wanted here rules it out, as it cannot be
    // removed from the copied pixels.
    for (std::size_t i = 0; over && i < kept.size(); ++i)
        if ((*underMembers)[i] && !kept[i]) over = false;
    if (over) {
        SDL_RenderCopy(r_, under, nullptr, nullptr);
        std::vector<char> rest(kept.size(), 0);
        for (std::size_t i = 0; i < kept.size(); ++i) rest[i] = kept[i] && !(*underMembers)[i];
        replay(rest, 1);
    } else {
        // Old contents need no clearing: the frame's first drawing is a clear over the whole
        // screen. If that one changes, nothing visible after it is free, so visible drawings are
        // kept only together with it.
        replay(kept, 1);
    }
    SDL_SetRenderTarget(r_, nullptr);
    // Stored in drawing order, which is the order in which the next frame's check expects to meet
    // them.
    for (std::size_t i = 0; i < hashes.size(); ++i)
        if (kept[i]) composed.push_back(hashes[i]);
    members = std::move(kept);
    return true;
}

// Puts the recorded frame on the target. Two pictures may be kept: base_ with drawings unchanged
// for at least kBaseAge frames, and backdrop_ with those unchanged since the last frame, composed
// over the base when it can be. One is copied and only the remaining drawings are replayed on top.
void Renderer::flush() {
    std::vector<std::uint64_t> hashes(drawings_.size());
    for (std::size_t i = 0; i < drawings_.size(); ++i) hashes[i] = drawings_[i].hash;
    const int w = screenW_, h = screenH_;
    std::vector<char> inBase, stable;
    bool useBase = false, useBackdrop = false;
    if (keepBackdrop_) {
        const auto byHash = [](const std::pair<std::uint64_t, int>& a, std::uint64_t b) { return a.first < b; };
        nextAges_.clear();
        for (std::uint64_t hh : hashes) nextAges_.emplace_back(hh, 0);
        std::sort(nextAges_.begin(), nextAges_.end());
        nextAges_.erase(std::unique(nextAges_.begin(), nextAges_.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        nextAges_.end());
        // Counts in how many frames in a row each hash has appeared. A drawing seen in two earlier
        // frames and this one gets 3; one that was away for a frame starts at 1 again, because
        // only hashes of the current frame are carried over.
        for (auto& [hh, age] : nextAges_) {
            const auto it = std::lower_bound(ages_.begin(), ages_.end(), hh, byHash);
            age = it != ages_.end() && it->first == hh ? it->second + 1 : 1;
        }
        std::swap(ages_, nextAges_);
        // The lookup needs no check for a missing entry, as ages_ was just rebuilt from these same
        // hashes.
        useBase = compose(base_, baseHashes_, hashes, [&](std::size_t i) {
            return std::lower_bound(ages_.begin(), ages_.end(), hashes[i], byHash)->second >= kBaseAge;
        }, inBase, nullptr, nullptr, w, h);
        // What stays from the last frame to this one is likely to stay on; each drawing of
        // the last frame matches one of this frame at most.
        lastSorted_.assign(lastHashes_.begin(), lastHashes_.end());
        std::sort(lastSorted_.begin(), lastSorted_.end());
        lastTaken_.assign(lastSorted_.size(), 0);
        // Equal drawings are matched one to one: if a hash occurred once in the last frame and
        // occurs twice now, the first takes the match and the second counts as changed. The taken
        // marks make this callback depend on being asked in drawing order.
        useBackdrop = compose(backdrop_, backdropHashes_, hashes, [&](std::size_t i) {
            auto it = std::lower_bound(lastSorted_.begin(), lastSorted_.end(), hashes[i]);
            while (it != lastSorted_.end() && *it == hashes[i] && lastTaken_[it - lastSorted_.begin()]) ++it;
            if (it == lastSorted_.end() || *it != hashes[i]) return false;
            lastTaken_[it - lastSorted_.begin()] = 1;
            return true;
        }, stable, useBase ? base_ : nullptr, useBase ? &inBase : nullptr, w, h);
    }
    // The backdrop is preferred when both exist. The kept pictures have blending off, so the copy
    // replaces whatever the target held.
    if (useBackdrop || useBase) {
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_RenderCopy(r_, useBackdrop ? backdrop_ : base_, nullptr, nullptr);
        replay(useBackdrop ? stable : inBase, 0);
    } else {
        // Nothing is marked as kept, so side 0 replays the complete frame.
        stable.assign(drawings_.size(), 0);
        replay(stable, 0);
    }
    lastHashes_ = std::move(hashes);
}

// --- [screenshot and PNG] -------------------------------------------------------------

namespace {
// Returns the running value without the final inversion, which chunk() applies. The table is built
// once, on the first call.
std::uint32_t crc32(const unsigned char* d, size_t n, std::uint32_t c = 0xffffffffu) {
    static std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = v & 1 ? 0xedb88320u ^ (v >> 1) : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) c = table[(c ^ d[i]) & 0xff] ^ (c >> 8);
    return c;
}

// Most significant byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
void put32(std::vector<unsigned char>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(x >> s));
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, so it starts after the first four bytes. `type` must have four characters.
void chunk(std::ofstream& out, const char* type, const std::vector<unsigned char>& data) {
    std::vector<unsigned char> buf;
    put32(buf, static_cast<std::uint32_t>(data.size()));
    buf.insert(buf.end(), type, type + 4);
    buf.insert(buf.end(), data.begin(), data.end());
    const std::uint32_t crc = crc32(buf.data() + 4, buf.size() - 4) ^ 0xffffffffu;
    put32(buf, crc);
    out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
}
} // namespace

bool writePng(const std::string& path, const unsigned char* rgba, int w, int h, int pitch) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    static const unsigned char sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    out.write(reinterpret_cast<const char*>(sig), 8);
    std::vector<unsigned char> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    chunk(out, "IHDR", ihdr);

    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(h) * (w * 4 + 1));
    for (int y = 0; y < h; ++y) {
        // Each PNG row begins with a filter byte; 0 means that the pixels follow unfiltered.
        raw.push_back(0);
        // Rows are read `pitch` bytes apart but only w * 4 bytes are taken, which leaves out any
        // padding at the end of a source row.
        raw.insert(raw.end(), rgba + static_cast<size_t>(y) * pitch, rgba + static_cast<size_t>(y) * pitch + w * 4);
    }
    // zlen goes in as the room available and comes back as the size used, so the buffer is cut to
    // it before it is written.
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    z.resize(zlen);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    // Stream errors persist, so this one test covers all the writes above.
    return static_cast<bool>(out);
}

// Draws the scene once with a software renderer on a memory surface and copies out tightly packed
// RGBA rows. Returns an empty string on success. When only the fonts are missing, the pixels are
// filled in all the same and the error is returned with them.
std::string drawOffscreen(const Engine& e, Pixels& out) {
    const int w = e.screenWidth(), h = e.screenHeight();
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return std::string("cannot make an offscreen surface: ") + SDL_GetError();
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(surf);
    if (!sr) {
        SDL_FreeSurface(surf);
        return std::string("cannot start the software renderer: ") + SDL_GetError();
    }
    std::string err;
    {
        // The inner scope destroys the Renderer, and with it its textures, before the SDL renderer
        // that they belong to.
        Renderer r(sr);
        if (!r.ready()) err = "no font available";
        r.draw(e);
        // SDL may queue drawing commands, so presenting makes sure that they have reached the
        // surface before its pixels are read.
        SDL_RenderPresent(sr);
    }
    SDL_DestroyRenderer(sr);
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const auto* src = static_cast<const unsigned char*>(surf->pixels);
    for (int y = 0; y < h; ++y)
        std::copy_n(src + static_cast<std::size_t>(y) * static_cast<std::size_t>(surf->pitch), static_cast<std::size_t>(w) * 4,
                    out.rgba.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
    SDL_FreeSurface(surf);
    return err;
}

// Returns an empty string on success, otherwise the error. Nothing is written when drawing
// reported a problem, including missing fonts.
std::string saveScreenshot(const Engine& e, const std::string& path) {
    Pixels px;
    if (std::string err = drawOffscreen(e, px); !err.empty()) return err;
    if (!writePng(path, px.rgba.data(), px.width, px.height, px.width * 4)) return "cannot write " + path;
    return {};
}

} // namespace engine
