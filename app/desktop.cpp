/*
 * Runs the game in an SDL2 window: window, mouse, touch, wheel and key events become calls on the
 * engine, whose scene is drawn here and whose sounds go to SDL_mixer. open must succeed before
 * pump or present, which use the window, renderer and drawer it makes. pump passes on the current
 * size and the waiting input, and present shows the result. Sounds take another way, through a
 * player function that openAudio registers with the engine.
 */
#include "app/desktop.h"

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <SDL_mixer.h>
#include <algorithm>
#include <map>

namespace app {

// Also runs after open has failed halfway, hence the null checks. The sound player is cleared
// before the mixer closes, so no later sound reaches it, and draw_ goes before the renderer it was
// made from.
Desktop::~Desktop() {
    engine::setSoundPlayer({});
    if (audioOpen_) Mix_CloseAudio();
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

std::string Desktop::open(int w, int h) {
    // By default SDL also reports a touch as mouse events; pump handles both kinds, so one tap
    // would press twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::string("cannot start SDL: ") + SDL_GetError();
    window_ = SDL_CreateWindow("Qor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return std::string("cannot open a window: ") + SDL_GetError();
    SDL_SetWindowMinimumSize(window_, 480, 270);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without an accelerated renderer the game still runs, drawn in software and with no vsync
    // asked for.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return std::string("cannot start a renderer: ") + SDL_GetError();
    draw_ = std::make_unique<engine::Renderer>(renderer_);
    SDL_StartTextInput();
    openAudio();
    return {};
}

void Desktop::openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 512) != 0) {
        engine::logInfo("no audio device; the game plays silently ({})", SDL_GetError());
        return;
    }
    audioOpen_ = true;
    Mix_AllocateChannels(16);
    engine::setSoundPlayer([](const engine::SoundClip& clip, float volume) {
        // Chunks point into the registered clips, which live for the whole run.
        static std::map<const engine::SoundClip*, Mix_Chunk*> chunks;
        // A clip's first play finds a null entry here and wraps its samples; later plays reuse the
        // chunk. The raw load converts nothing, so samples must be 16-bit mono at 44100 Hz, as the
        // device was opened.
        Mix_Chunk*& c = chunks[&clip];
        if (!c)
            c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(clip.samples.data())),
                                  static_cast<Uint32>(clip.samples.size() * sizeof(std::int16_t)));
        if (!c) return;
        // A volume of 0.5 gives 64 of the mixer's 128.
        Mix_VolumeChunk(c, static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
        // -1 takes a free channel; with all 16 busy the sound is dropped.
        Mix_PlayChannel(-1, c, 0);
    });
}

bool Desktop::pump(engine::Engine& e) {
    // Read on every pump, so a resized window reaches the engine before the input that refers to
    // it.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    e.setScreenSize(ow, oh);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Window coordinates to renderer pixels (they differ on high-density screens).
    const float sx = ww > 0 ? static_cast<float>(ow) / ww : 1, sy = wh > 0 ? static_cast<float>(oh) / wh : 1;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            // A minimised window is the desktop's way of going to the background.
            if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) e.applicationPause(true);
            else if (ev.window.event == SDL_WINDOWEVENT_RESTORED) e.applicationPause(false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = true;
                e.pointerDown({ev.button.x * sx, ev.button.y * sy});
            }
            break;
        case SDL_MOUSEMOTION:
            // Only a drag counts as pointer movement; hovering is not passed on.
            if (mouseDown_) e.pointerMove({ev.motion.x * sx, ev.motion.y * sy});
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                e.pointerUp({ev.button.x * sx, ev.button.y * sy});
            }
            break;
        // SDL gives finger positions as fractions from 0 to 1, so they scale by the output size:
        // 0.5 of 2560 pixels is 1280.
        case SDL_FINGERDOWN: e.pointerDown({ev.tfinger.x * ow, ev.tfinger.y * oh}); break;
        case SDL_FINGERMOTION: e.pointerMove({ev.tfinger.x * ow, ev.tfinger.y * oh}); break;
        case SDL_FINGERUP: e.pointerUp({ev.tfinger.x * ow, ev.tfinger.y * oh}); break;
        case SDL_MOUSEWHEEL: {
            // The wheel scrolls the view under the pointer.
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // Climbs from the object hit to its nearest ScrollView, so the inner of two nested
            // views scrolls. One notch up gives wheel.y 1 and scrolls by -60.
            for (engine::Object* o = e.hitTest({mx * sx, my * sy}); o; o = o->parent())
                if (auto* s = o->getComponent<engine::ScrollView>()) {
                    s->scrollBy(-ev.wheel.y * 60.f);
                    break;
                }
            break;
        }
        // Typed characters come from here, already composed by the keyboard layout; the key events
        // below serve only editing and back.
        case SDL_TEXTINPUT: engine::InputField::typeText(ev.text.text); break;
        case SDL_KEYDOWN:
            if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) e.backKeyDown();
            else if (ev.key.keysym.sym == SDLK_BACKSPACE) engine::InputField::backspace();
            else if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) engine::InputField::submit();
            break;
        default: break;
        }
    }
    return true;
}

void Desktop::present(const engine::Engine& e) {
    draw_->draw(e);
    SDL_RenderPresent(renderer_);
}

} // namespace app
