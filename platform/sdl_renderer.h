// Draws the scene with SDL2: images as textured quads (sprites rasterised once per size
// with smooth edges), rich-text labels with SDL2_ttf, clipping by masks, in the engine's
// drawing order, inside the camera's picture with black bars around it. The same code
// draws into a window and into an offscreen surface. Only the drawing library and the
// desktop front end include this header: SDL stays behind it.
#pragma once

#include "platform/engine.h"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Label;
class Image;
struct SpriteShape;

class Renderer {
public:
    explicit Renderer(SDL_Renderer* r);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False (with the reason in the log) when no usable font was found.
    [[nodiscard]] bool ready() const { return fontsOk_; }
    void draw(const Engine& e, Color clear = Color::hex(0x101820));

private:
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        // Never given to two textures, so a drawing compares by it across frames.
        std::uint64_t id = 0;
    };
    using TextKey = std::tuple<std::string, int, int, bool, bool>;
    using SpriteKey = std::tuple<std::string, int, int, int>;
    // Textures kept by key up to a budget of pixel bytes, the least recently used given
    // up first; a texture drawn this frame is kept until the next frame's trim.
    template <class Key>
    class TextureCache {
    public:
        explicit TextureCache(std::size_t budget) : budget_(budget) {}
        ~TextureCache() { clear(); }
        TextureCache(const TextureCache&) = delete;
        TextureCache& operator=(const TextureCache&) = delete;
        // The entry of key, now the most recently used; null when there is none.
        TextTex* find(const Key& key) {
            auto it = map_.find(key);
            if (it == map_.end()) return nullptr;
            lru_.splice(lru_.end(), lru_, it->second.pos);
            return &it->second.t;
        }
        TextTex& insert(const Key& key, TextTex t) {
            auto [it, fresh] = map_.try_emplace(key);
            if (!fresh) drop(it->second);
            it->second.t = t;
            it->second.pos = lru_.insert(lru_.end(), it);
            bytes_ += bytesOf(t);
            return it->second.t;
        }
        void trim() {
            while (bytes_ > budget_ && !lru_.empty()) {
                auto it = lru_.front();
                drop(it->second);
                map_.erase(it);
            }
        }
        void clear() {
            for (auto& [k, e] : map_)
                if (e.t.tex) SDL_DestroyTexture(e.t.tex);
            map_.clear();
            lru_.clear();
            bytes_ = 0;
        }

    private:
        struct Entry;
        using Map = std::map<Key, Entry>;
        struct Entry {
            TextTex t;
            typename std::list<typename Map::iterator>::iterator pos;
        };
        static std::size_t bytesOf(const TextTex& t) { return static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4; }
        void drop(Entry& e) {
            if (e.t.tex) SDL_DestroyTexture(e.t.tex);
            bytes_ -= bytesOf(e.t);
            lru_.erase(e.pos);
        }
        std::size_t budget_;
        std::size_t bytes_ = 0;
        Map map_;
        std::list<typename Map::iterator> lru_;
    };

    void drawObject(const Object& o);
    void drawImage(const Object& o, const Image& img);
    void drawLabel(const Object& o, const Label& l);
    void quad(const Affine& m, Vec2 mn, Vec2 size, const TextTex& tex, SDL_Color c, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1);
    void radial(const Affine& m, Vec2 mn, Vec2 size, const TextTex& tex, SDL_Color c, float amount);
    bool applyClip(const Object& o);
    static SDL_Rect pixelRect(const Rect& r);
    TTF_Font* font(int family, int px, bool bold, bool italic);
    const TextTex& text(const std::string& s, int family, int px, bool bold, bool italic);
    const TextTex& sprite(const std::string& name, int w, int h, float unitsToPixels);
    // A sprite shape that is a line of text, painted into the sprite's premultiplied pixels.
    void spriteText(std::vector<std::array<float, 4>>& acc, int w, int h, const SpriteShape& s);
    void trimCaches();

    // A large scaled quad as the software renderer scales it, kept at the screen's size:
    // it blends 1:1 from then on, and only over the tiles where it has any alpha.
    struct Scaled {
        SDL_Texture* tex = nullptr;
        std::vector<SDL_Rect> tiles;
        std::size_t bytes = 0;
        std::uint64_t used = 0;  // the frame that last drew it
    };
    // The scaled copy of a quad of tex (null when the quad does not take one); vertices in
    // quad()'s order.
    const Scaled* scaled(const TextTex& tex, const SDL_Vertex* v, int nv, int ni);
    // Gives up the least recently used copies until room more bytes fit the budget; false
    // when they do not.
    bool trimScaled(std::size_t room);
    // Whether a quad of tex is one opaque colour over every pixel it may show.
    [[nodiscard]] bool coversOpaque(const TextTex& tex, const SDL_Vertex* v, int nv, int ni) const;

    // A frame is recorded as a list of drawings, then drawn. With the software renderer
    // the drawings that the last frame drew alike (the backdrop) are kept composed in a
    // texture of the screen's size and copied instead of drawn again; under it, the
    // drawings alike for many frames (the base) are kept composed the same way, so that
    // a change to the backdrop does not draw the whole screen again.
    struct Drawing {
        enum class Kind : std::uint8_t { Clear, Fill, Geometry } kind = Kind::Geometry;
        SDL_Texture* tex = nullptr;
        SDL_Color color{};
        SDL_Rect rect{};      // Fill: the rectangle
        bool clipOn = false;
        SDL_Rect clip{};
        int firstVertex = 0, vertices = 0, firstIndex = 0, indices = 0;
        std::uint64_t hash = 0;
        const Scaled* scaled = nullptr;  // drawn from this copy instead: its tile of that index
        int tile = -1;
    };
    void record(Drawing d, std::uint64_t texId);
    void geometry(const TextTex& tex, const SDL_Vertex* v, int nv, const int* idx, int ni);
    // Draws the recorded drawings whose entry in which is side, in their order.
    void replay(const std::vector<char>& which, char side);
    // The pixels a drawing may touch on a w x h screen.
    [[nodiscard]] SDL_Rect bounds(const Drawing& d, int w, int h) const;
    // The same as one or more rectangles, added to out.
    void boxes(const Drawing& d, int w, int h, std::vector<SDL_Rect>& out) const;
    // Marks in stable the drawings that same() says stay and that may be drawn before
    // every changing one; returns how many.
    std::size_t splitStable(const std::vector<std::uint64_t>& hashes, const std::function<bool(std::size_t)>& same,
                            std::vector<char>& stable, int w, int h) const;
    // Keeps target, a texture of the screen's size composing the drawings listed in
    // composed, up to this frame: as it is when it fits, else composed again from the
    // drawings keep() says stay (over under, holding those marked in underMembers, when
    // given), when there are two or more. Marks in members the drawings it holds; false
    // when it is not used this frame.
    bool compose(SDL_Texture*& target, std::vector<std::uint64_t>& composed, const std::vector<std::uint64_t>& hashes,
                 const std::function<bool(std::size_t)>& keep, std::vector<char>& members, SDL_Texture* under,
                 const std::vector<char>* underMembers, int w, int h);
    void flush();
    [[nodiscard]] std::uint64_t newTextureId() { return ++lastTextureId_; }

    // Bytes of texture pixels the caches keep between frames.
    static constexpr std::size_t kTextBudget = std::size_t{8} << 20;
    static constexpr std::size_t kSpriteBudget = std::size_t{32} << 20;
    // Steps a unit of a sprite's scale is drawn in.
    static constexpr int kSpriteScaleSteps = 32;
    // Open fonts (a family, style and pixel size each) kept between frames.
    static constexpr std::size_t kFontLimit = 24;
    // Bytes of scaled copies kept; a quad takes one from an eighth of the screen up.
    static constexpr std::size_t kScaledBudget = std::size_t{32} << 20;
    static constexpr int kScaledShare = 8;
    static constexpr int kTile = 32;
    static constexpr int kRunTiles = 10;
    // Frames a drawing stays alike before it joins the base.
    static constexpr int kBaseAge = 600;

    SDL_Renderer* r_;
    bool fontsOk_ = false;
    std::map<std::tuple<int, int, bool, bool>, TTF_Font*> fonts_;
    TextureCache<TextKey> texts_{kTextBudget};
    TextureCache<SpriteKey> sprites_{kSpriteBudget};
    TextTex white_;
    bool clipOn_ = false;
    Rect clip_{};
    SDL_Rect pixelClip_{};
    std::uint64_t lastTextureId_ = 0;
    std::vector<Drawing> drawings_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<std::uint64_t> lastHashes_;    // the last frame's drawings
    std::vector<std::uint64_t> backdropHashes_;   // the drawings composed in backdrop_
    bool keepBackdrop_ = false;
    SDL_Texture* backdrop_ = nullptr;
    // Frames each drawing of the last frame stayed alike, by hash, sorted; with the last
    // frame's drawings sorted and the ones this frame matched, kept between frames so
    // that the frame loop allocates nothing for them.
    std::vector<std::pair<std::uint64_t, int>> ages_, nextAges_;
    std::vector<std::uint64_t> lastSorted_;
    std::vector<char> lastTaken_;
    std::vector<std::uint64_t> baseHashes_;   // the drawings composed in base_
    SDL_Texture* base_ = nullptr;
    std::map<std::uint64_t, Scaled> scaled_;
    std::size_t scaledBytes_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<std::uint64_t> seenLast_, seenNow_;  // copies asked for the last frame and this one
    int screenW_ = 0, screenH_ = 0;
    // The camera's picture this frame; whether it leaves bars to cut away.
    Rect viewport_{};
    bool viewportClips_ = false;
    int spriteGen_ = -1;
};

} // namespace engine
