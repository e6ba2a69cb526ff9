// The frame every screen of its own shares: a back arrow, the title, and a body card.
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

namespace scenes {

engine::Object* screenHeader(engine::Object* panel, const std::string& titleKey, void (*onBack)()) {
    using namespace build;
    Object* header = rect(panel, "Header", {theme::kCanvasW, 110}, {0, theme::kTopBarY});
    backButton(header, {-theme::kCanvasW / 2 + theme::kMargin + theme::kBackButton / 2, 0}, onBack);
    TextStyle title;
    title.size = 56;
    title.font = "heavy";
    localLabel(header, "Title", titleKey, {900, 80}, {0, 4}, title);
    image(rect(header, "Rule", {120, 8}, {0, -46}), theme::kAccent, theme::kPill);
    return header;
}

engine::Object* screenFrame(engine::Object* panel, const std::string& titleKey, void (*onBack)()) {
    using namespace build;
    screenHeader(panel, titleKey, onBack);
    Object* body = card(panel, "Body", {theme::kCanvasW - 2 * theme::kMargin, 700}, {0, -60}, theme::kPanel);
    return body;
}

} // namespace scenes
