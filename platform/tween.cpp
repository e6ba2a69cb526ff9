// Tweens: the node that every handle points at, the timeline of one node (delay, loops,
// sequence passes), the tween engine and the factories.
//
// Every node keeps its own local time (delay included). A top-level node is moved on by
// the tween engine; a nested node is moved to "sequence time minus its place" by its
// sequence, which walks from one event (a start, an end, a callback) to the next so that
// everything crossed in one frame fires in time order.
//
// Sections: [eases]; [node]; [timeline]; [sequence]; [handle]; [engine]; [factories].
#include "platform/tween.h"

#include "platform/engine.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// --- [eases] --------------------------------------------------------------------------

float applyEase(Ease e, float t) {
    // The ends are exact so that a tween at rest sits exactly on its start or end value.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float s = 1.70158f;
    constexpr float pi = 3.14159265358979f;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: {
        const float u = t - 1;
        return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InCirc: return 1 - std::sqrt(std::max(0.f, 1 - t * t));
    case Ease::OutCirc: return std::sqrt(std::max(0.f, 1 - (t - 1) * (t - 1)));
    case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    }
    return t;
}

// --- [node] ---------------------------------------------------------------------------

namespace {
constexpr double kForever = std::numeric_limits<double>::infinity();
}

struct TweenNode {
    enum class Kind { Value, Shake, Sequence, Callback };
    Kind kind = Kind::Value;

    // What it acts on; a node with a target dies silently with the target's object.
    TweenTarget target;

    // Settings.
    double duration = 0;  // one loop; for a sequence its span
    double delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool relative = false;
    bool ignoreTimeScale = false;
    std::function<void()> complete;  // for a callback node, the callback itself

    // State.
    double pos = 0;        // local time (delay included) last moved to
    bool rendered = false; // moved at least once since creation or the last rewind
    bool started = false;  // start values captured
    bool paused = false;
    bool dead = false;     // killed or completed
    TweenEngine* engine = nullptr;
    TweenNode* parent = nullptr;
    double at = 0;         // place in the parent sequence

    // Value tweens: up to four floats read and written through the target.
    int dims = 0;
    float from[4]{}, to[4]{}, given[4]{};
    std::function<void(float*)> read;
    std::function<void(const float*)> write;

    // Shakes: offsets from the start (the last one is zero) and each one's end as a
    // fraction of the loop.
    float strength = 0, randomness = 0;
    bool snapping = false, fadeOut = true;
    std::vector<Vec3> points;
    std::vector<float> ends;

    // Sequences.
    std::vector<std::shared_ptr<TweenNode>> children;  // sorted by start time
    double lastAt = 0;     // where join places the next child
    bool layoutDirty = false;
    int pass = 0;          // loop of the sequence being played
    bool passFresh = true; // nothing of this pass has been played yet
};

namespace {

// Callbacks fired while a sequence jumps to a state silently are suppressed.
int g_silent = 0;

double full(const TweenNode& n) {
    if (n.duration <= 0) return 0;
    return n.loops < 0 ? kForever : n.duration * n.loops;
}
double total(const TweenNode& n) { return n.delay + full(n); }

void fire(std::function<void()>& slot) {
    if (!slot || g_silent > 0) return;
    // Moved out so that the callback may replace it (or kill its own tween) safely.
    std::function<void()> f = std::move(slot);
    f();
    if (!slot) slot = std::move(f);
}

void markDead(TweenNode& n) {
    n.dead = true;
    for (auto& c : n.children) markDead(*c);
}

void markLayoutDirty(TweenNode& n) {
    for (TweenNode* p = n.parent; p; p = p->parent) p->layoutDirty = true;
}

bool ownerGone(const TweenNode& n) { return n.target && !n.target.object(); }

// --- [timeline] -----------------------------------------------------------------------

void advance(TweenNode& n, double t);

void begin(TweenNode& n) {
    if (n.kind == TweenNode::Kind::Value && n.dims > 0) {
        n.read(n.from);
        for (int i = 0; i < n.dims; ++i) n.to[i] = n.relative ? n.from[i] + n.given[i] : n.given[i];
    } else if (n.kind == TweenNode::Kind::Shake) {
        n.read(n.from);
        // Each point turns roughly back from the previous one, within the randomness.
        const auto count = static_cast<int>(n.points.size());
        const float decay = n.strength / static_cast<float>(count);
        float magnitude = n.strength;
        float angle = random().range(0, 360);
        for (int i = 0; i < count - 1; ++i) {
            if (i > 0) angle = angle - 180 + random().range(-n.randomness, n.randomness);
            const float r = angle * 3.14159265358979f / 180.f;
            n.points[i] = {std::cos(r) * magnitude, std::sin(r) * magnitude, 0};
            if (n.fadeOut) magnitude -= decay;
        }
        n.points[count - 1] = {};
    } else if (n.kind == TweenNode::Kind::Sequence) {
        n.pass = 0;
        n.passFresh = true;
    }
}

void writeMix(TweenNode& n, float f) {
    float v[4];
    for (int i = 0; i < n.dims; ++i) v[i] = n.from[i] + (n.to[i] - n.from[i]) * f;
    n.write(v);
}

void renderValue(TweenNode& n, double p) {
    if (n.dims == 0) return;
    if (p >= full(n)) {
        const int loops = std::max(1, n.loops);
        switch (n.loopType) {
        case LoopType::Restart: n.write(n.to); break;
        case LoopType::Yoyo: n.write(loops % 2 ? n.to : n.from); break;
        case LoopType::Incremental: writeMix(n, static_cast<float>(loops)); break;
        }
        return;
    }
    const auto k = static_cast<int>(p / n.duration);
    const float e = applyEase(n.ease, static_cast<float>((p - k * n.duration) / n.duration));
    switch (n.loopType) {
    case LoopType::Restart: writeMix(n, e); break;
    // The way back is eased like the way out, not the way out played backwards.
    case LoopType::Yoyo: writeMix(n, k % 2 ? 1 - e : e); break;
    case LoopType::Incremental: writeMix(n, static_cast<float>(k) + e); break;
    }
}

void renderShake(TweenNode& n, double p) {
    const Vec3 origin{n.from[0], n.from[1], n.from[2]};
    if (p >= full(n)) {
        n.write(n.from);
        return;
    }
    // Loops of a shake replay it.
    const auto k = static_cast<int>(p / n.duration);
    const auto u = static_cast<float>((p - k * n.duration) / n.duration);
    const auto it = std::upper_bound(n.ends.begin(), n.ends.end(), u);
    const auto i = std::min<std::ptrdiff_t>(it - n.ends.begin(), static_cast<std::ptrdiff_t>(n.ends.size()) - 1);
    const float segStart = i > 0 ? n.ends[i - 1] : 0.f;
    const float segLen = n.ends[i] - segStart;
    const float f = applyEase(n.ease, segLen > 0 ? (u - segStart) / segLen : 1.f);
    const Vec3 prev = i > 0 ? n.points[i - 1] : Vec3{};
    Vec3 q = origin + lerp(prev, n.points[i], f);
    if (n.snapping) {
        q.x = std::round(q.x);
        q.y = std::round(q.y);
    }
    const float v[3] = {q.x, q.y, q.z};
    n.write(v);
}

// --- [sequence] -----------------------------------------------------------------------

void layout(TweenNode& s) {
    for (auto& c : s.children) {
        if (c->kind == TweenNode::Kind::Sequence && c->layoutDirty) layout(*c);
        s.duration = std::max(s.duration, c->at + total(*c));
    }
    std::stable_sort(s.children.begin(), s.children.end(),
                     [](const auto& a, const auto& b) { return a->at + a->delay < b->at + b->delay; });
    s.layoutDirty = false;
}

bool backwardPass(const TweenNode& s, int k) { return s.loopType == LoopType::Yoyo && k % 2 == 1; }

// A time on a pass boundary belongs to the pass that ends there.
int passIndex(const TweenNode& s, double p) {
    if (p <= 0 || s.duration <= 0) return 0;
    int k = static_cast<int>(std::ceil(p / s.duration)) - 1;
    if (s.loops > 0) k = std::min(k, s.loops - 1);
    return std::max(k, 0);
}

// The nearest event strictly past a (or at a, with incl) and not past b, in the
// direction from a to b.
struct EventQuery {
    double a, b;
    bool fwd, incl;
    double best = 0;
    bool found = false;

    void consider(double x) {
        const bool in = fwd ? ((x > a || (incl && x == a)) && x <= b) : ((x < a || (incl && x == a)) && x >= b);
        if (in && (!found || (fwd ? x < best : x > best))) {
            best = x;
            found = true;
        }
    }
};

// Collects c's events (its start, its end and, inside a sequence, every nested event),
// mapped into the query's time by x -> offset + sign * x.
void findEvents(const TweenNode& c, double offset, double sign, EventQuery& q) {
    if (c.dead || c.paused) return;
    if (c.kind == TweenNode::Kind::Callback) {
        q.consider(offset);
        return;
    }
    q.consider(offset + sign * c.delay);
    const double tot = total(c);
    if (std::isfinite(tot)) q.consider(offset + sign * tot);
    if (c.kind != TweenNode::Kind::Sequence || c.duration <= 0) return;
    const double la = (q.a - offset) * sign - c.delay, lb = (q.b - offset) * sign - c.delay;
    const double lo = std::max(0.0, std::min(la, lb)), hi = std::min(full(c), std::max(la, lb));
    if (lo > hi) return;
    const int k0 = std::max(0, static_cast<int>(std::floor(lo / c.duration)) - 1);
    const int k1 = passIndex(c, hi);
    for (int k = k0; k <= k1; ++k) {
        const bool back = backwardPass(c, k);
        const double off = offset + sign * (c.delay + k * c.duration + (back ? c.duration : 0));
        const double sg = back ? -sign : sign;
        for (const auto& ch : c.children) findEvents(*ch, off + sg * ch->at, sg, q);
    }
}

// Moves every child to sequence time b (from a) and fires what was crossed, in order.
void stepChildren(TweenNode& s, double a, double b, bool incl) {
    const bool fwd = b >= a;
    for (size_t i = 0; i < s.children.size(); ++i) {
        TweenNode& c = *s.children[i];
        if (c.dead || c.paused) continue;
        if (ownerGone(c)) {
            markDead(c);
            continue;
        }
        if (c.kind == TweenNode::Kind::Callback) {
            const bool crossed = fwd ? ((c.at > a || (incl && c.at == a)) && c.at <= b)
                                     : ((c.at < a || (incl && c.at == a)) && c.at >= b);
            if (crossed) fire(c.complete);
        } else {
            const double end = total(c);
            const bool wasDone = c.rendered && c.pos >= end;
            advance(c, b - c.at);
            if (!wasDone && !c.dead && c.pos >= end) fire(c.complete);
        }
        if (s.dead) return;
    }
}

// On a yoyo's way back callbacks fire again as they are passed; nested completions fire
// only on the way out.
void moveChildren(TweenNode& s, double ta, double tb) {
    // The turning point of a yoyo was played by the pass before.
    bool incl = s.passFresh && (s.loopType != LoopType::Yoyo || s.pass == 0);
    s.passFresh = false;
    if (ta == tb && !incl) return;
    double cur = ta;
    for (;;) {
        EventQuery q{cur, tb, tb >= ta, incl};
        for (const auto& c : s.children) findEvents(*c, c->at, 1, q);
        const double e = q.found ? q.best : tb;
        stepChildren(s, cur, e, incl);
        if (s.dead || e == tb) return;
        incl = false;
        cur = e;
    }
}

// Back to the state before anything played, latest child first, without callbacks.
void rewind(TweenNode& n) {
    if (n.paused) return;
    if (n.kind == TweenNode::Kind::Sequence) {
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) rewind(**it);
        n.pass = 0;
        n.passFresh = true;
    } else if (n.started && n.dims > 0) {
        n.write(n.from);
    }
    n.pos = 0;
    n.rendered = false;
}

void beginPass(TweenNode& s, int k) {
    s.pass = k;
    s.passFresh = true;
    // Incremental has no meaning for a whole sequence; it replays like Restart.
    if (s.loopType != LoopType::Yoyo)
        for (auto it = s.children.rbegin(); it != s.children.rend(); ++it) rewind(**it);
}

// Only a nested sequence inside a yoyo goes backwards: entering the previous pass at its
// end puts its children where that pass left them.
void enterPassFromEnd(TweenNode& s, int k) {
    s.pass = k;
    s.passFresh = false;
    if (s.loopType == LoopType::Yoyo) return;
    ++g_silent;
    stepChildren(s, 0, s.duration, true);
    --g_silent;
}

void runSequence(TweenNode& s, double pa, double pb) {
    const double span = s.duration;
    if (span <= 0) {
        moveChildren(s, 0, 0);
        return;
    }
    const auto tau = [&](int k, double p) {
        const double local = std::clamp(p - k * span, 0.0, span);
        return backwardPass(s, k) ? span - local : local;
    };
    const int ka = passIndex(s, pa), kb = passIndex(s, pb);
    if (pb >= pa) {
        for (int k = ka; k <= kb && !s.dead; ++k) {
            if (k != s.pass) beginPass(s, k);
            moveChildren(s, tau(k, k == ka ? pa : k * span), tau(k, k == kb ? pb : (k + 1) * span));
        }
    } else {
        for (int k = ka; k >= kb && !s.dead; --k) {
            if (k != s.pass) enterPassFromEnd(s, k);
            moveChildren(s, tau(k, k == ka ? pa : (k + 1) * span), tau(k, k == kb ? pb : k * span));
        }
    }
}

void advance(TweenNode& n, double t) {
    if (n.kind == TweenNode::Kind::Sequence && n.layoutDirty) layout(n);
    t = std::min(t, total(n));
    if (n.rendered && t == n.pos) return;
    const bool wasStarted = n.started, wasRendered = n.rendered;
    const double prevP = std::clamp(n.pos - n.delay, 0.0, full(n));
    n.pos = t;
    n.rendered = true;
    if (!n.started) {
        if (t < n.delay) return;
        n.started = true;
        begin(n);
    }
    const double p = std::clamp(t - n.delay, 0.0, full(n));
    // Held at its start or end, it leaves the value to whichever tween now moves it.
    if (wasStarted && wasRendered && p == prevP) return;
    switch (n.kind) {
    case TweenNode::Kind::Value: renderValue(n, p); break;
    case TweenNode::Kind::Shake: renderShake(n, p); break;
    case TweenNode::Kind::Sequence: runSequence(n, wasStarted ? prevP : 0.0, p); break;
    case TweenNode::Kind::Callback: break;
    }
}

// Jumps to the end (of the current loop when endless) and runs the completion.
void completeNow(TweenNode& n) {
    if (n.kind == TweenNode::Kind::Sequence && n.layoutDirty) layout(n);
    if (n.loops < 0 && n.duration > 0) {
        // A sequence on a loop boundary has just finished a pass; a value tween has just
        // begun one.
        const double p = std::max(0.0, n.pos - n.delay) / n.duration;
        const double done = n.kind == TweenNode::Kind::Sequence ? std::ceil(p) : std::floor(p) + 1;
        n.loops = std::max(1, static_cast<int>(done));
    }
    advance(n, total(n));
    if (n.dead) return;
    markDead(n);
    fire(n.complete);
}

template <class F>
void forEachNested(TweenNode& n, F&& f) {
    for (auto& c : n.children) {
        if (c->dead) continue;
        f(*c);
        forEachNested(*c, f);
    }
}

bool canNest(const TweenNode& s, const std::shared_ptr<TweenNode>& c) {
    if (!c || c->dead || c->parent || s.dead || c.get() == &s) return false;
    for (const TweenNode* p = s.parent; p; p = p->parent)
        if (p == c.get()) return false;
    return true;
}

void place(TweenNode& s, const std::shared_ptr<TweenNode>& c, double at) {
    if (s.started || !canNest(s, c)) return;
    // An endless tween would make the sequence endless.
    if (c->loops < 0) c->loops = 1;
    c->parent = &s;
    c->at = at;
    const double key = at + c->delay;
    const auto it = std::upper_bound(s.children.begin(), s.children.end(), key,
                                     [](double k, const auto& x) { return k < x->at + x->delay; });
    s.children.insert(it, c);
    if (c->kind != TweenNode::Kind::Callback) s.lastAt = at;
    s.duration = std::max(s.duration, at + total(*c));
    markLayoutDirty(s);
}

std::shared_ptr<TweenNode> makeCallback(std::function<void()> f) {
    auto n = std::make_shared<TweenNode>();
    n->kind = TweenNode::Kind::Callback;
    n->complete = std::move(f);
    return n;
}

} // namespace

// --- [handle] -------------------------------------------------------------------------

TweenHandle& TweenHandle::setEase(Ease e) {
    if (node_) node_->ease = e;
    return *this;
}

TweenHandle& TweenHandle::setDelay(float seconds) {
    if (node_) {
        node_->delay = std::max(0.f, seconds);
        markLayoutDirty(*node_);
    }
    return *this;
}

TweenHandle& TweenHandle::setLoops(int count, LoopType type) {
    if (node_) {
        node_->loops = count < 0 ? (node_->parent ? 1 : -1) : std::max(1, count);
        node_->loopType = type;
        markLayoutDirty(*node_);
    }
    return *this;
}

TweenHandle& TweenHandle::setRelative(bool r) {
    if (node_) node_->relative = r;
    return *this;
}

TweenHandle& TweenHandle::setIgnoreTimeScale(bool i) {
    if (node_) node_->ignoreTimeScale = i;
    return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> f) {
    if (node_) node_->complete = std::move(f);
    return *this;
}

void TweenHandle::pause() {
    if (node_ && !node_->dead) node_->paused = true;
}

void TweenHandle::play() {
    if (node_) node_->paused = false;
}

void TweenHandle::kill(bool complete) {
    if (!node_ || node_->dead) return;
    // Held: the completion may drop the last other reference.
    const std::shared_ptr<TweenNode> keep = node_;
    if (complete) completeNow(*keep);
    markDead(*keep);
}

bool TweenHandle::active() const { return node_ && !node_->dead; }
bool TweenHandle::playing() const { return active() && !node_->paused; }

float TweenHandle::duration() const {
    if (!node_) return 0;
    if (node_->kind == TweenNode::Kind::Sequence && node_->layoutDirty) layout(*node_);
    return static_cast<float>(node_->duration);
}

Sequence& Sequence::append(const TweenHandle& t) {
    if (node_) place(*node_, t.node(), node_->duration);
    return *this;
}

Sequence& Sequence::join(const TweenHandle& t) {
    if (node_) place(*node_, t.node(), node_->lastAt);
    return *this;
}

Sequence& Sequence::insert(float at, const TweenHandle& t) {
    if (node_) place(*node_, t.node(), std::max(0.f, at));
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (node_ && !node_->started) {
        node_->duration += std::max(0.f, seconds);
        markLayoutDirty(*node_);
    }
    return *this;
}

Sequence& Sequence::prependInterval(float seconds) {
    if (!node_ || node_->started || seconds <= 0) return *this;
    for (auto& c : node_->children) c->at += seconds;
    node_->lastAt += seconds;
    node_->duration += seconds;
    markLayoutDirty(*node_);
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> f) {
    if (node_) place(*node_, makeCallback(std::move(f)), node_->duration);
    return *this;
}

Sequence& Sequence::insertCallback(float at, std::function<void()> f) {
    if (node_) place(*node_, makeCallback(std::move(f)), std::max(0.f, at));
    return *this;
}

// --- [engine] -------------------------------------------------------------------------

void TweenEngine::update(float scaledDelta, float unscaledDelta) {
    updating_ = true;
    // Nothing is added to or removed from nodes_ during the loop: new tweens wait in
    // added_ and kills only mark.
    for (size_t i = 0; i < nodes_.size(); ++i) {
        TweenNode& n = *nodes_[i];
        if (n.dead || n.parent || n.paused) continue;
        if (ownerGone(n)) {
            markDead(n);
            continue;
        }
        advance(n, n.pos + (n.ignoreTimeScale ? unscaledDelta : scaledDelta));
        if (!n.dead && n.pos >= total(n)) {
            markDead(n);
            fire(n.complete);
        }
    }
    updating_ = false;
    std::erase_if(nodes_, [](const auto& n) { return n->dead || n->parent; });
    for (auto& n : added_)
        if (!n->dead && !n->parent) nodes_.push_back(std::move(n));
    added_.clear();
}

void TweenEngine::add(std::shared_ptr<TweenNode> n) {
    if (!n || n->dead || n->parent || n->engine) return;
    n->engine = this;
    (updating_ ? added_ : nodes_).push_back(std::move(n));
}

// A sequence has no target of its own. Killing, pausing or counting by target reaches the
// top-level tweens of that target and the target's tweens nested in sequences; a paused
// nested tween keeps its value while its sequence's clock runs on.
void TweenEngine::kill(const TweenTarget& target, bool complete) {
    if (!target) return;
    // Completions may add tweens (to either list); those are left alone.
    const size_t n0 = nodes_.size(), a0 = added_.size();
    for (size_t i = 0; i < n0 + a0; ++i) {
        // A completion may also have cleared the lists.
        if (i < n0 ? i >= nodes_.size() : i - n0 >= added_.size()) continue;
        const std::shared_ptr<TweenNode> n = i < n0 ? nodes_[i] : added_[i - n0];
        if (n->dead || n->parent) continue;
        if (n->target.matches(target)) {
            TweenHandle(n).kill(complete);
            continue;
        }
        std::vector<std::shared_ptr<TweenNode>> hit;
        forEachNested(*n, [&](TweenNode& c) {
            if (c.target.matches(target)) hit.push_back(std::shared_ptr<TweenNode>(n, &c));
        });
        for (auto& c : hit) TweenHandle(c).kill(complete);
    }
    if (!updating_) std::erase_if(nodes_, [](const auto& x) { return x->dead || x->parent; });
}

namespace {
template <class F>
void forTarget(const std::vector<std::shared_ptr<TweenNode>>& list, const TweenTarget& target, F&& f) {
    for (const auto& n : list) {
        if (n->dead || n->parent) continue;
        if (n->target.matches(target)) f(*n);
        forEachNested(*n, [&](TweenNode& c) {
            if (c.target.matches(target)) f(c);
        });
    }
}
} // namespace

void TweenEngine::pause(const TweenTarget& target) {
    if (!target) return;
    const auto f = [](TweenNode& n) { n.paused = true; };
    forTarget(nodes_, target, f);
    forTarget(added_, target, f);
}

void TweenEngine::play(const TweenTarget& target) {
    if (!target) return;
    const auto f = [](TweenNode& n) { n.paused = false; };
    forTarget(nodes_, target, f);
    forTarget(added_, target, f);
}

int TweenEngine::count(const TweenTarget& target) const {
    if (!target) return 0;
    int c = 0;
    const auto f = [&c](TweenNode&) { ++c; };
    forTarget(nodes_, target, f);
    forTarget(added_, target, f);
    return c;
}

int TweenEngine::count() const {
    const auto live = [](const auto& n) { return !n->dead && !n->parent; };
    return static_cast<int>(std::count_if(nodes_.begin(), nodes_.end(), live) +
                            std::count_if(added_.begin(), added_.end(), live));
}

void TweenEngine::clear() {
    for (auto& n : nodes_) markDead(*n);
    for (auto& n : added_) markDead(*n);
    if (!updating_) nodes_.clear();
    added_.clear();
}

// --- [factories] ----------------------------------------------------------------------

namespace {

TweenEngine* currentTweens() {
    Engine* e = Engine::current();
    return e ? e->tweens() : nullptr;
}

TweenHandle registered(std::shared_ptr<TweenNode> n) {
    if (TweenEngine* t = currentTweens()) t->add(n);
    return TweenHandle(std::move(n));
}

// A handle that is already over, for a factory given no object.
TweenHandle none() {
    auto n = std::make_shared<TweenNode>();
    n->dead = true;
    return TweenHandle(std::move(n));
}

// How a tweened value is laid out in a node's floats.
template <class V> struct Floats;
template <> struct Floats<float> {
    static constexpr int n = 1;
    static void put(float v, float* f) { f[0] = v; }
    static float get(const float* f) { return f[0]; }
};
template <> struct Floats<Vec2> {
    static constexpr int n = 2;
    static void put(Vec2 v, float* f) { f[0] = v.x, f[1] = v.y; }
    static Vec2 get(const float* f) { return {f[0], f[1]}; }
};
template <> struct Floats<Vec3> {
    static constexpr int n = 3;
    static void put(Vec3 v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
    static Vec3 get(const float* f) { return {f[0], f[1], f[2]}; }
};
template <> struct Floats<Color> {
    static constexpr int n = 4;
    static void put(Color v, float* f) { f[0] = v.r, f[1] = v.g, f[2] = v.b, f[3] = v.a; }
    static Color get(const float* f) { return {f[0], f[1], f[2], f[3]}; }
};

// Every value tween: a value of type V read through get and written through set.
template <class V, class Get, class Set>
TweenHandle valueTween(TweenTarget target, V to, float d, Get get, Set set) {
    auto n = std::make_shared<TweenNode>();
    n->target = std::move(target);
    n->duration = std::max(0.f, d);
    n->dims = Floats<V>::n;
    Floats<V>::put(to, n->given);
    n->read = [get = std::move(get)](float* v) { Floats<V>::put(get(), v); };
    n->write = [set = std::move(set)](const float* v) { set(Floats<V>::get(v)); };
    return registered(std::move(n));
}

// A property of an object: its getter and its setter. Plain functions rather than
// pointers to members, which the browser build's compiler (clang 14 for WebAssembly)
// calls as null in constant tables.
template <class V> struct Property {
    V (*get)(const Object&);
    void (*set)(Object&, V);
};
constexpr Property<Vec3> kPosition{[](const Object& o) { return o.position(); },
                                   [](Object& o, Vec3 v) { o.setPosition(v); }};
constexpr Property<Vec3> kLocalPosition{[](const Object& o) { return o.localPosition(); },
                                        [](Object& o, Vec3 v) { o.setLocalPosition(v); }};
constexpr Property<Vec2> kAnchoredPosition{[](const Object& o) { return o.anchoredPosition(); },
                                           [](Object& o, Vec2 v) { o.setAnchoredPosition(v); }};
constexpr Property<Vec3> kLocalScale{[](const Object& o) { return o.localScale(); },
                                     [](Object& o, Vec3 v) { o.setLocalScale(v); }};
constexpr Property<Vec3> kLocalRotation{[](const Object& o) { return o.localEulerAngles(); },
                                        [](Object& o, Vec3 v) { o.setLocalEulerAngles(v); }};

template <class V> TweenHandle propertyTween(Object* o, Property<V> p, V to, float d) {
    if (!o) return none();
    return valueTween(o, to, d, [o, p] { return p.get(*o); }, [o, p](V v) { p.set(*o, v); });
}

// One axis of a vector property; the other axes stay as they are.
TweenHandle axisTween(Object* o, Property<Vec3> p, float Vec3::*axis, float to, float d) {
    if (!o) return none();
    return valueTween(
        o, to, d, [o, p, axis] { return p.get(*o).*axis; },
        [o, p, axis](float v) {
            Vec3 x = p.get(*o);
            x.*axis = v;
            p.set(*o, x);
        });
}

} // namespace

Sequence sequence() {
    auto n = std::make_shared<TweenNode>();
    n->kind = TweenNode::Kind::Sequence;
    if (TweenEngine* t = currentTweens()) t->add(n);
    return Sequence(std::move(n));
}

TweenHandle interval(float seconds) {
    auto n = std::make_shared<TweenNode>();
    n->duration = std::max(0.f, seconds);
    return registered(std::move(n));
}

TweenHandle moveTo(Object* o, Vec3 to, float d) { return propertyTween(o, kPosition, to, d); }
TweenHandle moveX(Object* o, float x, float d) { return axisTween(o, kPosition, &Vec3::x, x, d); }
TweenHandle moveY(Object* o, float y, float d) { return axisTween(o, kPosition, &Vec3::y, y, d); }
TweenHandle moveLocalTo(Object* o, Vec3 to, float d) { return propertyTween(o, kLocalPosition, to, d); }
TweenHandle moveLocalX(Object* o, float x, float d) { return axisTween(o, kLocalPosition, &Vec3::x, x, d); }
TweenHandle moveLocalY(Object* o, float y, float d) { return axisTween(o, kLocalPosition, &Vec3::y, y, d); }
TweenHandle anchorPosTo(Object* o, Vec2 to, float d) { return propertyTween(o, kAnchoredPosition, to, d); }
TweenHandle scaleTo(Object* o, Vec3 to, float d) { return propertyTween(o, kLocalScale, to, d); }
TweenHandle scaleTo(Object* o, float to, float d) { return scaleTo(o, Vec3{to, to, to}, d); }
TweenHandle rotateTo(Object* o, Vec3 eulerDegrees, float d) { return propertyTween(o, kLocalRotation, eulerDegrees, d); }

TweenHandle shakePosition(Object* o, float d, float strength, int vibrato, float randomness, bool snapping,
                          bool fadeOut) {
    if (!o) return none();
    auto n = std::make_shared<TweenNode>();
    n->kind = TweenNode::Kind::Shake;
    n->target = o;
    n->duration = std::max(0.f, d);
    n->dims = 3;
    n->strength = std::max(0.f, strength);
    n->randomness = randomness;
    n->snapping = snapping;
    n->fadeOut = fadeOut;
    n->read = [o](float* v) { Floats<Vec3>::put(o->position(), v); };
    n->write = [o](const float* v) { o->setPosition(Floats<Vec3>::get(v)); };
    // Fading out, later moves take longer; the points are drawn when the shake starts.
    const int count = std::max(2, static_cast<int>(static_cast<float>(vibrato) * n->duration));
    n->points.resize(count);
    n->ends.resize(count);
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += fadeOut ? static_cast<float>(i + 1) : 1.f;
        n->ends[i] = sum;
    }
    for (float& e : n->ends) e /= sum;
    n->ends.back() = 1;
    return registered(std::move(n));
}

TweenHandle tweenFloat(TweenTarget target, std::function<float()> get, std::function<void(float)> set, float to,
                       float d) {
    if (!get || !set) return none();
    return valueTween(std::move(target), to, d, std::move(get), std::move(set));
}

TweenHandle tweenColor(TweenTarget target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                       float d) {
    if (!get || !set) return none();
    return valueTween(std::move(target), to, d, std::move(get), std::move(set));
}

void killTweens(const TweenTarget& target, bool complete) {
    if (TweenEngine* t = currentTweens()) t->kill(target, complete);
}

void pauseTweens(const TweenTarget& target) {
    if (TweenEngine* t = currentTweens()) t->pause(target);
}

void playTweens(const TweenTarget& target) {
    if (TweenEngine* t = currentTweens()) t->play(target);
}

} // namespace engine
