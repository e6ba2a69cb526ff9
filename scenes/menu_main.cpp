// The main menu screen: the player and the jokers across the top, the logo, the two
// ways to play, and a row of round controls for everything else.
#include "localization/localized_labels.h"
#include "game_flow/single_mode.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/menu.h"
#include "screens/popup_panel.h"

#include "platform/prefs.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

std::function<void()> openPopupAction(const char* rootName) {
    return [rootName] { (void)openPopup(rootName); };
}

// The first-use marker in the corner of a control; the tooltip manager shows and hides it.
void hint(Object* control, Vec2 corner) {
    using namespace build;
    Object* h = rect(control, "Hint", {30, 30}, corner);
    image(h, theme::kBad, theme::kCircle);
    TextStyle st;
    st.size = 20;
    st.font = "heavy";
    label(h, "Mark", "!", {30, 30}, {0, 1}, st);
}

// Until the player has a name, the online count takes the middle of the chip.
class PlayerChipLook : public engine::Behaviour<PlayerChipLook> {
public:
    engine::ObjRef name, online, dot;
    void lateUpdate() override {
        auto* l = name ? name->getComponent<engine::Label>() : nullptr;
        const float y = l && l->text.empty() ? 0.f : -20.f;
        if (online) online->setAnchoredPosition({online->anchoredPosition().x, y});
        if (dot) dot->setAnchoredPosition({dot->anchoredPosition().x, y});
    }
    void remapRefs(const engine::CloneMap& m) override {
        name.remap(m);
        online.remap(m);
        dot.remap(m);
    }
};

void playerChip(Object* bar, Menu* menu) {
    using namespace build;
    Object* chip = panel(bar, "Player", {440, 92}, {-555, 0}, theme::kChip, theme::kPill);
    Object* avatar = rect(chip, "Avatar", {72, 72}, {-170, 0});
    image(avatar, theme::kCool, theme::kCircle);
    icon(avatar, "Icon", theme::kIconPerson, {34, 38}, {0, -2});

    TextStyle name;
    name.size = 30;
    name.bold = true;
    name.align = engine::Align::Left;
    Object* user = label(chip, "UserName", engine::prefs().getString("user", ""), {300, 40}, {36, 16}, name);
    menu->userName = user;

    Object* dot = rect(chip, "OnlineDot", {20, 20}, {-114, -20});
    image(dot, theme::kGood, theme::kDot);
    TextStyle online;
    online.size = theme::kCaption;
    online.color = theme::kTextMuted;
    online.align = engine::Align::Left;
    Object* count = label(chip, "OnlineCount", "", {280, 32}, {46, -20}, online);
    count->addComponent<OnlineCountLocalized>()->key = "menu_online_count";
    auto* look = chip->addComponent<PlayerChipLook>();
    look->name = user;
    look->online = count;
    look->dot = dot;
    hint(chip, {205, 34});
}

// One joker counter: a badge and the count in its text child "Count".
Object* jokerCounter(Object* tray, const std::string& name, float x) {
    using namespace build;
    Object* j = rect(tray, name, {140, 70}, {x, 0});
    TextStyle count;
    count.size = 32;
    count.font = "heavy";
    count.align = engine::Align::Left;
    label(j, "Count", "0", {70, 50}, {38, 0}, count);
    return j;
}

void jokerTray(Object* bar) {
    using namespace build;
    Object* tray = panel(bar, "Jokers", {470, 80}, {285, 0}, theme::kChip, theme::kPill);

    Object* lock = jokerCounter(tray, "J1", -150);
    Object* b1 = rect(lock, "Badge", {56, 56}, {-34, 0});
    image(b1, theme::kCool, theme::kCircle);
    icon(b1, "Icon", theme::kIconLock, {28, 32}, {0, 1});

    Object* dbl = jokerCounter(tray, "J2", 0);
    Object* b2 = rect(dbl, "Badge", {56, 56}, {-34, 0});
    image(b2, theme::kAccent, theme::kCircle);
    TextStyle x2;
    x2.size = 26;
    x2.font = "heavy";
    x2.color = theme::kInk;
    label(b2, "Text", "2x", {56, 56}, {0, 1}, x2);

    Object* wild = jokerCounter(tray, "J3", 150);
    Object* b3 = tile(wild, "Badge", "", 0, {48, 54}, {-34, 0});
    b3->find("Value")->destroy();
    glyph(b3, "Icon", theme::kGlyphSpark, 28, {0, 3}, theme::kAccentDark);
}

void topBar(Object* panel, Menu* menu) {
    using namespace build;
    Object* bar = rect(panel, "TopBar", {theme::kCanvasW, 110}, {0, theme::kTopBarY});
    playerChip(bar, menu);
    jokerTray(bar);

    // The language control shows the flag of the language in use and opens the choice.
    Object* lang = button(bar, "Language", "", {124, 80}, {605, 0}, openPopupAction("LanguagePopupBase"),
                          [] {
                              ButtonStyle st;
                              st.fill = theme::kChip;
                              st.sprite = theme::kPill;
                              return st;
                          }());
    lang->find("Text")->destroy();
    Object* flag = rect(lang, "Flag", {66, 44}, {0, 0});
    image(flag, {1, 1, 1, 1}, theme::kFlagTR);
    auto* check = flag->addComponent<CheckFlagSprite>();
    check->trFlag = theme::kFlagTR;
    check->enFlag = theme::kFlagEN;
    hint(lang, {52, 32});

    Object* exit = rect(bar, "Exit", {80, 80}, {722, 0});
    image(exit, theme::kIconButton, theme::kRoundFace, true);
    exit->addComponent<engine::Button>()->addListener(on(menu, &Menu::mainMenu));
    icon(exit, "Icon", theme::kIconPower, {36, 38}, {0, 3});
}

void playButtons(Object* panel, Menu* menu) {
    using namespace build;
    Object* online = textButton(panel, "OnlineGame", "menu_online_game", {640, theme::kPrimaryH}, {0, -8},
                                on(menu, &Menu::startGame), primaryStyle(48));
    online->find("Text")->getComponent<engine::Label>()->font = "heavy";
    Object* play = rect(online, "PlayIcon", {84, 84}, {-246, 6});
    image(play, {0.11f, 0.11f, 0.18f, 0.14f}, theme::kCircle);
    glyph(play, "Glyph", theme::kGlyphPlay, 34, {4, 0}, theme::kInk);
    online->addComponent<ButtonLook>();
    auto* button = online->getComponent<engine::Button>();
    // Online play opens once the player is signed in.
    button->interactable = false;
    menu->gameButton = button;

    textButton(panel, "Practice", "menu_practice", {640, theme::kSecondaryH}, {0, -150},
               on(menu, &Menu::startSingleGame), secondaryStyle(36));
}

void iconRow(Object* panel, Menu* menu) {
    using namespace build;
    Object* row = rect(panel, "Icons", {1200, 160}, {0, -300});
    struct Entry {
        const char* name;
        std::string icon;
        const char* caption;
        std::function<void()> action;
        bool hinted;
    };
    const Entry entries[] = {
        {"Leaderboards", theme::kIconPodium, "menu_leaderboards", on(menu, &Menu::scores), true},
        {"Profile", theme::kIconPerson, "menu_profile", on(menu, &Menu::profile), true},
        {"Achievements", theme::kGlyphStar, "menu_achievements", on(menu, &Menu::achievements), false},
        {"Tutorial", "?", "menu_tutorial", on(menu, &Menu::tutorial), false},
        {"Invite", theme::kIconInvite, "menu_invite_friends", openPopupAction("ShareGamePopupBase"), true},
        {"WinJokers", theme::kIconVideo, "menu_win_jokers", openPopupAction("NoVideoJokerPopupBase"), true},
        {"Settings", theme::kGlyphGear, "menu_settings", openPopupAction("SettingsPopupBase"), false},
    };
    const float step = 178;
    float x = -step * 3;
    for (const Entry& e : entries) {
        Object* b = roundButton(row, e.name, e.icon, e.caption, {x, 20}, e.action);
        if (e.hinted) hint(b, {38, 38});
        // The question mark reads better in the heavy face than as a symbol glyph.
        if (e.icon == "?") b->find("Icon")->getComponent<engine::Label>()->font = "heavy";
        x += step;
    }
    // The video joker is the one control in the accent colour: it gives something away.
    row->find("WinJokers")->getComponent<engine::Image>()->color = theme::kGood;
}

} // namespace

// Started without a network, the menu offers practice only: the controls that need the
// game server grey out, and the invitation goes away.
void offlineForm(Object* panel) {
    auto* single = panel->addComponent<SingleMode>();
    Object* icons = panel->find("Icons");
    single->objectsToDisable = {icons->find("Invite")};
    single->puanTablosu = icons->find("Leaderboards");
    single->videoIzle = icons->find("WinJokers");
    single->basarimlar = icons->find("Achievements");
    single->arena = panel->find("OnlineGame");
    single->davet = icons->find("Invite");
    single->jokerKazan = icons->find("WinJokers");
    single->profile = icons->find("Profile");
    single->puanTablosuSprite = single->videoIzleSprite = single->basarimlarSprite = single->davetSprite =
        single->jokerKazanSprite = single->profileSprite = theme::kRoundFaceOffline;
    single->arenaSprite = theme::kButtonFaceOffline;
    if (Object* caption = icons->find("Achievements/Caption"))
        single->basarimText = caption->getComponent<engine::Label>();
    single->basarimRenk = theme::kTextMuted;
}

void buildMainMenu(Object* panel) {
    auto* menu = panel->addComponent<Menu>();
    topBar(panel, menu);
    build::logo(panel, "Logo", {0, 190}, 170);
    playButtons(panel, menu);
    iconRow(panel, menu);
    offlineForm(panel);
}

} // namespace scenes
