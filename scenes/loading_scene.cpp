// The start scene: the splash with the game's logo, a message line and the maker's mark,
// the long-lived managers that live from here on, and the start-up sequence that moves
// on to the main menu.
#include "accounts/login_manager.h"
#include "achievements/achievement_manager.h"
#include "game_flow/sync_manager.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "server/http_req.h"
#include "words/sozluk_manager.h"

namespace scenes {

namespace {

template <class T>
T* manager(const std::string& name) {
    return engine::Object::create(name)->addComponent<T>();
}

// The maker's mark at the foot of the splash.
engine::Object* makerLogo(engine::Object* parent) {
    using namespace build;
    Object* o = rect(parent, "MakerLogo", {420, 70}, {0, -372});
    image(rect(o, "Emblem", {54, 54}, {-118, 0}), theme::kCool, theme::kRing);
    glyph(o, "Wave", "\u2248", 30, {-118, 2}, theme::kCool);
    TextStyle st;
    st.size = 30;
    st.color = theme::kTextMuted;
    st.font = "heavy";
    st.align = engine::Align::Left;
    label(o, "Name", "vornlake", {260, 60}, {48, 2}, st);
    return o;
}

} // namespace

void buildLoading() {
    using namespace build;
    theme::registerSprites();
    camera();

    // The long-lived managers come first, so that the labels below find the text table.
    manager<LocalizationManager>("LocalizationManager");
    // The request channel picks the game server of the language just chosen.
    buildRequestChannel(nullptr);
    auto* login = manager<LoginManager>("LoginManager");
    manager<JokerManager>("JokerManager");
    manager<SozlukManager>("SozlukManager");
    manager<AchievementManager>("AchievementManager");
    auto* sync = manager<SyncManager>("SyncManager");

    Object* c = canvas("Canvas");
    backdrop(c, "BgImage");
    logo(c, "GameLogo", {0, 90}, 210);

    TextStyle msg;
    msg.size = theme::kBody;
    msg.color = theme::kTextMuted;
    Object* line = localLabel(c, "Message", "splash_load_game_msg", {1100, 60}, {0, -150}, msg);
    sync->msg = line->getComponent<engine::Label>();
    Object* spin = icon(c, "Spinner", theme::kSpinner, {56, 56}, {0, -232}, theme::kAccent);
    spin->addComponent<Spinner>();

    // Shown by the start-up sequence when there is no network, or a newer version to get.
    Object* cont = textButton(c, "ContinueButton", "splash_continue_button", {440, 96}, {-250, -260},
                              [] {
                                  if (SyncManager::instance) SyncManager::instance->isContinue = true;
                              },
                              primaryStyle(theme::kBody));
    cont->setActive(false);
    sync->continueButton = cont;
    Object* update = textButton(c, "UpdateButton", "splash_update_button", {440, 96}, {250, -260}, nullptr,
                                secondaryStyle(theme::kBody));
    update->setActive(false);
    login->updateButton = update;

    makerLogo(c);
}

} // namespace scenes
