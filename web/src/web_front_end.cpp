/*
 * Connects the engine to the page: input in, picture, sound, clipboard and sharing out, and real
 * time turned into game time. qor_input() only queues an event; pumpInput() later runs the
 * deferred steps, updates the screen size and delivers the queue in order of arrival. nextStep()
 * measures from last_, which the return from hiding and a driver's fixed steps also move, so that
 * their time is not counted twice or as one long frame.
 */
#include "web_front_end.h"

#include "platform/audio.h"
#include "platform/background.h"
#include "platform/log.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace web {

namespace {

EM_JS(int, qw_canvas_width, (), { return QorWeb.canvasWidth(); });
EM_JS(int, qw_canvas_height, (), { return QorWeb.canvasHeight(); });
EM_JS(int, qw_sound, (const short* samples, int n), { return QorWeb.sound(samples, n); });
EM_JS(void, qw_play, (int id, float volume), { QorWeb.play(id, volume); });
EM_JS(void, qw_copy, (const char* text), { QorWeb.copy(UTF8ToString(text)); });
EM_JS(int, qw_share, (const char* text, const char* subject), { return QorWeb.share(UTF8ToString(text), UTF8ToString(subject)); });

// Kept outside the object because push() is static: events that arrive before a front end exists
// wait here.
std::vector<InputEvent>& queue() {
    static std::vector<InputEvent> q;
    return q;
}

} // namespace

WebFrontEnd::WebFrontEnd() : last_(emscripten_get_now()) {
    engine::setSoundPlayer([](const engine::SoundClip& clip, float volume) {
        // Clips are registered once and live for the whole run; the page keeps one buffer each.
        static std::map<const engine::SoundClip*, int> ids;
        // A clip seen for the first time gets 0 from the map, which stands for not registered yet,
        // so the page must number its sounds from 1.
        int& id = ids[&clip];
        if (id == 0) id = qw_sound(clip.samples.data(), static_cast<int>(clip.samples.size()));
        qw_play(id, std::clamp(volume, 0.f, 1.f));
    });
    engine::systemClipboard() = [](const std::string& text) { qw_copy(text.c_str()); };
    engine::systemShare() = [](const std::string& text, const std::string& subject) {
        return qw_share(text.c_str(), subject.c_str()) != 0;
    };
}

WebFrontEnd::~WebFrontEnd() {
    // The hooks are global and would go on calling the page after this object is gone.
    engine::setSoundPlayer({});
    engine::systemClipboard() = nullptr;
    engine::systemShare() = nullptr;
}

void WebFrontEnd::push(InputEvent ev) { queue().push_back(std::move(ev)); }

bool WebFrontEnd::pumpInput(engine::Engine& e) {
    engine::runDeferredSteps();
    // A collapsed canvas reports 0, and the size is kept at 1 or more. It is set before the events
    // so that their hit tests use the current layout.
    e.setScreenSize(std::max(1, qw_canvas_width()), std::max(1, qw_canvas_height()));
    std::vector<InputEvent> events;
    // The swap leaves an empty queue, so an event pushed while these are handled waits for the
    // next pump and cannot disturb the loop.
    events.swap(queue());
    for (const InputEvent& ev : events) {
        switch (ev.kind) {
        case InputEvent::PointerDown:
            pointerDown_ = true;
            e.pointerDown({ev.x, ev.y});
            break;
        case InputEvent::PointerMove:
            // Moves and releases count only after a press; hovering never reaches the engine.
            if (pointerDown_) e.pointerMove({ev.x, ev.y});
            break;
        case InputEvent::PointerUp:
            if (pointerDown_) e.pointerUp({ev.x, ev.y});
            pointerDown_ = false;
            break;
        case InputEvent::Wheel:
            // The wheel scrolls the view under the pointer.
            for (engine::Object* o = e.hitTest({ev.x, ev.y}); o; o = o->parent())
                if (auto* s = o->getComponent<engine::ScrollView>()) {
                    // The nearest scroll view going up from the object hit takes the whole step;
                    // any text but "up" scrolls the other way.
                    s->scrollBy(ev.text == "up" ? -60.f : 60.f);
                    break;
                }
            break;
        case InputEvent::Text: engine::InputField::typeText(ev.text); break;
        case InputEvent::Backspace: engine::InputField::backspace(); break;
        case InputEvent::Enter: engine::InputField::submit(); break;
        case InputEvent::Back: e.backKeyDown(); break;
        case InputEvent::Hidden: e.applicationPause(true); break;
        case InputEvent::Visible:
            e.applicationPause(false);
            // The hidden time is not one long frame.
            last_ = emscripten_get_now();
            break;
        default: break;
        }
    }
    return true;
}

void WebFrontEnd::present(const engine::Engine& e) {
    if (e.inBackground()) return;
    draw_.draw(e);
}

engine::FrameStep WebFrontEnd::nextStep(double /*timeStep*/) {
    const double now = emscripten_get_now();
    const double real = (now - last_) / 1000.0;
    last_ = now;
    // As the desktop: a long stall is dropped beyond a limit unless the game keeps pace
    // with a server's clock; steps of at most 1/30 s.
    const double game = clockRate_ > 0 ? std::min(real, 1.0) * clockRate_ : std::min(real, 0.1);
    constexpr double kMaxStep = 1.0 / 30;
    // Example: a stall of 0.25 s with no clock rate becomes 0.1 s in 3 steps; 3 s at rate 2
    // becomes 2 s in 60. The small subtraction keeps a rounding error from adding a step, and
    // there is at least one step even when no time has passed. The real time is returned uncut.
    return {static_cast<float>(game), real, std::max(1, static_cast<int>(std::ceil(game / kMaxStep - 1e-9)))};
}

void WebFrontEnd::paceFixedStep(double /*timeStep*/, bool /*watched*/) {
    // The page cannot sleep; a driver's frames are not counted again by the next frame.
    if (clockRate_ <= 0) last_ = emscripten_get_now();
}

} // namespace web

// Null text becomes empty, and a kind that pumpInput() does not know is dropped there.
extern "C" EMSCRIPTEN_KEEPALIVE void qor_input(int kind, float x, float y, const char* text) {
    web::WebFrontEnd::push({kind, x, y, text ? text : ""});
}

namespace engine {

namespace {
std::vector<std::shared_ptr<std::function<void()>>>& deferred() {
    static std::vector<std::shared_ptr<std::function<void()>>> v;
    return v;
}
} // namespace

// The function is shared, so a caller that keeps the pointer can cancel the step by emptying it
// before it runs.
void deferStep(std::shared_ptr<std::function<void()>> work) { deferred().push_back(std::move(work)); }

void runDeferredSteps() {
    std::vector<std::shared_ptr<std::function<void()>>> now;
    // Work deferred by a running step lands in the emptied list and waits for the next call, so a
    // step that defers itself cannot loop forever here.
    now.swap(deferred());
    // Each function is emptied before it is called, so the same pointer queued twice runs once.
    for (auto& w : now)
        if (*w) std::exchange(*w, nullptr)();
}

} // namespace engine
