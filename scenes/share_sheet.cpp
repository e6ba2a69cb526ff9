// The share sheet of the desktop: over everything, a card with the text to share, a
// control that copies it and one that opens a mail with it.
#include "platform/share_sheet.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/popup_message_manager.h"

namespace scenes {

void buildShareSheet(engine::Object* canvas) {
    using namespace build;
    Object* root = rect(canvas, "ShareSheet", {theme::kCanvasW, theme::kCanvasH});
    auto* share = root->addComponent<engine::ShareSheet>();
    Object* sheet = fill(root, "Sheet");
    // The shade reaches past the canvas, over the bars of screens of other shapes.
    image(rect(sheet, "Shade", {theme::kCanvasW * 3, theme::kCanvasH * 3}), theme::kShade, "", true);
    Object* c = card(sheet, "Card", {900, 540}, {0, 0}, theme::kCard);
    Object* title = label(c, "Title", "", {800, 60}, {0, 210}, style(theme::kHeading, theme::kInk, true));
    share->title = title->getComponent<engine::Label>();
    Object* box = rect(c, "TextBox", {800, 200}, {0, 50});
    image(box, theme::kCardLine, theme::kRound);
    Object* text = label(box, "Text", "", {740, 170}, {0, 0}, style(32, theme::kInk));
    share->preview = text->getComponent<engine::Label>();
    share->sheet = sheet;

    engine::Ref<engine::ShareSheet> ref(share);
    textButton(c, "Copy", "share_sheet_copy", {340, 96}, {-190, -140},
               [ref] {
                   if (!ref) return;
                   ref->copy();
                   showLocalisedMessage("share_sheet_copied");
               },
               primaryStyle(34));
    textButton(c, "Mail", "share_sheet_mail", {340, 96}, {190, -140}, on(share, &engine::ShareSheet::mail),
               secondaryStyle(34));
    textButton(c, "Close", "share_sheet_close", {240, 64}, {0, -235}, on(share, &engine::ShareSheet::close),
               quietStyle(theme::kSmall));
    sheet->setActive(false);
}

} // namespace scenes
