// The engine context: the frame loop, time, scenes, the routine scheduler, deferred
// destruction and pointer input. One Engine is current at a time (tests make their own);
// game code reaches it through the free functions at the end of this header.
//
// Order of one frame: time -> pollers -> pointer input -> start -> update -> routines ->
// tweens -> late update -> scene loads -> deferred destruction.
#pragma once

#include "platform/log.h"
#include "platform/object.h"
#include "platform/routine.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class TweenEngine;

struct Time {
    float deltaTime = 0;          // scaled
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double time = 0;              // scaled seconds since start
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    double sceneLoadTime = 0;     // scaled time at which the current scene was loaded
    std::uint64_t frameCount = 0;
    [[nodiscard]] double timeSinceLevelLoad() const { return time - sceneLoadTime; }
};

// A scene load in the background; done on a later frame.
struct SceneLoad {
    std::string name;
    bool done = false;
};

// `co_await engine::loadSceneAsync("menu");` resumes the routine once the scene is built.
// The wait keeps the load; the awaiter lets go of it on suspension, because g++ 12 may
// destroy this temporary twice if the routine is stopped while it waits.
struct SceneLoading {
    std::shared_ptr<SceneLoad> load;
    [[nodiscard]] bool await_ready() const noexcept { return !load || load->done; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

enum class PointerPhase { Down, Drag, Up };

// A key of a desktop keyboard, outside a text field: typed text (one character, as the
// keyboard's layout gives it) or one of the editing keys.
struct KeyInput {
    enum class Kind { Text, Backspace, Enter };
    Kind kind = Kind::Text;
    std::string text;   // UTF-8, for Kind::Text
};

struct PointerEvent {
    Vec2 screen;            // pixels, origin top left
    Object* target = nullptr;
    Vec2 delta{};           // movement since the previous event of this press (drags)
};

// Components that take pointer input implement this; the topmost object under the
// pointer that has a handler (searching up from the hit object) receives the press, and
// the drag and the release go to that same handler.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    // Released over the object that was pressed.
    virtual void onPointerClick(const PointerEvent&) {}
    // A handler that does not take drags passes them to the nearest one above it that
    // does (a button inside a scroll view lets the view scroll).
    [[nodiscard]] virtual bool handlesDrag() const { return true; }
};

// Marks a coordinate space root: positions below it are measured in its space, and its
// subtree forms one drawing group (sorted by layer inside, drawn at its place outside).
// On a root object it also maps its units to the screen.
class Space : public Behaviour<Space> {
public:
    float unitsHigh = 900;   // on a root: units that fill the screen's height (16:9 fit)
    float unitsWide = 1600;
};

// The camera of a scene: the part of the screen its picture fills, as fractions of the
// screen's width and height (origin top left). Root spaces are fitted into that rectangle,
// drawing is clipped to it and the pointer reaches nothing outside it; the rest of the
// screen shows bars. Without a live camera the picture fills the screen.
class Camera : public Behaviour<Camera> {
public:
    Rect rect{0, 0, 1, 1};
    void onEnable() override;
    void onDisable() override;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current();

    // --- Frame loop -----------------------------------------------------------------
    // Advances one frame; realDelta is the wall-clock time the frame took.
    void frame(float delta, double realDelta);
    [[nodiscard]] const Time& time() const { return time_; }
    void setTimeScale(float s) { time_.timeScale = s; }
    void setTweens(TweenEngine* t) { tweens_ = t; }
    [[nodiscard]] TweenEngine* tweens() const { return tweens_; }

    // --- Screen ---------------------------------------------------------------------
    void setScreenSize(int w, int h) { screenW_ = w; screenH_ = h; }
    [[nodiscard]] int screenWidth() const { return screenW_; }
    [[nodiscard]] int screenHeight() const { return screenH_; }
    // Units-to-pixels mapping of a root space: fitted into the viewport, centred.
    [[nodiscard]] Affine rootToScreen(const Object& root) const;
    // The pixels the camera's picture fills: the live camera's rectangle, or the screen.
    [[nodiscard]] Rect viewport() const;
    [[nodiscard]] bool insideViewport(Vec2 screen) const;
    // The camera whose rectangle the picture takes; the last one enabled wins.
    void setCamera(Camera* c) { camera_ = c; }
    [[nodiscard]] Camera* camera() const { return camera_.get(); }

    // --- Objects and scenes ---------------------------------------------------------
    [[nodiscard]] const std::vector<ObjectPtr>& roots() const { return roots_; }
    [[nodiscard]] Object* find(std::string_view name) const;
    [[nodiscard]] Object* findPath(std::string_view path) const;
    [[nodiscard]] Object* findWithTag(std::string_view tag) const;
    template <class T> [[nodiscard]] T* findComponent() const {
        for (auto& r : roots_)
            if (!r->isDestroyed())
                if (auto* c = r->getComponentInChildren<T>(true)) return c;
        return nullptr;
    }

    using SceneBuilder = std::function<void()>;
    void registerScene(std::string name, SceneBuilder build);
    // Loads at once: every root not marked to survive is destroyed, then the scene is built.
    void loadScene(const std::string& name);
    // Loads on a later frame; wait for done.
    std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
    [[nodiscard]] const std::string& sceneName() const { return sceneName_; }

    // Lifecycle calls of objects created inside a batch (a scene build, a clone) are held
    // until the batch ends, so that every awake sees the whole new subtree.
    void beginBatch() { ++batch_; }
    void endBatch();

    // --- Pointer input (screen pixels) ------------------------------------------------
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerUp(Vec2 p);
    void backKeyDown() { backQueued_ = true; }
    [[nodiscard]] bool backPressed() const { return backThisFrame_; }
    // Keys typed outside a text field, delivered with the next frame like the back key.
    void keyInput(KeyInput k) {
        keysQueued_.push_back(std::move(k));
        keyboardUsed_ = true;
    }
    [[nodiscard]] const std::vector<KeyInput>& keysThisFrame() const { return keysThisFrame_; }
    // Whether a keyboard has been used in this run (a desktop, not a phone's touch screen).
    [[nodiscard]] bool keyboardUsed() const { return keyboardUsed_; }
    void setKeyboardUsed(bool used) { keyboardUsed_ = used; }
    [[nodiscard]] bool pointerHeld() const { return pressed_ != nullptr; }
    [[nodiscard]] Vec2 pointerPosition() const { return pointer_; }
    // The topmost active object under a screen point that takes the pointer.
    [[nodiscard]] Object* hitTest(Vec2 screen) const;
    // Objects in drawing order, for renderers and hit tests.
    void drawOrder(std::vector<Object*>& out) const;

    // --- Values published for inspection (the automation driver's "get") -----------
    void publish(std::string name, std::function<nlohmann::json()> read);
    [[nodiscard]] std::optional<nlohmann::json> published(const std::string& name) const;

    // --- Pollers: work outside the object tree that advances once per frame, before
    // the components (web requests). A poller of the same name replaces the old one.
    void addPoller(std::string name, std::function<void()> poll) { pollers_[std::move(name)] = std::move(poll); }
    void removePoller(std::string_view name) {
        if (auto it = pollers_.find(name); it != pollers_.end()) pollers_.erase(it);
    }

    // The app goes to the background or comes back: every live component hears it. In
    // the background no frame runs (frame() returns at once), as a phone's engine stops
    // the game while another app is in front; the world goes on meanwhile.
    void applicationPause(bool paused);
    [[nodiscard]] bool inBackground() const { return inBackground_; }

    // --- Quit -----------------------------------------------------------------------
    void quit() { quit_ = true; }
    [[nodiscard]] bool quitRequested() const { return quit_; }

    // --- Internal: called by Object, Component and the routine awaitables -----------
    void adopt(ObjectPtr root);
    void release(Object* root);
    void structureChanged() { listDirty_ = true; }
    void refreshLive(Object& o);
    void scheduleDestroy(Object* o);
    RoutineHandle startRoutine(Component* owner, std::string name, Routine r);
    void stopRoutine(Component* owner, std::string_view name);
    void stopRoutines(Component* owner);
    [[nodiscard]] bool routineRunning(const Component* owner, std::string_view name) const;
    [[nodiscard]] bool routineRunning(std::uint64_t id) const;
    void setWait(Routine::Handle h, Wait::Kind kind, double seconds, std::function<bool()> pred);

private:
    struct RoutineRecord;
    void rebuildList();
    void runStarts();
    void stepRoutines();
    bool waitReady(const Wait& w) const;
    void resumeRecord(RoutineRecord& r);
    void endRecord(RoutineRecord& r);
    void processDestroys();
    void finishSceneLoads();
    void deliverPointer();

    Time time_;
    TweenEngine* tweens_ = nullptr;
    int screenW_ = 1280, screenH_ = 720;
    Ref<Camera> camera_;
    std::vector<ObjectPtr> roots_;
    std::vector<Component*> list_;
    bool listDirty_ = true;
    int batch_ = 0;
    std::vector<Object*> pendingLive_;
    std::vector<ObjectPtr> destroyQueue_;

    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string sceneName_;
    std::vector<std::shared_ptr<SceneLoad>> loads_;

    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    RoutineRecord* running_ = nullptr;
    std::uint64_t nextRoutineId_ = 1;

    struct QueuedPointer { PointerPhase phase; Vec2 p; };
    std::vector<QueuedPointer> pointerQueue_;
    ObjRef pressed_;
    PointerHandler* pressedHandler_ = nullptr;
    ObjRef dragOwner_;
    PointerHandler* dragHandler_ = nullptr;
    Vec2 pressStart_{};
    bool clickCancelled_ = false;
    Vec2 pointer_{};
    bool backQueued_ = false;
    bool backThisFrame_ = false;
    std::vector<KeyInput> keysQueued_, keysThisFrame_;
    bool keyboardUsed_ = false;

    std::map<std::string, std::function<nlohmann::json()>, std::less<>> published_;
    std::map<std::string, std::function<void()>, std::less<>> pollers_;
    bool quit_ = false;
    bool inBackground_ = false;
};

// --- Shortcuts to the current engine ---------------------------------------------------
[[nodiscard]] inline Engine& app() { return *Engine::current(); }
[[nodiscard]] inline const Time& time() { return app().time(); }
[[nodiscard]] inline float deltaTime() { return app().time().deltaTime; }
[[nodiscard]] inline Object* find(std::string_view name) { return app().find(name); }
// Loads a scene on a later frame, for a routine to wait for. The name is a view so that
// the co_await expression holds no temporary that owns memory.
[[nodiscard]] inline SceneLoading loadSceneAsync(std::string_view name) {
    return {app().loadSceneAsync(std::string(name))};
}

// Keeps the first live instance in slot and destroys any later one at once; returns false
// for the copy that destroyed itself. With persist, the survivor outlives scene loads.
// A later copy whose fields were set (a scene that wired its objects into it) says so in
// the log: those values are lost with it, and belong in a view of that scene instead.
template <class T>
bool claimInstance(T* self, Ref<T>& slot, bool persist) {
    static_assert(std::equality_comparable<T> && std::default_initializable<T>,
                  "a single-instance component compares its fields (bool operator==(const T&) const = default)");
    if (slot && slot.get() != self) {
        if (!(*self == T{}))
            logWarn("\"{}\": a second copy was given fields and destroys itself; they are lost",
                    self->object().path());
        self->object().destroy();
        return false;
    }
    slot = self;
    if (persist) {
        Object* root = &self->object();
        while (root->parent()) root = root->parent();
        root->dontDestroyOnLoad();
    }
    return true;
}

// A long-lived manager keeps what belongs to the app; the objects of one scene that it
// works with live in a view: a component built with that scene. The view hands itself to
// the manager's live instance when it wakes, and the manager looks for a view when it wins
// its claim, whichever of the two wakes first; so a scene built again binds its new
// objects, and the manager's view reads as none once its scene is gone. The manager
// provides bindView(Derived*).
template <class Derived, class Manager, Ref<Manager>& Live>
class SceneView : public Behaviour<Derived> {
public:
    void awake() override {
        if (Manager* m = Live.get()) m->bindView(static_cast<Derived*>(this));
    }
};

// For a manager that has just won its claim: binds the view its scene already holds.
template <class View, class Manager>
void bindSceneView(Manager* manager) {
    if (View* v = app().findComponent<View>()) manager->bindView(v);
}

} // namespace engine
