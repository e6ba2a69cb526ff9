// The desktop front end on SDL2. Sections: [window]; [audio]; [input]; [clock].
#include "platform/desktop.h"

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/sdl_renderer.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string_view>
#include <thread>

namespace engine {

struct DesktopFrontEnd::Window {
    using Clock = std::chrono::steady_clock;
    void openAudio();

    SDL_Window* window = nullptr;
    bool audioOpen = false;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Renderer> draw;
    bool mouseDown = false;
    Clock::time_point last = Clock::now();   // when the previous frame's step was taken
    Clock::time_point next = Clock::now();   // when the next watched frame is due
};

// --- [window] -------------------------------------------------------------------------

DesktopFrontEnd::DesktopFrontEnd() : w_(std::make_unique<Window>()) {}

DesktopFrontEnd::~DesktopFrontEnd() {
    setSoundPlayer({});
    systemClipboard() = nullptr;
    if (w_->audioOpen) Mix_CloseAudio();
    w_->draw.reset();
    if (w_->renderer) SDL_DestroyRenderer(w_->renderer);
    if (w_->window) SDL_DestroyWindow(w_->window);
    SDL_Quit();
}

std::string DesktopFrontEnd::open(int w, int h) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::string("cannot start SDL: ") + SDL_GetError();
    Window& win = *w_;
    win.window = SDL_CreateWindow("Qor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win.window) return std::string("cannot open a window: ") + SDL_GetError();
    SDL_SetWindowMinimumSize(win.window, 480, 270);
    // Nobody sees an offscreen window: SDL's own software renderer draws it straight into
    // memory, where a GL context would rasterise in software, keep its own copies and
    // copy the picture once more for every frame.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::string_view(driver) == "offscreen";
    if (offscreen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) return std::string("cannot start a renderer: ") + SDL_GetError();
    win.draw = std::make_unique<Renderer>(win.renderer);
    SDL_StartTextInput();
    win.openAudio();
    systemClipboard() = [](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) != 0) logWarn("the clipboard did not take the text: {}", SDL_GetError());
    };
    // The clock starts with the first frame, not with the time the window took to open.
    win.last = win.next = Window::Clock::now();
    return {};
}

void DesktopFrontEnd::present(const Engine& e) {
    // Minimised: no frame runs, so there is nothing new to draw; do not spin meanwhile.
    if (e.inBackground()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    w_->draw->draw(e);
    SDL_RenderPresent(w_->renderer);
}

// --- [audio] --------------------------------------------------------------------------

void DesktopFrontEnd::Window::openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 512) != 0) {
        logInfo("no audio device; the game plays silently ({})", SDL_GetError());
        return;
    }
    audioOpen = true;
    Mix_AllocateChannels(16);
    setSoundPlayer([](const SoundClip& clip, float volume) {
        // Chunks point into the registered clips, which live for the whole run.
        static std::map<const SoundClip*, Mix_Chunk*> chunks;
        Mix_Chunk*& c = chunks[&clip];
        if (!c)
            c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(clip.samples.data())),
                                  static_cast<Uint32>(clip.samples.size() * sizeof(std::int16_t)));
        if (!c) return;
        Mix_VolumeChunk(c, static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
        Mix_PlayChannel(-1, c, 0);
    });
}

// --- [input] --------------------------------------------------------------------------

bool DesktopFrontEnd::pumpInput(Engine& e) {
    bool& mouseDown = w_->mouseDown;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(w_->renderer, &ow, &oh);
    e.setScreenSize(ow, oh);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w_->window, &ww, &wh);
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
                mouseDown = true;
                e.pointerDown({ev.button.x * sx, ev.button.y * sy});
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown) e.pointerMove({ev.motion.x * sx, ev.motion.y * sy});
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT && mouseDown) {
                mouseDown = false;
                e.pointerUp({ev.button.x * sx, ev.button.y * sy});
            }
            break;
        case SDL_FINGERDOWN: e.pointerDown({ev.tfinger.x * ow, ev.tfinger.y * oh}); break;
        case SDL_FINGERMOTION: e.pointerMove({ev.tfinger.x * ow, ev.tfinger.y * oh}); break;
        case SDL_FINGERUP: e.pointerUp({ev.tfinger.x * ow, ev.tfinger.y * oh}); break;
        case SDL_MOUSEWHEEL: {
            // The wheel scrolls the view under the pointer.
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            for (Object* o = e.hitTest({mx * sx, my * sy}); o; o = o->parent())
                if (auto* s = o->getComponent<ScrollView>()) {
                    s->scrollBy(-ev.wheel.y * 60.f);
                    break;
                }
            break;
        }
        // Keys go to the focused text field; without one they are the game's (keyboard play).
        case SDL_TEXTINPUT:
            if (InputField::focusedField()) InputField::typeText(ev.text.text);
            else e.keyInput({KeyInput::Kind::Text, ev.text.text});
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode k = ev.key.keysym.sym;
            const bool field = InputField::focusedField() != nullptr;
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) e.backKeyDown();
            else if (k == SDLK_BACKSPACE) field ? InputField::backspace() : e.keyInput({KeyInput::Kind::Backspace, {}});
            else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) field ? InputField::submit() : e.keyInput({KeyInput::Kind::Enter, {}});
            break;
        }
        default: break;
        }
    }
    return true;
}

// --- [clock] --------------------------------------------------------------------------

FrameStep DesktopFrontEnd::nextStep(double /*timeStep*/) {
    const auto now = Window::Clock::now();
    const double real = std::chrono::duration<double>(now - w_->last).count();
    w_->last = now;
    // A long stall (a dragged window) is dropped beyond a limit, unless the game keeps pace
    // with a server's clock; with a clock rate game time runs that much faster. Steps of
    // at most 1/30 s.
    const double game = clockRate_ > 0 ? std::min(real, 1.0) * clockRate_ : std::min(real, 0.1);
    constexpr double kMaxStep = 1.0 / 30;
    return {static_cast<float>(game), real, std::max(1, static_cast<int>(std::ceil(game / kMaxStep - 1e-9)))};
}

void DesktopFrontEnd::paceFixedStep(double timeStep, bool watched) {
    if (watched) {
        const auto step = std::chrono::duration_cast<Window::Clock::duration>(std::chrono::duration<double>(timeStep));
        w_->next = std::max(w_->next + step, Window::Clock::now() - step);
        std::this_thread::sleep_until(w_->next);
    }
    // The driver's frames are not counted again by the next frame on the window's clock;
    // with a clock rate the wall time they took is the game's too.
    if (clockRate_ <= 0) w_->last = Window::Clock::now();
}

} // namespace engine
