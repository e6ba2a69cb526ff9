// The share sheet of the desktop: the text on the sheet, copied to the clipboard or sent
// as a mail through the URL opener; its layout helper.
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(ShareSheet, ShowsTheTextThenCopiesOrMailsIt) {
    Engine e;
    Object* root = Object::create("Share");
    auto* sheet = root->addComponent<ShareSheet>();
    Object* panel = Object::create("Sheet", root);
    sheet->sheet = panel;
    sheet->preview = Object::create("Text", panel)->addComponent<Label>();
    sheet->subject = "My score";
    sheet->text = "I scored 480 & more!";
    e.frame(0.01f, 0.01f);

    // Each way out closes the sheet, so share() has to be called again before the mail path can be
    // tried.
    sheet->share();
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->preview->text, "I scored 480 & more!");
    sheet->copy();
    EXPECT_EQ(clipboardText(), "I scored 480 & more!");
    EXPECT_FALSE(sheet->isOpen());

    sheet->share();
    sheet->mail();
    // A space becomes %20, the ampersand %26 and the exclamation mark %21. A raw ampersand in the
    // text would end the body field early.
    EXPECT_EQ(platform().lastOpenedURL(), "mailto:?subject=My%20score&body=I%20scored%20480%20%26%20more%21");
    EXPECT_FALSE(sheet->isOpen());
    // Ç is the bytes C3 87 and ş the bytes C5 9F, and each byte gets its own escape.
    EXPECT_EQ(ShareSheet::mailAddress("Ç", "ş"), "mailto:?subject=%C3%87&body=%C5%9F") << "UTF-8 byte by byte";
}

TEST(ShareSheet, LayoutHelperPutsItsObjectsBack) {
    Engine e;
    Object* helper = Object::create("shr_ui_helper");
    auto* layout = helper->addComponent<ShareLayout>();
    Object* shown = Object::create("Share");
    Object* hidden = Object::create("Done");
    // One object starts inactive and the other is left as created, so both checks fail unless
    // restoreLayout() switches each of them.
    shown->setActive(false);
    layout->activate = {shown};
    layout->deactivate = {hidden};
    layout->restoreLayout();
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
}

} // namespace
