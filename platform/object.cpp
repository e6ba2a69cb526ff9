// Objects, their transforms and rectangles, and component attachment.
#include "platform/object.h"

#include "platform/engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- References ---------------------------------------------------------------------

ObjRef::ObjRef(Object* o) {
    // weak_from_this yields a usable reference only when a shared_ptr already owns the object,
    // which create() arranges before handing out the pointer.
    if (o) {
        ref_ = o->weak_from_this();
        raw_ = o;
    }
}

Object* ObjRef::get() const {
    // The expiry test must precede isDestroyed(), since raw_ dangles once the object has been
    // freed. The last test covers the time between destroy() and the actual deletion.
    if (!raw_ || ref_.expired() || raw_->isDestroyed()) return nullptr;
    return raw_;
}

void ObjRef::remap(const CloneMap& m) {
    if (!raw_) return;
    auto it = m.find(raw_);
    // An object outside the cloned subtree is not in the map, so the copy goes on pointing at the
    // original.
    if (it != m.end()) *this = ObjRef(it->second);
}

// --- Components -----------------------------------------------------------------------

Component::~Component() {
    // Components can be torn down while no engine is current, hence the null check.
    if (auto* e = Engine::current()) e->stopRoutines(this);
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Before attach() there is no owner, so only the flag is stored; attach() refreshes the live
    // state later.
    if (owner_) app().refreshLive(*owner_);
}

RoutineHandle Component::startRoutine(std::string name, Routine routine) {
    return app().startRoutine(this, std::move(name), std::move(routine));
}
RoutineHandle Component::startRoutine(Routine routine) { return startRoutine("", std::move(routine)); }
void Component::stopRoutine(std::string_view name) { app().stopRoutine(this, name); }
void Component::stopAllRoutines() { app().stopRoutines(this); }
bool Component::isRoutineRunning(std::string_view name) const { return app().routineRunning(this, name); }

// --- Objects --------------------------------------------------------------------------

Object* Object::create(std::string name, Object* parent) {
    // The constructor is private, so make_shared cannot reach it. Ownership then moves to the
    // parent's list or, for a root, to the engine, and the raw pointer returned owns nothing.
    ObjectPtr o(new Object(std::move(name)));
    Object* raw = o.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(o));
    } else {
        app().adopt(std::move(o));
    }
    app().structureChanged();
    return raw;
}

namespace {
std::uint64_t g_nextObjectId = 1;
}

Object::Object(std::string name) : id_(g_nextObjectId++), name_(std::move(name)) {}

Object::~Object() = default;

std::string Object::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

bool Object::activeInHierarchy() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void Object::setActive(bool a) {
    if (active_ == a) return;
    active_ = a;
    app().structureChanged();
    app().refreshLive(*this);
}

void Object::destroy() {
    if (destroyed_) return;
    // The whole subtree is marked before refreshLive runs, so by then references to any object in
    // it already read as none. The early return above keeps an object from being scheduled twice.
    std::function<void(Object&)> mark = [&](Object& o) {
        o.destroyed_ = true;
        for (auto& c : o.children_) mark(*c);
    };
    mark(*this);
    app().refreshLive(*this);
    app().scheduleDestroy(this);
}

void Object::dontDestroyOnLoad() {
    Object* root = this;
    while (root->parent_) root = root->parent_;
    // The flag sits on the topmost ancestor, where persistent() looks for it, so calling this on a
    // child keeps the whole tree it belongs to.
    root->persistent_ = true;
}

bool Object::persistent() const {
    const Object* root = this;
    while (root->parent_) root = root->parent_;
    return root->persistent_;
}

Object* Object::child(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children_[i].get();
}

// Gives write access to the list that holds the object: its parent's children, or the roots when
// it has no parent.
static std::vector<ObjectPtr>& siblingsOf(Object& o, std::vector<ObjectPtr>& roots) {
    return o.parent() ? const_cast<std::vector<ObjectPtr>&>(o.parent()->children()) : roots;
}

int Object::siblingIndex() const {
    const auto& sib = parent_ ? parent_->children_ : app().roots();
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Object::setSiblingIndex(int i) {
    auto& sib = siblingsOf(*this, const_cast<std::vector<ObjectPtr>&>(app().roots()));
    const int cur = siblingIndex();
    if (cur < 0) return;
    // The object was found in the list, so the list is not empty and the upper bound is at least
    // 0, as clamp needs.
    i = std::clamp(i, 0, static_cast<int>(sib.size()) - 1);
    if (i == cur) return;
    ObjectPtr self = sib[cur];
    sib.erase(sib.begin() + cur);
    // The index counts places after the removal, so the object ends exactly at i: moving A to 2 in
    // A B C D leaves B C D, then B C A D.
    sib.insert(sib.begin() + i, std::move(self));
    app().structureChanged();
}

void Object::setAsLastSibling() {
    const auto& sib = parent_ ? parent_->children_ : app().roots();
    setSiblingIndex(static_cast<int>(sib.size()) - 1);
}

bool Object::isChildOf(const Object* ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

void Object::setParent(Object* p, bool worldPositionStays) {
    // Moving under itself or one of its own descendants would close a loop in the tree, and the
    // walks up parent_ would never end.
    if (p == parent_ || p == this || (p && p->isChildOf(this))) return;
    // These depend on the old chain of parents, so they are taken before the object is unlinked.
    const Affine before = screenMatrix();
    const float zBefore = position().z;
    const bool wasActive = activeInHierarchy();

    // Holds a share of the object while no list owns it; without this, removal from the old list
    // could delete it.
    ObjectPtr self = shared_from_this();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
    } else {
        app().release(this);
    }
    parent_ = p;
    if (p) p->children_.push_back(self);
    else app().adopt(self);

    if (worldPositionStays) {
        const Affine parentM = p ? p->screenMatrix() : app().rootToScreen(*this);
        // Solves parentM * local = before. Under a parent at x = 100 with scale 2, an unscaled
        // object at screen x = 140 gets local x = 20 and scale 0.5.
        const Affine local = parentM.inverse() * before;
        const Vec2 s = local.scale();
        const float parentZ = p ? p->position().z : 0;
        setLocalPosition({local.tx, local.ty, zBefore - parentZ});
        // The matrix is flat, so only the z rotation and the x and y scale are replaced; the other
        // parts keep their values.
        rot_.z = local.rotationDegrees();
        scale_ = {s.x, s.y, scale_.z};
    }
    app().structureChanged();
    if (wasActive != activeInHierarchy()) app().refreshLive(*this);
}

// Follows the first living child of each name without backtracking: if two children are called
// "a", "a/b" looks only in the first. An empty path returns the object itself.
Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& c : cur->children_)
            if (!c->destroyed_ && c->name_ == part) { next = c.get(); break; }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(cur);
}

// Depth first: a child's whole subtree is searched before its next sibling. The object itself is
// not tested, and destroyed branches are skipped.
Object* Object::findDescendant(std::string_view name) const {
    for (auto& c : children_) {
        if (c->destroyed_) continue;
        if (c->name_ == name) return c.get();
        if (auto* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

void Object::attach(std::unique_ptr<Component> c) {
    // The owner is unknown until here, so a component's constructor must not call object().
    c->owner_ = this;
    components_.push_back(std::move(c));
    app().structureChanged();
    app().refreshLive(*this);
}

// Copies state without starting any lifecycle. Name and parent are set by create(), and the
// persistent flag is not carried over.
void Object::cloneInto(Object* copy, CloneMap& map) const {
    map[this] = copy;
    copy->tag_ = tag_;
    copy->active_ = active_;
    copy->pos_ = pos_;
    copy->rot_ = rot_;
    copy->scale_ = scale_;
    copy->hasRect_ = hasRect_;
    copy->anchorMin_ = anchorMin_;
    copy->anchorMax_ = anchorMax_;
    copy->pivot_ = pivot_;
    copy->sizeDelta_ = sizeDelta_;
    for (auto& c : components_) {
        auto cc = c->cloneComponent();
        // Set directly rather than through attach(), which would refresh the live state of a
        // half-built copy. The order of components must match the source, because Ref::remap finds
        // its counterpart by index.
        cc->owner_ = copy;
        copy->components_.push_back(std::move(cc));
    }
    for (auto& ch : children_) {
        if (ch->destroyed_) continue;
        Object* cc = Object::create(ch->name_, copy);
        ch->cloneInto(cc, map);
    }
}

Object* Object::clone(Object* parent, bool worldPositionStays) const {
    Engine& e = app();
    e.beginBatch();
    Object* copy = Object::create(name_, parent);
    CloneMap map;
    cloneInto(copy, map);
    // A second pass, since a component may refer to an object that is cloned after it; the map is
    // complete only now.
    for (auto& [src, dst] : map)
        for (auto& c : dst->components_) c->remapRefs(map);
    if (worldPositionStays) {
        const Affine target = screenMatrix();
        const Affine parentM = parent ? parent->screenMatrix() : e.rootToScreen(*copy);
        const Affine local = parentM.inverse() * target;
        // Only x and y are fitted to the screen position; rotation, scale and z stay as the
        // source's local values.
        copy->setLocalPosition({local.tx, local.ty, pos_.z});
    }
    // Everything is in place: the lifecycle of the whole copy starts now.
    e.refreshLive(*copy);
    e.endBatch();
    return copy;
}

// --- Transform ------------------------------------------------------------------------

Vec2 Object::anchorReference() const {
    const Vec2 ps = parent_->rectSize();
    const Vec2 pmin = parent_->rectMin();
    const float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    const float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {pmin.x + ax * ps.x, pmin.y + ay * ps.y};
}

Vec3 Object::localPosition() const {
    if (hasRect_ && parent_ && parent_->hasRect_) {
        const Vec2 r = anchorReference();
        return {r.x + pos_.x, r.y + pos_.y, pos_.z};
    }
    return pos_;
}

void Object::setLocalPosition(Vec3 p) {
    if (hasRect_ && parent_ && parent_->hasRect_) {
        const Vec2 r = anchorReference();
        // The exact reverse of localPosition(): pos_ holds the distance from the anchor reference,
        // so that is subtracted first.
        pos_ = {p.x - r.x, p.y - r.y, p.z};
    } else {
        pos_ = p;
    }
}

Affine Object::localMatrix() const {
    const Vec3 p = localPosition();
    return Affine::trs({p.x, p.y}, rot_.z, {scale_.x, scale_.y});
}

// Without a Space component on the way up, the topmost ancestor serves as the root.
Object* Object::spaceRoot() const {
    const Object* o = this;
    while (o->parent_ && !o->getComponent<Space>()) o = o->parent_;
    return const_cast<Object*>(o);
}

Affine Object::spaceMatrix() const {
    const Object* root = spaceRoot();
    Affine m;
    // Multiplying on the left while walking up puts outer transforms last. The root's own matrix
    // is left out, so for the root itself the result is the identity.
    for (const Object* o = this; o && o != root; o = o->parent_) m = o->localMatrix() * m;
    return m;
}

Affine Object::screenMatrix() const {
    const Object* top = this;
    Affine m;
    for (const Object* o = this; o; o = o->parent_) {
        m = o->localMatrix() * m;
        top = o;
    }
    // Unlike spaceMatrix(), the walk passes every Space up to the topmost object, which the engine
    // then maps to the screen.
    return app().rootToScreen(*top) * m;
}

Vec3 Object::position() const {
    const Object* root = spaceRoot();
    const Vec2 p = spaceMatrix().apply({0, 0});
    float z = 0;
    // Depth is a plain sum of local z values below the root, untouched by scale or rotation.
    for (const Object* o = this; o && o != root; o = o->parent_) z += o->localPosition().z;
    return {p.x, p.y, z};
}

void Object::setPosition(Vec3 p) {
    const Object* root = spaceRoot();
    // A space root reads as the origin of its own space, so for it the value is taken as a local
    // position.
    if (root == this || !parent_) {
        setLocalPosition(p);
        return;
    }
    const Vec2 local = parent_->spaceMatrix().inverse().apply({p.x, p.y});
    const float parentZ = parent_ == root ? 0 : parent_->position().z;
    setLocalPosition({local.x, local.y, p.z - parentZ});
}

// --- Rectangle ------------------------------------------------------------------------

void Object::setRect(Vec2 size, Vec2 anchor, Vec2 pivot) {
    // The anchored position stays: a fresh object sits on its anchor.
    hasRect_ = true;
    anchorMin_ = anchorMax_ = anchor;
    pivot_ = pivot;
    sizeDelta_ = size;
}

void Object::setAnchors(Vec2 min, Vec2 max) {
    hasRect_ = true;
    anchorMin_ = min;
    anchorMax_ = max;
}

Vec2 Object::rectSize() const {
    if (!hasRect_) return {};
    if (parent_ && parent_->hasRect_) {
        const Vec2 ps = parent_->rectSize();
        // Stretched anchors add a share of the parent: anchors 0 to 1 in a parent 300 wide with a
        // sizeDelta of -20 give a width of 280.
        return {sizeDelta_.x + (anchorMax_.x - anchorMin_.x) * ps.x,
                sizeDelta_.y + (anchorMax_.y - anchorMin_.y) * ps.y};
    }
    return sizeDelta_;
}

Vec2 Object::anchoredPosition() const { return {pos_.x, pos_.y}; }
void Object::setAnchoredPosition(Vec2 p) {
    pos_.x = p.x;
    pos_.y = p.y;
}

Vec2 Object::offsetMin() const {
    return {pos_.x - sizeDelta_.x * pivot_.x, pos_.y - sizeDelta_.y * pivot_.y};
}
Vec2 Object::offsetMax() const {
    return {pos_.x + sizeDelta_.x * (1 - pivot_.x), pos_.y + sizeDelta_.y * (1 - pivot_.y)};
}
void Object::setOffsetMin(Vec2 v) {
    // Read before sizeDelta_ changes, because the opposite edge must stay put. With offsets 10 and
    // -10 and a centred pivot, moving the minimum to 30 gives sizeDelta -40 and position 10, and
    // the maximum is still -10.
    const Vec2 om = offsetMax();
    sizeDelta_ = om - v;
    setAnchoredPosition({v.x + sizeDelta_.x * pivot_.x, v.y + sizeDelta_.y * pivot_.y});
}
void Object::setOffsetMax(Vec2 v) {
    const Vec2 omin = offsetMin();
    sizeDelta_ = v - omin;
    setAnchoredPosition({omin.x + sizeDelta_.x * pivot_.x, omin.y + sizeDelta_.y * pivot_.y});
}

Vec2 Object::rectMin() const {
    const Vec2 s = rectSize();
    // The pivot is the local origin, so a centred pivot on a width of 100 puts the left edge at
    // -50.
    return {-pivot_.x * s.x, -pivot_.y * s.y};
}

static bool insideRect(const Object& o, Vec2 local) {
    const Vec2 mn = o.rectMin();
    const Vec2 s = o.rectSize();
    // Edges count as inside, so a point on the border shared by two touching rectangles lies in
    // both.
    return local.x >= mn.x && local.x <= mn.x + s.x && local.y >= mn.y && local.y <= mn.y + s.y;
}

Vec2 Object::screenToLocal(Vec2 screen) const { return screenMatrix().inverse().apply(screen); }

bool Object::containsScreenPoint(Vec2 screen) const {
    return hasRect_ && insideRect(*this, screenToLocal(screen));
}

bool Object::containsSpacePoint(Vec2 p) const {
    return hasRect_ && insideRect(*this, spaceMatrix().inverse().apply(p));
}

Rect screenRect(const Object& o) {
    const Affine m = o.screenMatrix();
    const Vec2 mn = o.rectMin(), s = o.rectSize();
    // Rotation can make any corner the outermost, so all four are mapped and bounded: a 100 by 100
    // square turned by 45 degrees needs about 141 by 141.
    const Vec2 pts[4] = {m.apply(mn), m.apply({mn.x + s.x, mn.y}), m.apply({mn.x, mn.y + s.y}), m.apply(mn + s)};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace engine
