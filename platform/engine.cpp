// The frame loop, the scene manager, the routine scheduler and pointer delivery.
//
// Sections: [engine] current instance and frame; [life] lifecycle of components;
// [scenes]; [routines]; [pointer]; [drawing order]; [published values].
#include "platform/engine.h"

#include "platform/log.h"
#include "platform/tween.h"

#include <algorithm>

namespace engine {

// --- [engine] -------------------------------------------------------------------------

namespace {
// The engine constructed last; a destructor clears it only while it still points to that engine.
Engine* g_current = nullptr;
}

// One started routine. root is the outermost coroutine; the nested one to resume is found by
// following child. While running is set the coroutine is on the call stack, so a stop only marks
// it dead and resumeRecord frees it afterwards.
struct Engine::RoutineRecord {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::string name;
    Routine::Handle root;
    bool running = false;
    bool dead = false;
};

Engine::Engine() { g_current = this; }

Engine::~Engine() {
    // The records hold bare handles, so the coroutine frames are freed by hand. This comes before
    // the objects go, because destroying a frame runs the destructors of its locals.
    for (auto& r : routines_)
        if (r->root) r->root.destroy();
    routines_.clear();
    destroyQueue_.clear();
    roots_.clear();
    if (g_current == this) g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

void Engine::frame(float delta, double realDelta) {
    // In the background the clocks stand still and queued input stays queued; the first frame
    // after the return delivers it.
    if (inBackground_) return;
    // Input queued between frames is visible for exactly one frame, whatever moment it arrived at.
    backThisFrame_ = backQueued_;
    backQueued_ = false;
    keysThisFrame_.clear();
    keysThisFrame_.swap(keysQueued_);
    time_.unscaledDeltaTime = delta;
    // With a timeScale of 0.5 and a delta of 0.02, time advances by 0.01 and unscaledTime by 0.02.
    time_.deltaTime = delta * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += delta;
    time_.realtimeSinceStartup += realDelta;

    for (auto& [name, poll] : pollers_) poll();
    deliverPointer();
    // Rebuilding here takes in what pollers and pointer handlers switched on, and leaves list_
    // unchanged while the loops below walk it. A component that first goes live during update()
    // gets its start() in the next frame.
    if (listDirty_) rebuildList();
    runStarts();
    for (Component* c : list_)
        if (c->live_ && c->started_) c->update();
    stepRoutines();
    if (tweens_) tweens_->update(time_.deltaTime, time_.unscaledDeltaTime);
    for (Component* c : list_)
        if (c->live_ && c->started_) c->lateUpdate();
    finishSceneLoads();
    // Destroyed objects are let go only now, so the raw pointers in list_ hold through the loops
    // above; the dirty mark forces a rebuild before the next walk.
    processDestroys();
    ++time_.frameCount;
}

Affine Engine::rootToScreen(const Object& root) const {
    float high = 900, wide = 1600;
    if (auto* s = root.getComponent<Space>()) {
        high = s->unitsHigh;
        wide = s->unitsWide;
    }
    const Rect v = viewport();
    // The smaller ratio fits the whole space into the viewport: 1600 x 900 units in 1024 x 768
    // pixels give min(0.64, 0.853) = 0.64. The origin lands on the viewport's centre, and the
    // negative y scale turns y up into y down.
    const float sc = std::min(v.w / wide, v.h / high);
    const Vec2 c = v.center();
    return {sc, 0, 0, -sc, c.x, c.y};
}

Rect Engine::viewport() const {
    const auto w = static_cast<float>(screenW_), h = static_cast<float>(screenH_);
    const Camera* cam = camera_.get();
    if (!cam) return {0, 0, w, h};
    // The camera's rectangle is in fractions of the screen: {0.125, 0, 0.75, 1} on 1600 x 900
    // gives {200, 0, 1200, 900}.
    return {cam->rect.x * w, cam->rect.y * h, cam->rect.w * w, cam->rect.h * h};
}

bool Engine::insideViewport(Vec2 p) const {
    const Rect v = viewport();
    return p.x >= v.x && p.x <= v.x + v.w && p.y >= v.y && p.y <= v.y + v.h;
}

void Camera::onEnable() { app().setCamera(this); }

void Camera::onDisable() {
    // Another camera may have taken over since this one was enabled; that one must stay.
    if (app().camera() == this) app().setCamera(nullptr);
}

// --- [life] ---------------------------------------------------------------------------

void Engine::adopt(ObjectPtr root) {
    roots_.push_back(std::move(root));
    listDirty_ = true;
}

void Engine::release(Object* root) {
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [&](const ObjectPtr& p) { return p.get() == root; }),
                 roots_.end());
    listDirty_ = true;
}

// Brings the components of o and its descendants in line with the current active state, calling
// awake, onEnable and onDisable where it changed. Inside a batch the object is only noted, and
// endBatch() does the work.
void Engine::refreshLive(Object& o) {
    if (batch_ > 0) {
        pendingLive_.push_back(&o);
        return;
    }
    const bool active = !o.destroyed_ && o.activeInHierarchy();
    // Walked by index because awake() or onEnable() may add components, which can move the
    // vector's storage; the added ones are then reached too.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // awake() comes once, at the first activation of the object, even for a component that is
        // itself disabled.
        if (active && !c->awakened_) {
            c->awakened_ = true;
            c->awake();
        }
        // The state is read again because awake() or an earlier component's callback may have
        // deactivated or destroyed the object meanwhile.
        const bool want = active && c->enabled_ && !o.destroyed_ && o.activeInHierarchy();
        if (want && !c->live_) {
            // Set before the callback: startRoutine() refuses a component that is not live, and a
            // nested refresh from onEnable() must not enable it twice.
            c->live_ = true;
            listDirty_ = true;
            c->onEnable();
        } else if (!want && c->live_) {
            // Cleared first, so onDisable() cannot start a routine that would outlast the stop
            // below.
            c->live_ = false;
            stopRoutines(c);
            c->onDisable();
        }
    }
    // Children may be added or removed by the calls above; walk a snapshot.
    std::vector<ObjectPtr> kids = o.children_;
    for (auto& k : kids) refreshLive(*k);
}

void Engine::endBatch() {
    // Batches nest; only the outermost end brings the noted objects up to date.
    if (--batch_ > 0) return;
    std::vector<Object*> pending;
    pending.swap(pendingLive_);
    // Keep the first occurrence: parents come before their children.
    std::vector<Object*> seen;
    for (Object* o : pending) {
        if (std::find(seen.begin(), seen.end(), o) != seen.end()) continue;
        seen.push_back(o);
    }
    for (Object* o : seen) refreshLive(*o);
}

void Engine::rebuildList() {
    list_.clear();
    // Parents come before children and siblings keep their order, which makes this the order of
    // start(), update() and lateUpdate().
    std::function<void(Object&)> walk = [&](Object& o) {
        if (!o.active_ || o.destroyed_) return;
        for (auto& c : o.components_)
            if (c->live_) list_.push_back(c.get());
        for (auto& k : o.children_) walk(*k);
    };
    for (auto& r : roots_) walk(*r);
    listDirty_ = false;
}

void Engine::runStarts() {
    for (size_t i = 0; i < list_.size(); ++i) {
        Component* c = list_[i];
        // A component switched off by an earlier start() is passed over unmarked, so it still gets
        // its own start() once it is live again.
        if (c->live_ && !c->started_) {
            c->started_ = true;
            c->start();
        }
    }
}

// The queue shares ownership, so the object outlives any other release until processDestroys().
void Engine::scheduleDestroy(Object* o) { destroyQueue_.push_back(o->shared_from_this()); }

void Engine::processDestroys() {
    // onDestroy() may destroy further objects; they land in the fresh queue and are handled in
    // another round of the same call.
    while (!destroyQueue_.empty()) {
        std::vector<ObjectPtr> batch;
        batch.swap(destroyQueue_);
        for (auto& o : batch) {
            std::function<void(Object&)> notify = [&](Object& x) {
                for (auto& c : x.components_)
                    if (c->awakened_) c->onDestroy();
                for (auto& k : x.children_) notify(*k);
            };
            notify(*o);
            if (o->parent_) {
                auto& sib = o->parent_->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
                o->parent_ = nullptr;
            } else {
                release(o.get());
            }
        }
        listDirty_ = true;
    }
}

// --- [scenes] -------------------------------------------------------------------------

void Engine::registerScene(std::string name, SceneBuilder build) { scenes_[std::move(name)] = std::move(build); }

void Engine::loadScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        logError("scene \"{}\" is not registered", name);
        return;
    }
    // A copy is walked so that changes to roots_ during destroy() cannot upset the loop.
    // Persistent roots carry over into the new scene.
    std::vector<ObjectPtr> old = roots_;
    for (auto& r : old)
        if (!r->persistent_) r->destroy();
    sceneName_ = name;
    time_.sceneLoadTime = time_.time;
    // The batch holds back awake() and onEnable() until the builder has finished, so they find the
    // whole scene in place.
    beginBatch();
    it->second();
    endBatch();
}

// Only notes the request; the load runs in finishSceneLoads() near the end of a frame, after
// updates and routines, and then sets done.
std::shared_ptr<SceneLoad> Engine::loadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoad>();
    op->name = name;
    loads_.push_back(op);
    return op;
}

void SceneLoading::await_suspend(Routine::Handle h) {
    // The predicate shares ownership of the load, so done stays readable even if the caller keeps
    // no pointer to it.
    suspendOn(h, Wait::Kind::Until, 0, [l = std::move(load)] { return l->done; });
}

void Engine::finishSceneLoads() {
    if (loads_.empty()) return;
    std::vector<std::shared_ptr<SceneLoad>> ops;
    // Requests made while these scenes are built go into the emptied list and wait for the next
    // frame.
    ops.swap(loads_);
    for (auto& op : ops) {
        loadScene(op->name);
        op->done = true;
    }
}

Object* Engine::find(std::string_view name) const {
    for (auto& r : roots_) {
        // Destroyed roots stay in roots_ until processDestroys(); skipping them keeps a replaced
        // scene's objects from hiding new ones of the same name. Inactive roots are still
        // searched.
        if (r->destroyed_) continue;
        if (r->name_ == name) return r.get();
        if (auto* d = r->findDescendant(name)) return d;
    }
    return nullptr;
}

Object* Engine::findPath(std::string_view path) const {
    // "A/B/C" looks for a root "A" and asks it for "B/C". Roots may share a name, so a miss under
    // one goes on to the next.
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->destroyed_ || r->name_ != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

Object* Engine::findWithTag(std::string_view tag) const {
    std::function<Object*(Object&)> walk = [&](Object& o) -> Object* {
        if (o.destroyed_) return nullptr;
        if (o.tag_ == tag) return &o;
        for (auto& k : o.children_)
            if (auto* f = walk(*k)) return f;
        return nullptr;
    };
    for (auto& r : roots_)
        if (auto* f = walk(*r)) return f;
    return nullptr;
}

// --- [routines] -----------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing inside the handler is how the exception's type is found. It goes no further
        // than the log, so the frame loop carries on.
        throw;
    } catch (const std::exception& e) {
        logError("a routine ended with an error: {}", e.what());
    } catch (...) {
        logError("a routine ended with an unknown error");
    }
}

bool RoutineHandle::running() const {
    auto* e = Engine::current();
    return id_ && e && e->routineRunning(id_);
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
    const std::uint64_t id = id_;
    // The id is captured rather than this handle, which may be gone by the time the predicate
    // runs. A stopped routine ends the wait just as a finished one does.
    suspendOn(h, Wait::Kind::Until, 0, [id] { return !RoutineHandle(id).running(); });
}

void suspendOn(Routine::Handle h, Wait::Kind kind, double seconds, std::function<bool()> pred) {
    app().setWait(h, kind, seconds, std::move(pred));
}

void Engine::setWait(Routine::Handle h, Wait::Kind kind, double seconds, std::function<bool()> pred) {
    Wait& w = h.promise().wait;
    w.kind = kind;
    // waitReady() demands a later frame than this one for timed waits, so even a wait of 0 seconds
    // pauses until the next frame.
    w.frame = time_.frameCount;
    w.pred = std::move(pred);
    if (kind == Wait::Kind::Scaled) w.until = time_.time + seconds;
    else if (kind == Wait::Kind::Real) w.until = time_.realtimeSinceStartup + seconds;
}

// Runs the routine up to its first suspension before returning; one that never suspends is already
// over when the caller gets the handle. An inactive owner yields an empty handle.
RoutineHandle Engine::startRoutine(Component* owner, std::string name, Routine r) {
    if (!r.valid()) return {};
    if (!owner->live_) {
        logWarn("routine \"{}\" not started: its component is inactive", name);
        return {};
    }
    auto rec = std::make_unique<RoutineRecord>();
    rec->id = nextRoutineId_++;
    rec->owner = owner;
    rec->name = std::move(name);
    rec->root = r.release();
    // The record lives on the heap, so this pointer holds even if the routine starts others and
    // routines_ grows.
    RoutineRecord* raw = rec.get();
    routines_.push_back(std::move(rec));
    resumeRecord(*raw);
    return RoutineHandle(raw->id);
}

void Engine::resumeRecord(RoutineRecord& r) {
    // A routine awaiting a nested one is itself suspended, so the innermost coroutine is the one
    // to resume.
    Routine::Handle h = r.root;
    while (h.promise().child) h = h.promise().child;
    // Cleared before resuming, so an old condition cannot carry over to the next suspension.
    h.promise().wait = {};
    // A routine may start another while it runs, which nests this call; the outer one is restored
    // afterwards.
    RoutineRecord* prev = running_;
    running_ = &r;
    r.running = true;
    h.resume();
    r.running = false;
    running_ = prev;
    // A stop during the run only set dead. The coroutine is suspended again here, and only a
    // suspended one may be destroyed.
    if (r.dead || r.root.done()) endRecord(r);
}

void Engine::endRecord(RoutineRecord& r) {
    r.dead = true;
    if (r.root) {
        // The handle is taken out first, so code run by the frame's destructors finds nothing left
        // to destroy.
        Routine::Handle h = std::exchange(r.root, {});
        h.destroy();
    }
}

bool Engine::waitReady(const Wait& w) const {
    switch (w.kind) {
    case Wait::Kind::None: return true;
    case Wait::Kind::Frame: return time_.frameCount > w.frame;
    case Wait::Kind::Scaled: return time_.frameCount > w.frame && time_.time >= w.until;
    case Wait::Kind::Real: return time_.frameCount > w.frame && time_.realtimeSinceStartup >= w.until;
    // Unlike the timed waits this has no frame condition, so it can be met in the very frame it
    // began.
    case Wait::Kind::Until: return w.pred && w.pred();
    }
    return true;
}

void Engine::stepRoutines() {
    // Routines started during this pass have already run their first part and are not stepped
    // again in it. Erasing waits until after the loop, which keeps the indices steady.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineRecord* r = routines_[i].get();
        if (r->dead || !r->root) continue;
        Routine::Handle h = r->root;
        while (h.promise().child) h = h.promise().child;
        if (waitReady(h.promise().wait)) resumeRecord(*r);
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const std::unique_ptr<RoutineRecord>& r) { return r->dead && !r->running; }),
                    routines_.end());
}

void Engine::stopRoutine(Component* owner, std::string_view name) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineRecord* r = routines_[i].get();
        if (r->dead || r->owner != owner || r->name != name) continue;
        if (r->running) r->dead = true;  // ends when it next suspends
        else endRecord(*r);
    }
}

void Engine::stopRoutines(Component* owner) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineRecord* r = routines_[i].get();
        if (r->dead || r->owner != owner) continue;
        // A routine can switch off its own component and so arrive here while it is running.
        if (r->running) r->dead = true;
        else endRecord(*r);
    }
}

bool Engine::routineRunning(const Component* owner, std::string_view name) const {
    for (auto& r : routines_)
        if (!r->dead && r->owner == owner && r->name == name) return true;
    return false;
}

bool Engine::routineRunning(std::uint64_t id) const {
    for (auto& r : routines_)
        if (r->id == id) return !r->dead;
    return false;
}

// --- [pointer] ------------------------------------------------------------------------

void Engine::pointerDown(Vec2 p) { pointerQueue_.push_back({PointerPhase::Down, p}); }
// Queued as a drag whether or not anything is pressed; deliverPointer() passes it on only while a
// press has a drag handler.
void Engine::pointerMove(Vec2 p) { pointerQueue_.push_back({PointerPhase::Drag, p}); }
void Engine::pointerUp(Vec2 p) { pointerQueue_.push_back({PointerPhase::Up, p}); }

static bool clippedOut(const Object& o, Vec2 screen) {
    // Starts at the parent: a clipping component cuts its object's descendants, not the object
    // itself.
    for (const Object* a = o.parent(); a; a = a->parent())
        for (auto& c : a->components())
            if (c->isActiveAndEnabled() && c->clipsChildren() && !a->containsScreenPoint(screen)) return true;
    return false;
}

static bool takesPointer(const Object& o) {
    for (auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->blocksPointer() || dynamic_cast<PointerHandler*>(c.get())) return true;
    }
    return false;
}

Object* Engine::hitTest(Vec2 screen) const {
    // The bars around the picture are not part of any screen.
    if (!insideViewport(screen)) return nullptr;
    std::vector<Object*> order;
    drawOrder(order);
    // The last drawn object lies on top, so the order is walked backwards and the first match
    // wins.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Object* o = *it;
        if (o->hasRect() && takesPointer(*o) && o->containsScreenPoint(screen) && !clippedOut(*o, screen)) return o;
    }
    return nullptr;
}

static PointerHandler* handlerFor(Object* o, Object*& owner, bool needDrag) {
    // Climbing to the ancestors lets a press on a button's label reach the button. owner is
    // written only when a handler is found.
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (c->isActiveAndEnabled())
                if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (!needDrag || h->handlesDrag())) {
                    owner = o;
                    return h;
                }
    return nullptr;
}

void Engine::deliverPointer() {
    // A press that moved this far (pixels) is a drag of the view, not a click.
    constexpr float kClickSlop = 12;
    std::vector<QueuedPointer> q;
    // Events queued by the handlers below wait for the next frame.
    q.swap(pointerQueue_);
    for (auto& e : q) {
        const Vec2 delta = e.p - pointer_;
        pointer_ = e.p;
        switch (e.phase) {
        case PointerPhase::Down: {
            Object* hit = hitTest(e.p);
            Object* owner = nullptr;
            pressedHandler_ = handlerFor(hit, owner, false);
            pressed_ = pressedHandler_ ? owner : nullptr;
            Object* dragOwner = nullptr;
            // Click and drag are resolved separately, so a button inside a scrolling view gets the
            // press while the view gets the drag. A handler that takes both is told only once.
            dragHandler_ = handlerFor(hit, dragOwner, true);
            dragOwner_ = dragHandler_ ? dragOwner : nullptr;
            pressStart_ = e.p;
            clickCancelled_ = false;
            if (pressedHandler_) pressedHandler_->onPointerDown({e.p, owner, {}});
            if (dragHandler_ && dragHandler_ != pressedHandler_) dragHandler_->onPointerDown({e.p, dragOwner, {}});
            break;
        }
        case PointerPhase::Drag: {
            const Vec2 moved = e.p - pressStart_;
            // Compared as squares: a move of (9, 9) gives 162 > 144 and cancels the click, (8, 8)
            // gives 128 and does not. Moving back does not restore it, and a handler that takes
            // both press and drag keeps its click.
            if (dragHandler_ != pressedHandler_ && moved.x * moved.x + moved.y * moved.y > kClickSlop * kClickSlop)
                clickCancelled_ = true;
            if (dragOwner_ && dragHandler_) dragHandler_->onDrag({e.p, dragOwner_.get(), delta});
            break;
        }
        case PointerPhase::Up: {
            if (pressed_ && pressedHandler_) {
                Object* owner = pressed_.get();
                pressedHandler_->onPointerUp({e.p, owner, {}});
                Object* hit = hitTest(e.p);
                Object* upOwner = nullptr;
                // The release must resolve to the handler that was pressed, though it may hit a
                // different child. pressed_ is tested again because onPointerUp() ran in between.
                if (!clickCancelled_ && pressed_ && handlerFor(hit, upOwner, false) == pressedHandler_)
                    pressedHandler_->onPointerClick({e.p, owner, {}});
            }
            if (dragOwner_ && dragHandler_ && dragHandler_ != pressedHandler_)
                dragHandler_->onPointerUp({e.p, dragOwner_.get(), {}});
            pressed_ = nullptr;
            pressedHandler_ = nullptr;
            dragOwner_ = nullptr;
            dragHandler_ = nullptr;
            break;
        }
        }
    }
}

// --- [drawing order] ------------------------------------------------------------------

namespace {
// What is sorted as one unit: a single object, or a nested space with all its contents.
struct DrawItem {
    int layer;
    std::vector<Object*> objs;
};

int layerOf(const Object& o) {
    // The first component with a layer other than 0 decides; without one the object is on layer 0.
    for (auto& c : o.components())
        if (int l = c->drawLayer()) return l;
    return 0;
}

void collectGroup(Object* root, std::vector<Object*>& out);

void visit(Object* o, Object* groupRoot, std::vector<DrawItem>& items) {
    if (!o->activeSelf() || o->isDestroyed()) return;
    // A nested space is ordered within itself and placed as one block, so its objects never mix
    // with those around it. The groupRoot test stops collectGroup() from calling itself endlessly
    // on the same object.
    if (o != groupRoot && o->getComponent<Space>()) {
        DrawItem block{layerOf(*o), {}};
        collectGroup(o, block.objs);
        items.push_back(std::move(block));
        return;
    }
    items.push_back({layerOf(*o), {o}});
    for (auto& k : o->children()) visit(k.get(), groupRoot, items);
}

void collectGroup(Object* root, std::vector<Object*>& out) {
    std::vector<DrawItem> items;
    visit(root, root, items);
    // Stability keeps tree order within a layer: A, B, C, D on layers 0, 2, 0, 1 come out as A, C,
    // D, B.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.layer < b.layer; });
    for (auto& it : items) out.insert(out.end(), it.objs.begin(), it.objs.end());
}
} // namespace

void Engine::drawOrder(std::vector<Object*>& out) const {
    out.clear();
    for (auto& r : roots_)
        if (r->activeSelf() && !r->isDestroyed()) collectGroup(r.get(), out);
}

void Engine::applicationPause(bool paused) {
    inBackground_ = paused;
    if (listDirty_) rebuildList();
    // This runs outside frame(), so it brings the list up to date itself and walks a copy. live_
    // is still checked, as one callback may disable a later component.
    const std::vector<Component*> list = list_;
    for (Component* c : list)
        if (c->live_) c->onApplicationPause(paused);
}

// --- [published values] ---------------------------------------------------------------

void Engine::publish(std::string name, std::function<nlohmann::json()> read) { published_[std::move(name)] = std::move(read); }

std::optional<nlohmann::json> Engine::published(const std::string& name) const {
    auto it = published_.find(name);
    if (it == published_.end()) return std::nullopt;
    // The reader runs at each request, so the value is current; nullopt marks an unknown name, as
    // distinct from a published null.
    return it->second();
}

} // namespace engine
