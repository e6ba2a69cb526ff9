// The popups of the menu scene. Each root (named as the game looks it up) carries a
// PopupPanel; its full-screen dimmer "Base" holds the dialog card that drops in.
#include "accounts/rewarded_referer.h"
#include "game_core/confirm_dialog.h"
#include "game_core/loading_manager.h"
#include "game_core/market_popup.h"
#include "game_core/popup_panel.h"
#include "game_flow/game_manager.h"
#include "language/select_language.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "results/word_meanings.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/look_settings.h"
#include "screens/settings.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

} // namespace

// Builds the frame shared by the popups here, hidden from the start: root, then Base, then the
// card. Callers hang their contents on the returned card and their controllers on the returned
// root. Pointers in the result are plain, so code that may run later has to hold an engine::Ref,
// as closer() does.
Popup popup(Object* canvas, const std::string& rootName, Vec2 size) {
    using namespace build;
    Object* root = fill(canvas, rootName);
    Object* base = fill(root, "Base");
    // The dimmer catches every press, so the screen below is out of reach while it is up.
    image(base, theme::kDim, "", true);
    Object* dialog = card(base, "Dialog", size, {});
    // Replaces the empty position given to card(), so the dialog waits at the hidden height for
    // its drop-in.
    dialog->setLocalPosition({0, PopupPanel::kHiddenY, 0});
    // Switches off Base and not the root. The panel and the controllers that callers add to the
    // root therefore don't sit under the inactive object, while the dimmer and the whole card do.
    base->setActive(false);
    auto* pp = root->addComponent<PopupPanel>();
    pp->basePanel = base;
    pp->popupPanel = dialog;
    // The size travels with the objects because the helpers below measure from the card's centre:
    // its top edge is at size.y / 2 and its bottom edge at -size.y / 2.
    return {root, dialog, pp, size};
}

namespace {

// Makes the press handler for closing buttons. It keeps a Ref and tests it at the moment of the
// press, so a panel that is gone by then makes the press do nothing instead of reaching through a
// stale pointer.
std::function<void()> closer(PopupPanel* p) {
    return [r = engine::Ref<PopupPanel>(p)] {
        if (r) r->closePanel();
    };
}

// The round badge that sits on the card's top edge, with an icon sprite or a glyph.
void badge(const Popup& p, const std::string& iconName, engine::Color fill) {
    using namespace build;
    // Centred on the top edge, so half of the 112 disc stands above the card. On a card 420 high
    // the centre is at y = 210.
    Object* b = rect(p.card, "Badge", {112, 112}, {0, p.size.y / 2});
    // The rim is 20 wider than the disc and in the card's own colour, which leaves a ring of 10
    // around the disc. It has to be made before the disc to lie beneath it.
    image(rect(b, "Rim", {132, 132}, {}), theme::kCard, theme::kCircle);
    image(rect(b, "Disc", {112, 112}, {}), fill, theme::kCircle);
    // One parameter serves both kinds of icon: a name that findSprite knows is drawn as a sprite,
    // anything else is drawn as text. A misspelt sprite name would thus appear as letters in the
    // badge.
    if (engine::findSprite(iconName)) icon(b, "Icon", iconName, {52, 52}, {0, 2});
    else glyph(b, "Icon", iconName, 50, {0, 3});
}

build::TextStyle titleStyle() {
    build::TextStyle st;
    st.size = theme::kHeading;
    st.font = "heavy";
    st.color = theme::kInk;
    return st;
}

build::TextStyle bodyStyle() {
    build::TextStyle st;
    st.size = theme::kBody;
    st.color = theme::kInkMuted;
    return st;
}

// Sits 110 below the top edge, clear of the badge that hangs into the card. With a height of 420
// that is y = 210 - 110 = 100.
Object* title(const Popup& p, const std::string& key) {
    return build::localLabel(p.card, "Title", key, {p.size.x - 80, 64}, {0, p.size.y / 2 - 110}, titleStyle());
}

// y counts from the card's centre, unlike title() and buttonRow(), which follow the card's edges.
// A change of card height therefore leaves this text where it is.
Object* body(const Popup& p, const std::string& key, float y, float h = 110) {
    return build::localLabel(p.card, "Text", key, {p.size.x - 120, h}, {0, y}, bodyStyle());
}

// The centre line of the bottom buttons, 74 above the lower edge. For a height of 420 it is -210 +
// 74 = -136, and a button 88 high then ends at -180, which leaves 30 free below it.
float buttonRow(const Popup& p) { return -p.size.y / 2 + 74; }

// Title, a line of text and one button that closes the popup.
Popup simple(Object* canvas, const std::string& rootName, const std::string& iconName, engine::Color badgeFill,
             const std::string& titleKey, const std::string& textKey, const std::string& okKey, Vec2 size = {760, 420}) {
    Popup p = popup(canvas, rootName, size);
    badge(p, iconName, badgeFill);
    title(p, titleKey);
    // An empty key leaves the text out altogether, so the caller can add a "Text" label of its own
    // to the returned card.
    if (!textKey.empty()) body(p, textKey, 0);
    build::textButton(p.card, "OkButton", okKey, {320, 88}, {0, buttonRow(p)}, closer(p.panel),
                      build::primaryStyle(theme::kBody));
    return p;
}

// The question of the back key: quit in the main menu, leave a running game. It words
// itself for the state it is asked in.
class ConfirmDialogText : public engine::Behaviour<ConfirmDialogText> {
public:
    engine::ObjRef title, text;
    // The wording is chosen on enabling and not when the menu is built, because the game state can
    // change between two openings. The null checks let it run even when a reference isn't set.
    void onEnable() override {
        // Both running states, GAME and GAME_SINGLE, get the question about leaving; every other
        // state gets the one about quitting.
        const bool inGame = GameManager::gameState == GameManager::GAME || GameManager::gameState == GameManager::GAME_SINGLE;
        if (auto* l = title ? title->getComponent<engine::Label>() : nullptr)
            l->text = LocalizationManager::localized(inGame ? "popup_confirm_leave_game_title" : "popup_confirm_exit_title");
        if (auto* l = text ? text->getComponent<engine::Label>() : nullptr)
            l->text = LocalizationManager::localized("popup_confirm_leave_game_text");
        // The second line has wording for leaving a game only, so it is hidden otherwise, and the
        // title moves down from 52 to 18 to fill the space.
        if (text) text->setActive(inGame);
        if (title) title->setAnchoredPosition({0, inGame ? 52.f : 18.f});
    }
    // Points a cloned component at the clone's own title and text. Without this the copy would go
    // on writing into the labels it was cloned from.
    void remapRefs(const engine::CloneMap& m) override {
        title.remap(m);
        text.remap(m);
    }
};

void confirmDialog(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "ConfirmDialogBase", {760, 360});
    auto* dialog = p.root->addComponent<ConfirmDialog>();
    badge(p, theme::kIconPower, theme::kBad);
    // Both labels start empty and without a localization key, since ConfirmDialogText writes them
    // each time it is enabled.
    Object* t = label(p.card, "Title", "", {680, 64}, {0, 60}, titleStyle());
    Object* x = label(p.card, "Text", "", {660, 70}, {0, -18}, bodyStyle());
    auto* words = p.card->addComponent<ConfirmDialogText>();
    words->title = t;
    words->text = x;
    ButtonStyle yes = primaryStyle(theme::kBody);
    yes.fill = theme::kBad;
    yes.textColor = theme::kTextLight;
    // Two buttons 280 wide at -160 and 160 reach from -300 to -20 and from 20 to 300, so 40 stays
    // free between them.
    textButton(p.card, "YesButton", "popup_confirm_yes", {280, 88}, {-160, buttonRow(p)}, on(dialog, &ConfirmDialog::yesButton), yes);
    textButton(p.card, "NoButton", "popup_confirm_no", {280, 88}, {160, buttonRow(p)}, on(dialog, &ConfirmDialog::noButton), secondaryStyle(theme::kBody));
}

void ratingPopup(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "MarketStarPopupBase", {860, 470});
    auto* market = p.root->addComponent<MarketPopup>();
    badge(p, theme::kGlyphStar, theme::kAccent);
    title(p, "popup_rate_title");
    body(p, "popup_rate_text", 40, 90);
    Object* stars = rect(p.card, "Stars", {400, 60}, {0, -50});
    // The middle star, i = 2, lands on 0 and the others at steps of 66: -132, -66, 0, 66, 132.
    // They are a picture with no press handler; the answer comes from the three buttons.
    for (int i = 0; i < 5; ++i) glyph(stars, "Star" + std::to_string(i), theme::kGlyphStar, 46, {(i - 2) * 66.f, 0}, theme::kAccent);
    const float y = buttonRow(p);
    ButtonStyle muted = quietStyle(theme::kSmall);
    muted.fill = theme::kCardLine;
    muted.textColor = theme::kInkMuted;
    // The widths differ, so the centres are uneven: the buttons cover -380 to -160, -140 to 80 and
    // 110 to 370, inside a half width of 430.
    textButton(p.card, "NoButton", "popup_rate_no", {220, 80}, {-270, y}, on(market, &MarketPopup::noButton), muted);
    textButton(p.card, "LaterButton", "popup_rate_later", {220, 80}, {-30, y}, on(market, &MarketPopup::laterButton), secondaryStyle(theme::kSmall));
    textButton(p.card, "YesButton", "popup_rate_yes", {260, 88}, {240, y}, on(market, &MarketPopup::yesButton), primaryStyle(theme::kBody));
}

void sharePopup(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "ShareGamePopupBase", {820, 520});
    badge(p, theme::kIconInvite, theme::kCool);
    title(p, "popup_share_game_title");
    body(p, "popup_share_game_text", 46, 90);
    Object* well = panel(p.card, "LinkWell", {680, 76}, {0, -62}, theme::kCardLine, theme::kRoundSmall);
    TextStyle link = bodyStyle();
    link.bold = true;
    link.color = theme::kInk;
    // Until the first link arrives; a later opening keeps the last link until the new one.
    Object* text = label(well, "LinkText", LocalizationManager::localized("popup_share_game_link_loading"), {640, 60}, {}, link);
    auto* referer = p.root->addComponent<RewardedReferer>();
    // The referer gets the label itself, so it can replace the loading text with a link.
    referer->linkText = text->getComponent<engine::Label>();
    const float y = buttonRow(p);
    textButton(p.card, "CopyButton", "popup_share_game_copy", {220, 88}, {-250, y}, on(referer, &RewardedReferer::copyLink),
               secondaryStyle(theme::kBody));
    textButton(p.card, "ShareButton", "popup_share_game_share", {220, 88}, {0, y}, on(referer, &RewardedReferer::shareLink),
               primaryStyle(theme::kBody));
    ButtonStyle close = quietStyle(theme::kSmall);
    close.fill = theme::kInkMuted;
    textButton(p.card, "CloseButton", "popup_share_game_close", {220, 88}, {250, y}, closer(p.panel), close);
}

// The language choice: one large control per language, each with its flag, and the name
// of the language in use under the title.
void languagePopup(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "LanguagePopupBase", {820, 480});
    badge(p, "\u2691", theme::kCool);
    title(p, "popup_language_title");
    auto* select = p.root->addComponent<SelectLanguage>();
    select->popupPanel = p.panel;
    // Found by name under the canvas, so the menu has to be built before the popups. The flag in
    // the top bar is looked up the same way, and flagButton stays unset if that path isn't there.
    select->menuPanel = canvas->find("Menu");
    if (Object* flag = canvas->find("Menu/TopBar/Language/Flag")) select->flagButton = flag->getComponent<engine::Image>();
    select->trFlag = theme::kFlagTR;
    select->enFlag = theme::kFlagEN;
    TextStyle current = bodyStyle();
    current.size = theme::kSmall;
    current.font = "heavy";
    current.color = theme::kCool;
    const auto* lm = LocalizationManager::localizationManager.get();
    // The condition reads as (lm && language is "en"), so Turkish is shown both for any other
    // language and when there is no manager yet.
    Object* name = label(p.card, "LangText", lm && lm->currentLanguage == "en" ? "ENGLISH" : "TÜRKÇE", {400, 36},
                         {0, p.size.y / 2 - 160}, current);
    select->langText = name->getComponent<engine::Label>();
    // One entry per language button. flag is a reference to the theme's string, not a copy, and
    // pick is the SelectLanguage method that the button calls.
    struct Choice {
        const char* name;
        const std::string& flag;
        const char* key;
        void (SelectLanguage::*pick)();
        float x;
    };
    const Choice choices[] = {{"Turkish", theme::kFlagTR, "popup_language_turkish", &SelectLanguage::selectTurkish, -175},
                              {"English", theme::kFlagEN, "popup_language_english", &SelectLanguage::selectEnglish, 175}};
    for (const Choice& c : choices) {
        ButtonStyle st = quietStyle(theme::kBody);
        st.fill = theme::kCardLine;
        st.textColor = theme::kInk;
        st.sprite = theme::kRoundLarge;
        Object* b = textButton(p.card, c.name, c.key, {310, 170}, {c.x, -40}, on(select, c.pick), st);
        // textButton names its caption "Text". It goes down to -44 to make room for the flag,
        // which covers -6 to 58 in a button 170 high.
        b->find("Text")->setAnchoredPosition({0, -44});
        image(rect(b, "Flag", {96, 64}, {0, 26}), {1, 1, 1, 1}, c.flag);
    }
    ButtonStyle close = quietStyle(theme::kSmall);
    close.fill = theme::kInkMuted;
    // The extra 8 keeps the button off the language controls. These end at -40 - 85 = -125, and
    // the button's top is at -174 + 36 = -138.
    textButton(p.card, "CloseButton", "common_close", {240, 72}, {0, buttonRow(p) - 8}, closer(p.panel), close);
}

// One row of the settings: its caption and an on/off switch.
ToggleButton* settingRow(Object* card, const std::string& name, const std::string& key, float y) {
    using namespace build;
    // The row is called name + "Row" and the switch inside it has the bare name, for example
    // "Sound" within "SoundRow".
    Object* row = panel(card, name + "Row", {640, 90}, {0, y}, theme::kCardLine, theme::kRoundSmall);
    TextStyle st = bodyStyle();
    st.color = theme::kInk;
    st.bold = true;
    st.align = engine::Align::Left;
    localLabel(row, "Label", key, {420, 60}, {-90, 0}, st);
    Object* sw = rect(row, name, {120, 60}, {230, 0});
    // Shows the on picture until the toggle sets another. The final true lets the image take
    // presses, as on the dimmer.
    image(sw, {1, 1, 1, 1}, theme::kSwitchOn, true);
    auto* toggle = sw->addComponent<ToggleButton>();
    toggle->onSprite = theme::kSwitchOn;
    toggle->offSprite = theme::kSwitchOff;
    auto* button = sw->addComponent<engine::Button>();
    // The switch shows its state by its picture; a press darkens it only a little.
    button->pressedTint = {0.92f, 0.92f, 0.92f, 1};
    button->addListener(on(toggle, &ToggleButton::toggle));
    // Handed back so that the owner, Settings or LookSettings, can keep the switch it works with.
    return toggle;
}

// Set while the menu scene is built again for a new look: the settings open at once.
bool& reopenSettingsAfterReload() {
    // A static outlives the scene's objects, so the request survives the reload. The reference
    // lets the same function both read and set it.
    static bool reopen = false;
    return reopen;
}

class ReopenSettings : public engine::Behaviour<ReopenSettings> {
public:
    void start() override {
        if (!reopenSettingsAfterReload()) return;
        // Cleared before opening, so one change of look opens the settings once and the next
        // ordinary visit to the menu starts without them.
        reopenSettingsAfterReload() = false;
        (void)openPopup("SettingsPopupBase");
    }
};

// The colour theme, named on a control that turns to the next one, and larger text. A
// change builds the menu scene again in the new look, with the settings open.
void lookRows(const Popup& p, float y) {
    using namespace build;
    auto* look = p.root->addComponent<LookSettings>();
    Object* row = panel(p.card, "ThemeRow", {640, 90}, {0, y}, theme::kCardLine, theme::kRoundSmall);
    TextStyle st = bodyStyle();
    st.color = theme::kInk;
    st.bold = true;
    st.align = engine::Align::Left;
    localLabel(row, "Label", "settings_theme", {250, 60}, {-180, 0}, st);
    ButtonStyle pick = secondaryStyle(theme::kSmall);
    // The key of theme 0 merely gives the button a caption to start with. LookSettings then writes
    // the name through themeName, and the disabled LocalizedText can't put the fixed key's text
    // back.
    Object* b = textButton(row, "Theme", LookSettings::themeKey(0), {330, 64}, {140, 0}, on(look, &LookSettings::nextTheme), pick);
    // The name follows the stored choice, not a fixed key.
    if (auto* lt = b->find("Text")->getComponent<LocalizedText>()) lt->setEnabled(false);
    look->themeName = b->find("Text")->getComponent<engine::Label>();
    // Rows are 90 high at steps of 100, which leaves 10 between them. With y = -40 this one is at
    // -140.
    look->largeText = settingRow(p.card, "LargeText", "settings_large_text", y - 100);
    // The order matters: the new look must be in force before the menu is built from theme values,
    // and the flag must be set before the new scene's ReopenSettings starts. The lambda captures
    // nothing, so it doesn't depend on objects that go away with the old scene.
    look->onLookChanged = [] {
        theme::applyStoredLook();
        reopenSettingsAfterReload() = true;
        (void)engine::app().loadSceneAsync("menu");
    };
}

void settingsPopup(Object* canvas) {
    using namespace build;
    // Placed on the canvas, outside the popup, so it can start with the scene while the settings
    // are still hidden.
    canvas->addComponent<ReopenSettings>();
    Popup p = popup(canvas, "SettingsPopupBase", {780, 760});
    auto* settings = p.root->addComponent<Settings>();
    badge(p, theme::kGlyphGear, theme::kIconButton);
    title(p, "settings_title");
    // The four rows stand at 160, 60, -40 and -140, the last two made by lookRows. The links at
    // -230 and the close button at -306 follow below.
    settings->sound = settingRow(p.card, "Sound", "settings_sound", 160);
    settings->notification = settingRow(p.card, "Notification", "settings_notifications", 60);
    lookRows(p, -40);
    ButtonStyle link = quietStyle(theme::kSmall);
    // Zero alpha hides the button's background, so just the coloured text shows, like a link.
    link.fill = {1, 1, 1, 0};
    link.textColor = theme::kCool;
    link.sprite = theme::kRoundSmall;
    textButton(p.card, "PrivacyButton", "settings_privacy_policy", {320, 56}, {-170, -130},
               on(settings, &Settings::privacyPage), link);
    // This is the position that counts. At -130 the link would lie on the larger text row, which
    // covers -185 to -95.
    p.card->find("PrivacyButton")->setAnchoredPosition({-170, -230});
    // The tutorial's picture pager, in place of the settings.
    engine::Ref<PopupPanel> self(p.panel);
    textButton(p.card, "GuideButton", "settings_quick_guide", {320, 56}, {170, -130}, [self] {
        // The settings close first, so two popups aren't opened over each other. The Ref is tested
        // because the press comes long after this function has returned.
        if (self) self->closePanel();
        (void)openPopup("TutorialPanelPopupBase");
    }, link);
    p.card->find("GuideButton")->setAnchoredPosition({170, -230});
    textButton(p.card, "CloseButton", "common_close", {300, 88}, {0, buttonRow(p)}, closer(p.panel),
               primaryStyle(theme::kBody));
}

} // namespace

const std::vector<std::string>& popupNames() {
    // Built on the first call and kept, so the returned reference stays valid. Each popup built by
    // buildPopups has its root name here, and the spelling must match the rootName passed to
    // popup().
    static const std::vector<std::string> names{
        "ConfirmDialogBase",   "MarketStarPopupBase",   "MailLoginPopupBase", "SelectUserPopupBase",
        "VideoJokerPopupBase", "NoVideoJokerPopupBase", "GunlukJokerPopupBase", "RefJokerPopupBase",
        "ShareGamePopupBase",  "LanguagePopupBase",     "SettingsPopupBase", "TutorialPanelPopupBase",
        "StatsPopupBase", "MeaningPopupBase"};
    return names;
}

// The meaning of a tapped word: the word, its kind and what it means.
void meaningPopup(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "MeaningPopupBase", {900, 520});
    badge(p, theme::kIconLetters, theme::kCool);
    auto* view = p.root->addComponent<MeaningView>();
    // The word itself takes the place of a title. All three labels are empty until MeaningView's
    // fields are written, and they have no localization key because their contents depend on the
    // word.
    view->word = label(p.card, "Word", "", {800, 70}, {0, 150}, style(theme::kHeading, theme::kInk, true))->getComponent<engine::Label>();
    view->kind = label(p.card, "Kind", "", {800, 40}, {0, 96}, style(theme::kSmall, theme::kInkMuted, false))->getComponent<engine::Label>();
    view->text = label(p.card, "Text", "", {780, 200}, {0, -20}, bodyStyle())->getComponent<engine::Label>();
    textButton(p.card, "CloseButton", "common_close", {300, 88}, {0, buttonRow(p)}, closer(p.panel), primaryStyle(theme::kBody));
}

// Call it once per canvas, after the menu is on it: languagePopup looks up "Menu" and its flag
// there, and a second call would add roots with the same names.
void buildPopups(Object* canvas) {
    confirmDialog(canvas);
    ratingPopup(canvas);
    simple(canvas, "VideoJokerPopupBase", theme::kIconGift, theme::kGood, "popup_video_joker_title",
           "popup_video_joker_text", "popup_video_joker_ok");
    simple(canvas, "NoVideoJokerPopupBase", theme::kIconVideo, theme::kTextMuted, "popup_no_video_title",
           "popup_no_video_text", "popup_no_video_ok");
    simple(canvas, "GunlukJokerPopupBase", theme::kIconGift, theme::kAccent, "popup_daily_joker_title",
           "popup_daily_joker_text_no_count", "popup_daily_joker_ok");
    // The menu's fade-in writes the referral text, with its numbers, before it opens this.
    Popup ref = simple(canvas, "RefJokerPopupBase", theme::kIconInvite, theme::kGood, "popup_ref_joker_title", "",
                       "popup_ref_joker_ok");
    // Fills the gap left by the empty text key, under the same name and with the same measures as
    // body() would use: 760 - 120 = 640 wide, 110 high. A plain label has no key that could
    // overwrite the composed text.
    build::label(ref.card, "Text", "", {ref.size.x - 120, 110}, {0, 0}, bodyStyle());
    sharePopup(canvas);
    languagePopup(canvas);
    settingsPopup(canvas);
    meaningPopup(canvas);
}

} // namespace scenes
