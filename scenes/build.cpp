#include "scenes/build.h"

namespace build {

Object* canvas(const std::string& name) {
    Object* c = Object::create(name);
    auto* s = c->addComponent<engine::Space>();
    s->unitsHigh = 900;
    s->unitsWide = 1600;
    c->setRect({1600, 900});
    return c;
}

Object* rect(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Vec2 anchor, Vec2 pivot) {
    Object* o = Object::create(name, parent);
    o->setRect(size, anchor, pivot);
    o->setAnchoredPosition(pos);
    return o;
}

Object* fill(Object* parent, const std::string& name, float margin) {
    Object* o = Object::create(name, parent);
    o->setRect({-2 * margin, -2 * margin});
    o->setAnchors({0, 0}, {1, 1});
    o->setAnchoredPosition({0, 0});
    return o;
}

engine::Image* image(Object* o, Color c, const std::string& sprite, bool raycast) {
    auto* img = o->addComponent<engine::Image>();
    img->color = c;
    img->sprite = sprite;
    img->raycastTarget = raycast;
    return img;
}

Object* panel(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color c, const std::string& sprite) {
    Object* o = rect(parent, name, size, pos);
    image(o, c, sprite);
    return o;
}

engine::Label* text(Object* o, const std::string& s, const TextStyle& st) {
    auto* l = o->addComponent<engine::Label>();
    l->text = s;
    l->fontSize = st.size;
    l->color = st.color;
    l->bold = st.bold;
    l->align = st.align;
    l->valign = st.valign;
    l->font = st.font;
    return l;
}

Object* label(Object* parent, const std::string& name, const std::string& s, Vec2 size, Vec2 pos, const TextStyle& st) {
    Object* o = rect(parent, name, size, pos);
    text(o, s, st);
    return o;
}

Object* button(Object* parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 pos,
               std::function<void()> onClick, const ButtonStyle& st) {
    Object* o = rect(parent, name, size, pos);
    image(o, st.fill, st.sprite, true);
    auto* b = o->addComponent<engine::Button>();
    if (onClick) b->addListener(std::move(onClick));
    Object* t = fill(o, "Text", 12);
    TextStyle ts;
    ts.size = st.textSize;
    ts.color = st.textColor;
    ts.bold = st.bold;
    text(t, caption, ts);
    return o;
}

engine::ScrollView* scrollView(Object* parent, const std::string& name, Vec2 size, Vec2 pos) {
    Object* frame = rect(parent, name, size, pos);
    auto* sv = frame->addComponent<engine::ScrollView>();
    Object* vp = fill(frame, "Viewport");
    vp->addComponent<engine::Mask>();
    // The viewport catches presses between rows, so the view can be dragged anywhere.
    image(vp, {1, 1, 1, 0}, "", true);
    Object* content = Object::create("Content", vp);
    content->setRect({0, 0}, {0.5f, 1}, {0.5f, 1});
    content->setAnchors({0, 1}, {1, 1});
    content->setAnchoredPosition({0, 0});
    sv->viewport = vp;
    sv->content = content;
    return sv;
}

} // namespace build
