// Objects and components: the scene tree that every screen of the game is made of.
//
// An Object has a name, a tag, an active flag, a parent with ordered children, a
// transform (local position, rotation, scale) and, for on-screen pieces, a rectangle
// with anchors. Components attach behaviour and receive the lifecycle calls.
// Destruction is deferred to the end of the frame; references (ObjRef, Ref<T>) read as
// none as soon as destroy() has been called.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class Object;
class Component;
class Routine;
class RoutineHandle;

using ObjectPtr = std::shared_ptr<Object>;

// Old object -> new object, filled while cloning a subtree.
using CloneMap = std::unordered_map<const Object*, Object*>;

// A reference to an object that reads as none once the object is destroyed.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(std::nullptr_t) {}
    ObjRef(Object* o);
    ObjRef(const ObjectPtr& o) : ref_(o), raw_(o.get()) {}

    [[nodiscard]] Object* get() const;
    explicit operator bool() const { return get() != nullptr; }
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    bool operator==(const ObjRef& o) const { return get() == o.get(); }
    bool operator==(const Object* o) const { return get() == o; }
    // Points into the clone when the referenced object was part of the cloned subtree.
    void remap(const CloneMap& m);

private:
    std::weak_ptr<Object> ref_;
    Object* raw_ = nullptr;
};

// A reference to a component that reads as none once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* c);
    [[nodiscard]] T* get() const { return owner_ ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void remap(const CloneMap& m);

private:
    ObjRef owner_;
    T* ptr_ = nullptr;
};

class Component {
public:
    Component() = default;
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    [[nodiscard]] Object& object() const { return *owner_; }
    [[nodiscard]] bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    [[nodiscard]] bool isActiveAndEnabled() const { return live_; }

    // Lifecycle, called by the engine.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The app went to the background (true) or came back (false).
    virtual void onApplicationPause(bool /*paused*/) {}

    // Named resumable routines. A routine runs synchronously up to its first wait;
    // stopping it destroys its frame between two steps. Disabling or destroying the
    // component ends all of its routines.
    RoutineHandle startRoutine(std::string name, Routine routine);
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    [[nodiscard]] bool isRoutineRunning(std::string_view name) const;

    template <class T> [[nodiscard]] T* getComponent() const;

    // A graphic that catches the pointer (an image with raycastTarget), so that objects
    // below it do not get presses.
    [[nodiscard]] virtual bool blocksPointer() const { return false; }
    // A mask: the pointer and drawing of the subtree are clipped to this object's rect.
    [[nodiscard]] virtual bool clipsChildren() const { return false; }
    // Sorting layer of a graphic within its drawing group.
    [[nodiscard]] virtual int drawLayer() const { return 0; }

    // Components compare by the fields of their own type (a defaulted operator== there):
    // what the engine keeps in this base is bookkeeping, not a field.
    bool operator==(const Component&) const { return true; }

    virtual std::unique_ptr<Component> cloneComponent() const = 0;
    // Called on a fresh clone so it can point references into the cloned subtree.
    virtual void remapRefs(const CloneMap&) {}

private:
    friend class Object;
    friend class Engine;
    Object* owner_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool live_ = false;
};

// Base for concrete components: supplies cloning through the copy constructor.
template <class Derived>
class Behaviour : public Component {
public:
    std::unique_ptr<Component> cloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

class Object : public std::enable_shared_from_this<Object> {
public:
    // Creates an object under parent (a root of the loaded scene when parent is null).
    static Object* create(std::string name, Object* parent = nullptr);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // --- Identity -------------------------------------------------------------------
    // Unique for the whole run and never reused, unlike the object's address.
    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    [[nodiscard]] bool compareTag(std::string_view t) const { return tag_ == t; }
    // Path from the root, names joined with "/".
    [[nodiscard]] std::string path() const;

    // --- Activity -------------------------------------------------------------------
    void setActive(bool a);
    [[nodiscard]] bool activeSelf() const { return active_; }
    [[nodiscard]] bool activeInHierarchy() const;
    [[nodiscard]] bool isDestroyed() const { return destroyed_; }

    // Deferred to the end of the frame; the object and its children stop at once.
    void destroy();
    // Keeps this root object (and its subtree) when another scene is loaded.
    void dontDestroyOnLoad();
    [[nodiscard]] bool persistent() const;

    // --- Hierarchy ------------------------------------------------------------------
    [[nodiscard]] Object* parent() const { return parent_; }
    void setParent(Object* p, bool worldPositionStays = true);
    [[nodiscard]] int childCount() const { return static_cast<int>(children_.size()); }
    [[nodiscard]] Object* child(int i) const;
    [[nodiscard]] const std::vector<ObjectPtr>& children() const { return children_; }
    [[nodiscard]] int siblingIndex() const;
    void setSiblingIndex(int i);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    // A direct child by name, or a descendant by a path "a/b/c".
    [[nodiscard]] Object* find(std::string_view path) const;
    [[nodiscard]] Object* findDescendant(std::string_view name) const;
    [[nodiscard]] bool isChildOf(const Object* ancestor) const;
    // A copy of this object with its components and children.
    Object* clone(Object* parent = nullptr, bool worldPositionStays = false) const;

    // --- Transform ------------------------------------------------------------------
    [[nodiscard]] Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    // Position in the coordinates of the nearest space root (the "world" of that view).
    [[nodiscard]] Vec3 position() const;
    void setPosition(Vec3 p);
    [[nodiscard]] Vec3 localEulerAngles() const { return rot_; }
    void setLocalEulerAngles(Vec3 r) { rot_ = r; }
    [[nodiscard]] Vec3 localScale() const { return scale_; }
    void setLocalScale(Vec3 s) { scale_ = s; }
    [[nodiscard]] Affine localMatrix() const;
    // From this object's local space to its space root's space.
    [[nodiscard]] Affine spaceMatrix() const;
    // From this object's local space to screen pixels.
    [[nodiscard]] Affine screenMatrix() const;
    // The nearest ancestor (or self) that is a coordinate space root.
    [[nodiscard]] Object* spaceRoot() const;

    // --- Rectangle ------------------------------------------------------------------
    // Anchors and pivot are fractions of the parent's rectangle; sizeDelta adds to the
    // anchored span. An object without a rectangle has size zero.
    void setRect(Vec2 size, Vec2 anchor = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f});
    void setAnchors(Vec2 min, Vec2 max);
    [[nodiscard]] bool hasRect() const { return hasRect_; }
    [[nodiscard]] Vec2 anchorMin() const { return anchorMin_; }
    [[nodiscard]] Vec2 anchorMax() const { return anchorMax_; }
    [[nodiscard]] Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { pivot_ = p; }
    [[nodiscard]] Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s) { sizeDelta_ = s; }
    [[nodiscard]] Vec2 rectSize() const;
    // Pivot relative to the anchor reference point in the parent's rectangle.
    [[nodiscard]] Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);
    [[nodiscard]] Vec2 offsetMin() const;
    [[nodiscard]] Vec2 offsetMax() const;
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);
    // The rectangle in local coordinates: min corner and size.
    [[nodiscard]] Vec2 rectMin() const;
    // Whether a screen point lies in this object's rectangle.
    [[nodiscard]] bool containsScreenPoint(Vec2 screen) const;
    // Whether a point in the space root's coordinates lies in this object's rectangle.
    [[nodiscard]] bool containsSpacePoint(Vec2 p) const;
    [[nodiscard]] Vec2 screenToLocal(Vec2 screen) const;

    // --- Components -----------------------------------------------------------------
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T> [[nodiscard]] T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const {
        if (auto* t = getComponent<T>(); t && (includeInactive || activeInHierarchy())) return t;
        for (auto& ch : children_) {
            if (!includeInactive && !ch->active_) continue;
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !active_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Engine-private: for the frame loop and the scene manager.
    struct Internal;

private:
    friend class Engine;
    friend class Component;
    explicit Object(std::string name);
    void attach(std::unique_ptr<Component> c);
    void cloneInto(Object* copy, CloneMap& map) const;
    Vec2 anchorReference() const;

    std::uint64_t id_;
    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    Object* parent_ = nullptr;
    std::vector<ObjectPtr> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 pos_{};  // anchored position (x, y) and z for rect children, else local position
    Vec3 rot_{};
    Vec3 scale_{1, 1, 1};

    bool hasRect_ = false;
    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f}, sizeDelta_{};
};

// The axis-aligned screen rectangle (pixels) that holds an object's rect.
[[nodiscard]] Rect screenRect(const Object& o);

template <class T> T* Component::getComponent() const { return owner_->getComponent<T>(); }

template <class T>
Ref<T>::Ref(T* c) : owner_(c ? &c->object() : nullptr), ptr_(c) {}

template <class T>
void Ref<T>::remap(const CloneMap& m) {
    Object* o = owner_.get();
    if (!o) return;
    auto it = m.find(o);
    if (it == m.end()) return;
    // The clone has the same components in the same order.
    const auto& src = o->components();
    for (size_t i = 0; i < src.size(); ++i) {
        if (src[i].get() == ptr_) {
            ptr_ = static_cast<T*>(it->second->components()[i].get());
            owner_ = it->second;
            return;
        }
    }
}

} // namespace engine
