// Drawing a sprite anew, as the renderer does at each new size or after a registration:
// the joker faces of the game screen, a disc and its icon, with and without a line of text
// among the shapes.
#include "platform/engine.h"
#include "platform/sdl_renderer.h"
#include "platform/ui.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

engine::SpriteShape shape(engine::SpriteShape::Kind k, float x, float y, float w, float h) {
    engine::SpriteShape s;
    s.kind = k;
    s.x = x, s.y = y, s.w = w, s.h = h;
    return s;
}

engine::SpriteDef face(bool withText) {
    using K = engine::SpriteShape::Kind;
    engine::SpriteDef d{{shape(K::Ellipse, 0, 0, 1, 1), shape(K::Ellipse, 0, 0.06f, 1, 0.94f),
                         shape(K::Ring, 0.06f, 0.11f, 0.88f, 0.83f)}};
    d.shapes[2].radius = 0.09f;
    if (withText) {
        auto t = shape(K::Text, 0.2f, 0.3f, 0.6f, 0.36f);
        t.text = "2x";
        t.font = "heavy";
        d.shapes.push_back(t);
    } else {
        d.shapes.push_back(shape(K::RoundRect, 0.3f, 0.25f, 0.4f, 0.26f));
    }
    return d;
}

// One image of the sprite on a 1280 x 720 software screen. Arg 0 and 1 register the
// sprite again each iteration, so the renderer draws it anew (shapes only, with text); arg
// 2 draws the cached sprite with text, the floor of the frame.
void SpriteRaster(benchmark::State& state) {
    const bool withText = state.range(0) != 0;
    const bool cached = state.range(0) == 2;
    engine::Engine e;
    engine::Object* root = engine::Object::create("Canvas");
    root->addComponent<engine::Space>();
    root->setRect({1600, 900});
    engine::Object* o = engine::Object::create("Joker", root);
    o->setRect({104, 104});
    o->addComponent<engine::Image>()->sprite = "benchFace";
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(surf);
    {
        engine::Renderer r(sr);
        if (!r.ready()) {
            state.SkipWithError("no font");
        } else {
            engine::registerSprite("benchFace", face(withText));
            for (auto _ : state) {
                if (!cached) engine::registerSprite("benchFace", face(withText));
                r.draw(e);
            }
        }
    }
    SDL_DestroyRenderer(sr);
    SDL_FreeSurface(surf);
    state.SetLabel(cached ? "cached" : withText ? "with a line of text" : "shapes only");
}
BENCHMARK(SpriteRaster)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
