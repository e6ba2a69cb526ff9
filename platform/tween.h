// Tweens, run from the frame loop: moves, scales, rotations, colour and alpha fades,
// shakes, sequences, delays and loops, with Penner's eases.
//
// A tween belongs to a target (an object for transform tweens, a graphic component for
// colour tweens), matched by the object's identity; a destroyed target kills its tweens
// silently. Factories return a
// handle whose setters chain:  moveLocalX(obj, -1600, 0.5f).setEase(Ease::OutBack)
//                                  .onComplete([]{ ... });
// A tween added to a sequence is driven by the sequence from then on; a nested tween
// cannot loop forever (it loops once). A sequence is built before it starts: changes
// after its first update are ignored. Its own ease is not used.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InBack, OutBack, InCirc, OutCirc, InOutSine };
// Penner's equation for t in [0, 1]; Back uses the overshoot 1.70158.
[[nodiscard]] float applyEase(Ease e, float t);
constexpr Ease kDefaultEase = Ease::OutQuad;

enum class LoopType { Restart, Yoyo, Incremental };

// Whose tweens these are: an object, or one component of an object. Matched by the
// object's id, so a new object that reuses a freed one's address never answers for the
// old one's tweens.
class TweenTarget {
public:
    TweenTarget() = default;
    TweenTarget(std::nullptr_t) {}
    TweenTarget(Object* o) : id_(o ? o->id() : 0), owner_(o) {}
    TweenTarget(Component* c) : id_(c ? c->object().id() : 0), component_(c), owner_(c ? &c->object() : nullptr) {}

    explicit operator bool() const { return id_ != 0; }
    [[nodiscard]] bool matches(const TweenTarget& o) const { return id_ != 0 && id_ == o.id_ && component_ == o.component_; }
    // The object the tweens die with; none once it is destroyed.
    [[nodiscard]] const ObjRef& object() const { return owner_; }

private:
    std::uint64_t id_ = 0;                 // Object::id(); 0: no target
    const Component* component_ = nullptr; // within that object; none for the object itself
    ObjRef owner_;
};

struct TweenNode;

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<TweenNode> n) : node_(std::move(n)) {}

    TweenHandle& setEase(Ease e);
    TweenHandle& setDelay(float seconds);
    // count -1 loops forever.
    TweenHandle& setLoops(int count, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value.
    TweenHandle& setRelative(bool r = true);
    // Runs on unscaled time.
    TweenHandle& setIgnoreTimeScale(bool i = true);
    TweenHandle& onComplete(std::function<void()> f);

    void pause();
    void play();
    // With complete, jumps to the end and runs the completion first.
    void kill(bool complete = false);
    [[nodiscard]] bool active() const;
    [[nodiscard]] bool playing() const;
    [[nodiscard]] float duration() const;

    [[nodiscard]] const std::shared_ptr<TweenNode>& node() const { return node_; }

protected:
    std::shared_ptr<TweenNode> node_;
};

class Sequence : public TweenHandle {
public:
    using TweenHandle::TweenHandle;
    Sequence& append(const TweenHandle& t);
    // Starts with the previously appended or joined tween.
    Sequence& join(const TweenHandle& t);
    Sequence& insert(float at, const TweenHandle& t);
    Sequence& appendInterval(float seconds);
    Sequence& prependInterval(float seconds);
    Sequence& appendCallback(std::function<void()> f);
    Sequence& insertCallback(float at, std::function<void()> f);
};

// Drives every tween; the engine calls update once per frame.
class TweenEngine {
public:
    void update(float scaledDelta, float unscaledDelta);
    void add(std::shared_ptr<TweenNode> n);
    // Tweens whose target is this object or component, top-level or nested in a
    // sequence (a sequence has no target itself). A paused nested tween holds its value
    // while its sequence runs on.
    void kill(const TweenTarget& target, bool complete = false);
    void pause(const TweenTarget& target);
    void play(const TweenTarget& target);
    [[nodiscard]] int count(const TweenTarget& target) const;
    // Live top-level tweens and sequences.
    [[nodiscard]] int count() const;
    // Kills every tween silently; safe from a callback during update.
    void clear();

private:
    std::vector<std::shared_ptr<TweenNode>> nodes_;
    bool updating_ = false;
    std::vector<std::shared_ptr<TweenNode>> added_;
};

// --- Factories (the target's tweens run in the current engine's TweenEngine) -----------
Sequence sequence();
// A tween that does nothing for the given time (a delay before a callback, say).
TweenHandle interval(float seconds);

TweenHandle moveTo(Object* o, Vec3 to, float d);            // position in the space root
TweenHandle moveX(Object* o, float x, float d);
TweenHandle moveY(Object* o, float y, float d);
TweenHandle moveLocalTo(Object* o, Vec3 to, float d);
TweenHandle moveLocalX(Object* o, float x, float d);
TweenHandle moveLocalY(Object* o, float y, float d);
TweenHandle anchorPosTo(Object* o, Vec2 to, float d);
TweenHandle scaleTo(Object* o, Vec3 to, float d);
TweenHandle scaleTo(Object* o, float to, float d);
TweenHandle rotateTo(Object* o, Vec3 eulerDegrees, float d);  // local rotation
// Shakes the position around where it stood and ends there.
TweenHandle shakePosition(Object* o, float d, float strength, int vibrato = 10, float randomness = 90,
                          bool snapping = false, bool fadeOut = true);

// Generic tweens of a float or a colour through a getter and a setter; they die with the
// target's object.
TweenHandle tweenFloat(TweenTarget target, std::function<float()> get, std::function<void(float)> set, float to,
                       float d);
TweenHandle tweenColor(TweenTarget target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                       float d);

// Colour and alpha of any graphic with a public `color` member (images, labels).
template <class G> TweenHandle colorTo(G* g, Color to, float d) {
    return tweenColor(g, [g] { return g->color; }, [g](Color c) { g->color = c; }, to, d);
}
template <class G> TweenHandle fadeTo(G* g, float alpha, float d) {
    return tweenFloat(g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, alpha, d);
}

void killTweens(const TweenTarget& target, bool complete = false);
void pauseTweens(const TweenTarget& target);
void playTweens(const TweenTarget& target);

} // namespace engine
