// UI pieces through the real pointer path: buttons, scroll view, text field, toggle, rich
// text.
#include "engine_fixture.h"

#include "platform/ui.h"

namespace {

using namespace engine;

struct UiTest : enginetest::EngineFixture {
    Object* root;
    UiTest() {
        root = Object::create("Canvas");
        root->addComponent<Space>();
        root->setRect({1600, 900});
    }
    // Pointer positions are in screen pixels. The canvas of 1600 x 900 units covers 1280 x 720 of
    // them, so 640, 360 is its centre, where objects created without a position sit.
    void tap(Vec2 p) {
        e.pointerDown(p);
        e.pointerUp(p);
        frame();
    }
};

TEST_F(UiTest, ButtonClicksOnlyWhenInteractable) {
    Object* b = Object::create("b", root);
    b->setRect({300, 100});
    b->addComponent<Image>();
    int clicks = 0;
    auto* btn = b->addComponent<Button>();
    btn->addListener([&] { ++clicks; });
    tap({640, 360});
    btn->interactable = false;
    tap({640, 360});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ScrollViewDragsItsContentAndAButtonInsideDoesNotClick) {
    Object* frameObj = Object::create("Scroll", root);
    frameObj->setRect({400, 400});
    auto* sv = frameObj->addComponent<ScrollView>();
    Object* vp = Object::create("Viewport", frameObj);
    // The viewport stretches over the whole frame and so is 400 units high. Content of 1000 leaves
    // 600 units to scroll, the divisor in the check below.
    vp->setAnchors({0, 0}, {1, 1});
    vp->addComponent<Mask>();
    vp->addComponent<Image>();
    Object* content = Object::create("Content", vp);
    content->setRect({0, 1000}, {0.5f, 1}, {0.5f, 1});
    content->setAnchors({0, 1}, {1, 1});
    sv->viewport = vp;
    sv->content = content;
    Object* row = Object::create("Row", content);
    row->setRect({300, 100}, {0.5f, 1}, {0.5f, 1});
    row->addComponent<Image>();
    int clicks = 0;
    row->addComponent<Button>()->addListener([&] { ++clicks; });

    EXPECT_FLOAT_EQ(sv->verticalNormalizedPosition(), 1);
    // The view spans screen y 200..520 (1.25 units a pixel); the row its top 80 pixels.
    // Dragging from the row up by 100 px scrolls by 125 units and is no click.
    e.pointerDown({640, 240});
    e.pointerMove({640, 190});
    e.pointerMove({640, 140});
    e.pointerUp({640, 140});
    frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(content->anchoredPosition().y, 125, 0.5);
    EXPECT_NEAR(sv->verticalNormalizedPosition(), 1 - 125.f / 600.f, 1e-3);
    // The drag has moved the row out from under the pointer. Back at the top it covers y 200 to
    // 280 again, and the tap shows that the button works when there is no drag.
    sv->setVerticalNormalizedPosition(1);
    tap({640, 240});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, TextFieldTypesWhenFocusedAndSubmits) {
    Object* f = Object::create("Field", root);
    f->setRect({400, 80});
    f->addComponent<Image>();
    auto* field = f->addComponent<InputField>();
    Object* t = Object::create("Text", f);
    t->setRect({400, 80});
    field->textLabel = t;
    auto* label = t->addComponent<Label>();
    field->characterLimit = 5;
    std::string submitted;
    field->onEndEdit([&](const std::string& s) { submitted = s; });

    // Typing goes to whichever field has the focus, and with none focused it is dropped.
    InputField::typeText("ignored");
    EXPECT_EQ(field->text(), "");
    tap({640, 360});
    EXPECT_TRUE(field->focused());
    InputField::typeText("Ayşeğül");
    // The limit counts characters, not bytes: these five take seven bytes in UTF-8. Backspace
    // likewise has to remove both bytes of ğ.
    EXPECT_EQ(field->text(), "Ayşeğ");
    InputField::backspace();
    EXPECT_EQ(field->text(), "Ayşe");
    // The bar is a caret shown only in the label while the field is focused. It is not part of
    // text() or of the submitted string.
    EXPECT_EQ(label->text, "Ayşe|");
    InputField::submit();
    EXPECT_EQ(submitted, "Ayşe");
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(label->text, "Ayşe");
}

TEST_F(UiTest, ToggleFlipsAndTellsItsListeners) {
    Object* o = Object::create("Toggle", root);
    o->setRect({100, 100});
    o->addComponent<Image>();
    auto* t = o->addComponent<Toggle>();
    std::vector<bool> heard;
    t->addListener([&](bool on) { heard.push_back(on); });
    tap({640, 360});
    tap({640, 360});
    // The first tap reports false, so a new toggle starts switched on.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST(RichText, PlainTextDropsOnlyKnownTags) {
    // The last "<b" has no closing bracket, so it is text and stays, while tags that carry a value
    // are dropped whole.
    EXPECT_EQ(plainText("<b>Qor</b> <color=#ff0000>kelime</color> <size=20>x</size> a<b"), "Qor kelime x a<b");
    EXPECT_EQ(plainText("2 < 3 <i>ok</i>"), "2 < 3 ok");
}

} // namespace
