// Draws the scene with SDL2: images as textured quads (sprites rasterised once per size
// with smooth edges), rich-text labels with SDL2_ttf, clipping by masks, in the engine's
// drawing order, inside the camera's picture with black bars around it. The same code
// draws into a window and into an offscreen surface. Only the drawing library and the
// desktop front end include this header: SDL stays behind it.
#pragma once

#include "platform/engine.h"

#include <SDL.h>
#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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
    };
    using TextKey = std::tuple<std::string, int, int, bool, bool>;
    using SpriteKey = std::tuple<std::string, int, int, int>;

    void drawObject(const Object& o);
    void drawImage(const Object& o, const Image& img);
    void drawLabel(const Object& o, const Label& l);
    void quad(const Affine& m, Vec2 mn, Vec2 size, SDL_Texture* tex, SDL_Color c, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1);
    void radial(const Affine& m, Vec2 mn, Vec2 size, SDL_Texture* tex, SDL_Color c, float amount);
    bool applyClip(const Object& o);
    static SDL_Rect pixelRect(const Rect& r);
    TTF_Font* font(int family, int px, bool bold, bool italic);
    const TextTex& text(const std::string& s, int family, int px, bool bold, bool italic);
    SDL_Texture* sprite(const std::string& name, int w, int h, float unitsToPixels);
    // A sprite shape that is a line of text, painted into the sprite's premultiplied pixels.
    void spriteText(std::vector<std::array<float, 4>>& acc, int w, int h, const SpriteShape& s);
    void trimCaches();

    SDL_Renderer* r_;
    bool fontsOk_ = false;
    std::map<std::tuple<int, int, bool, bool>, TTF_Font*> fonts_;
    std::map<TextKey, TextTex> texts_;
    std::list<TextKey> textOrder_;
    std::map<SpriteKey, SDL_Texture*> sprites_;
    SDL_Texture* white_ = nullptr;
    bool clipOn_ = false;
    Rect clip_{};
    // The camera's picture this frame; whether it leaves bars to cut away.
    Rect viewport_{};
    bool viewportClips_ = false;
    int spriteGen_ = -1;
};

} // namespace engine
