// The tips panel: a "did you know" card with two tips, each beside its icon on a badge.
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/tooltip_manager.h"

namespace scenes {

// Builds the card and hands the Tooltip component its icon names and the image and label of both
// rows. The returned card is already attached to the parent.
engine::Object* buildTipsPanel(engine::Object* parent, engine::Vec2 size, engine::Vec2 pos) {
    using namespace build;
    Object* c = card(parent, "TipsPanel", size, pos, theme::kPanelLight);
    auto* tips = c->addComponent<Tooltip>();
    tips->tooltipIcons = {theme::kIconLetters, theme::kIconBar,   theme::kIconBar,     theme::kIconDouble,
                          theme::kIconLock,    theme::kIconWild,  theme::kIconLetters, theme::kIconBin,
                          theme::kIconLetters, theme::kIconClock, theme::kIconWild,    theme::kIconBack,
                          theme::kIconVideo,   theme::kIconInvite};

    TextStyle heading;
    heading.size = theme::kSmall;
    heading.font = "heavy";
    heading.color = theme::kAccent;
    heading.align = engine::Align::Left;
    // Positions are centres, so left-aligned parts are placed at this edge plus half their width.
    // The margin is 48 on both sides, hence the 96 taken off the widths.
    const float left = -size.x / 2 + 48;
    localLabel(c, "Heading", "tips_title", {size.x - 96, 40}, {left + (size.x - 96) / 2, size.y / 2 - 44}, heading);

    TextStyle tip;
    tip.size = 28;
    tip.color = theme::kTextLight;
    tip.align = engine::Align::Left;
    // The top 90 units hold the heading and the two rows share the rest. With a height of 390 each
    // row is 150 high, centred at y = 30 and y = -120.
    const float rowH = (size.y - 90) / 2;
    for (int i = 0; i < 2; ++i) {
        const float y = size.y / 2 - 90 - rowH * (static_cast<float>(i) + 0.5f);
        const std::string n = std::to_string(i + 1);
        Object* badge = rect(c, "Badge" + n, {76, 76}, {left + 38, y});
        image(badge, i == 0 ? theme::kCool : theme::kGood, theme::kCircle);
        Object* pic = icon(badge, "Icon", theme::kIconLetters, {40, 40}, {});
        // The text starts 110 from the left edge, past the 76 wide badge and a gap of 34. It is
        // empty until the component's label is given a tip.
        Object* text = label(c, "Tip" + n, "", {size.x - 96 - 110, rowH - 10}, {left + 110 + (size.x - 96 - 110) / 2, y}, tip);
        if (i == 0) {
            tips->tooltipImage1 = pic->getComponent<engine::Image>();
            tips->tooltipText1 = text->getComponent<engine::Label>();
        } else {
            tips->tooltipImage2 = pic->getComponent<engine::Image>();
            tips->tooltipText2 = text->getComponent<engine::Label>();
        }
    }
    return c;
}

} // namespace scenes
