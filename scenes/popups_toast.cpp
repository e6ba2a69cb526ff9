// The message toast (a card that drops in across the top) and the loading overlay.
#include "game_core/popup_message_manager.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

namespace scenes {

void buildToastCanvas(engine::Object* canvas) {
    using namespace build;
    Object* layer = fill(canvas, "MessageCanvas");
    auto* manager = layer->addComponent<PopupMessageManager>();

    // The template waits above the top edge; every toast is a copy of it.
    Object* toast = card(layer, "MessagePanel", {1040, 124}, {}, theme::kCard, theme::kPill);
    toast->setLocalPosition({0, PopupMessageManager::kHiddenY, PopupMessageManager::kZ});
    // Toasts pass presses through to the screen below.
    toast->find("Face")->getComponent<engine::Image>()->raycastTarget = false;
    toast->addComponent<PopupMessage>();
    Object* mark = rect(toast, "Icon", {72, 72}, {-446, 0});
    image(mark, theme::kAccent, theme::kCircle);
    TextStyle bang;
    bang.size = 44;
    bang.font = "heavy";
    bang.color = theme::kInk;
    label(mark, "Mark", "!", {72, 72}, {0, 2}, bang);
    TextStyle st;
    st.size = theme::kBody;
    st.bold = true;
    st.color = theme::kInk;
    Object* text = label(toast, "Text", "", {860, 96}, {40, 0}, st);

    manager->canvas = layer;
    manager->messagePanelObj = toast;
    manager->messageText = text->getComponent<engine::Label>();
}

engine::Object* buildLoadingOverlay(engine::Object* canvas) {
    using namespace build;
    Object* cover = fill(canvas, "LoadingPanel");
    // The cover takes every press while something loads.
    image(cover, theme::kCover, "", true);
    Object* box = card(cover, "Box", {380, 300}, {}, theme::kPanel);
    Object* spin = icon(box, "Spinner", theme::kSpinner, {104, 104}, {0, 36}, theme::kAccent);
    spin->addComponent<Spinner>();
    TextStyle st;
    st.size = theme::kBody;
    st.bold = true;
    localLabel(box, "Text", "loading_text", {340, 56}, {0, -88}, st);
    cover->setActive(false);
    return cover;
}

} // namespace scenes
