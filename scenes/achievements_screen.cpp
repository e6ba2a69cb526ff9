// The achievements screen: the header, two tabs (daily quests, achievements) and the list
// below them in a scroll view. The list's rows and group headers are templates that the
// table clones, kept inactive beside the list.
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/achievements_panel.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

constexpr float kListW = 1400;
// 1352 units, which leaves 24 on either side of a row centred in the list.
constexpr float kRowW = kListW - 48;

// Finds the panel at the moment of the press, so the header's button holds no pointer to it;
// without a panel the press does nothing.
void achievementsBack() {
    if (auto* p = engine::app().findComponent<AchievementsPanel>()) p->mainMenu();
}

// An entry: a star badge, title and description, the progress and the reward button.
Object* rowTemplate(Object* parent, float h) {
    using namespace build;
    // Anchor and pivot are both at the top centre, so a row's position is that of its top edge,
    // measured down from the top of its parent.
    Object* row = rect(parent, "Row", {kRowW, h}, {}, {0.5f, 1}, {0.5f, 1});
    image(row, theme::kCard, theme::kRoundSmall);
    row->addComponent<AchievementRow>();

    // The children are placed from the row's centre, so -kRowW / 2 is its left edge: the badge's
    // centre is at -614 and its own left edge at -652, 24 inside the row.
    Object* star = rect(row, "Badge", {76, 76}, {-kRowW / 2 + 62, 0});
    image(star, theme::kAccent, theme::kCircle);
    glyph(star, "Icon", theme::kGlyphStar, 40, {0, 2}, theme::kInk);

    TextStyle name;
    name.size = 34;
    name.font = "heavy";
    name.color = theme::kInk;
    name.align = engine::Align::Left;
    // The 700-wide box is centred at -206 and so begins at -556, 20 to the right of the badge. The
    // description uses the same x and width, which keeps the two lines flush on the left.
    label(row, "name", "", {700, 44}, {-kRowW / 2 + 470, 20}, name);
    TextStyle desc;
    desc.size = theme::kSmall;
    desc.color = theme::kInkMuted;
    desc.align = engine::Align::Left;
    label(row, "desc", "", {700, 36}, {-kRowW / 2 + 470, -22}, desc);

    TextStyle progress;
    progress.size = 30;
    progress.font = "heavy";
    progress.color = theme::kInk;
    // Spans 220 to 380, between the texts, which end at 144, and the button, which begins at 441.
    label(row, "progress", "", {160, 44}, {300, 0}, progress);

    ButtonStyle claim = primaryStyle(theme::kSmall);
    // No click action is given here, so the button is built without a listener.
    Object* action = textButton(row, "action", "achievements_claim", {210, 72}, {kRowW / 2 - 130, 0}, nullptr, claim);
    // The look's enabled colours already default to those of primaryStyle, accent and ink; only
    // the disabled pair has to be set. With another button style, fill and text would need setting
    // too, since the look recolours the enabled state as well.
    action->addComponent<ButtonLook>()->disabledFill = theme::kCardLine;
    action->getComponent<ButtonLook>()->disabledText = theme::kInkMuted;
    row->setActive(false);
    return row;
}

// A group: its header strip, which opens and closes it, and the rows under it.
Object* groupTemplate(Object* parent, const std::string& name, float headerH, bool open) {
    using namespace build;
    // The group starts as high as its header alone; its rows hang below that.
    Object* group = rect(parent, name, {kRowW, headerH}, {}, {0.5f, 1}, {0.5f, 1});
    auto* acc = group->addComponent<AchievementAccordionElement>();
    group->addComponent<engine::LayoutElement>();

    Object* head = rect(group, "Header", {kRowW, headerH}, {0, 0}, {0.5f, 1}, {0.5f, 1});
    // The strip has to catch presses for the button on it. Its colour is what sets the open
    // template apart from the closed one.
    image(head, open ? theme::kCool : theme::kPanelLight, theme::kRoundSmall, true);
    head->addComponent<engine::Button>();
    TextStyle title;
    title.size = 26;
    title.font = "heavy";
    title.align = engine::Align::Left;
    // The title box is 1232 wide and shifted 30 to the left, so it ends at 586, short of the
    // chevron's box, which begins near 614.
    acc->header = label(head, "Text", "", {kRowW - 120, headerH}, {-30, 0}, title)->getComponent<engine::Label>();
    glyph(head, "Chevron", "\u25BE", 28, {kRowW / 2 - 40, 0});

    // Starts right under the header with no height; the pivot at the top makes it grow downwards,
    // away from the header.
    Object* rows = rect(group, "Rows", {kRowW, 0}, {0, -headerH}, {0.5f, 1}, {0.5f, 1});
    rows->addComponent<engine::VerticalLayout>();
    acc->elementsPanel = rows;
    group->setActive(false);
    return group;
}

// A tab: the caption on a pill whose sprite says whether the tab is the one shown.
Object* tab(Object* parent, const std::string& name, const std::string& key, float x, void (AchievementsPanel::*pick)(),
            AchievementsPanel* panel) {
    using namespace build;
    Object* t = rect(parent, name, {420, 84}, {x, 0});
    // White leaves the sprite's own colours as they are, so swapping the sprite is enough to
    // change the tab's look.
    image(t, {1, 1, 1, 1}, theme::kTabInactive, true);
    // The listener built by on() checks that the panel still lives before it calls the method.
    t->addComponent<engine::Button>()->addListener(on(panel, pick));
    TextStyle st;
    st.size = 30;
    st.font = "heavy";
    localLabel(t, "Text", key, {380, 60}, {0, 3}, st);
    return t;
}

} // namespace

void buildAchievements(Object* panel) {
    using namespace build;
    auto* screen = panel->addComponent<AchievementsPanel>();
    screenHeader(panel, "achievements_title", achievementsBack);
    Object* body = card(panel, "Body", {theme::kCanvasW - 2 * theme::kMargin, 700}, {0, -60}, theme::kPanel);

    // Two tabs of 420 at -220 and 220 leave a gap of 20 between them and 10 at either end.
    Object* tabs = rect(body, "Tabs", {880, 84}, {0, 290});
    Object* daily = tab(tabs, "DailyTab", "achievements_tab_daily", -220, &AchievementsPanel::dailyQuests, screen);
    Object* ach = tab(tabs, "AchievementsTab", "achievements_tab_achievements", 220, &AchievementsPanel::achievements,
                      screen);
    screen->dailyButton = daily;
    screen->achiemementsButton = ach;
    // Relies on tab() naming its caption "Text".
    screen->daily = daily->find("Text")->getComponent<engine::Label>();
    screen->achiemements = ach->find("Text")->getComponent<engine::Label>();
    screen->activeSprite = theme::kTabActive;
    screen->deactiveSprite = theme::kTabInactive;
    screen->activeColor = theme::kInk;
    screen->deactiveColor = theme::kTextMuted;

    // Reaches from -330 to 230 in the body, which leaves 18 below the tabs' lower edge at 248.
    engine::ScrollView* scroll = scrollView(body, "Scroll", {kListW, 560}, {0, -50});
    Object* table = scroll->content.get();
    table->setName("Table");
    table->addComponent<engine::VerticalLayout>();
    auto* gt = table->addComponent<GenerateAchievementsTable>();
    screen->tablePanel = table;
    gt->accordionGroup = table;
    gt->viewport = scroll->viewport;
    gt->scrollView = scroll;

    // The templates are children of the body and not of the table, whose vertical layout would
    // otherwise have them among its rows.
    Object* templates = rect(body, "Templates", {kListW, 0}, {});
    // The heights come from the table component itself, so the templates agree with the sizes it
    // holds.
    gt->row = rowTemplate(templates, gt->rowSize);
    gt->accordionRow = groupTemplate(templates, "Group", static_cast<float>(gt->headerSize), false);
    gt->accordionRowActive = groupTemplate(templates, "GroupOpen", static_cast<float>(gt->headerSize), true);
}

} // namespace scenes
