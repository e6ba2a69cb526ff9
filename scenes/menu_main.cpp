// The main menu screen: the player and the jokers across the top, the logo, the two
// ways to play, and a row of round controls for everything else.
#include "accounts/rewarded_referer.h"
#include "game_core/popup_panel.h"
#include "game_flow/single_mode.h"
#include "localization/localized_labels.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/joker_panel.h"
#include "screens/menu.h"

#include "platform/prefs.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

// The distance between two round controls of the menu's row.
constexpr float kControlStep = 178;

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

// The stock chip: the three counts, or the clock of an unlimited period; a tap opens the
// joker panel.
void jokerTray(Object* bar) {
    Object* tray = jokerStock(bar, "Jokers", {470, 80}, {285, 0}, theme::kChip, theme::kTextLight);
    tray->getComponent<engine::Image>()->raycastTarget = true;
    tray->addComponent<engine::Button>();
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
    // The video joker: a rewarded video when one is ready.
    auto* pack = panel->addComponent<AddJokerPack>();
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
        {"Invite", theme::kIconInvite, "menu_invite_friends",
         [] {
             if (auto* r = engine::app().findComponent<RewardedReferer>()) r->openLinkPopup();
         },
         true},
        {"WinJokers", theme::kIconVideo, "menu_win_jokers", on(pack, &AddJokerPack::addPack), true},
        {"Settings", theme::kGlyphGear, "menu_settings", openPopupAction("SettingsPopupBase"), false},
    };
    const float step = kControlStep;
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
    pack->jokerButton = row->find("WinJokers");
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
    single->onlineCount = panel->find("TopBar/Player/OnlineCount");
    single->onlineDot = panel->find("TopBar/Player/OnlineDot");
    single->offlineKey = "menu_offline";
    single->controlRow = icons;
    single->controlStep = kControlStep;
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
