// The start scene: the splash with the game's logo, a message line and the maker's mark,
// the long-lived managers that live from here on, and the start-up sequence that moves
// on to the main menu.
#include "accounts/login_manager.h"
#include "achievements/achievement_manager.h"
#include "game_flow/sync_manager.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "requests/http_req.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/splash.h"
#include "words/sozluk_manager.h"

namespace scenes {

namespace {

template <class T>
T* manager(const std::string& name) {
    return engine::Object::create(name)->addComponent<T>();
}

// The maker's mark, shown first.
engine::Object* makerLogo(engine::Object* parent) {
    using namespace build;
    Object* o = rect(parent, "MakerLogo", {420, 70}, {0, 60});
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
    manager<LoginManager>("LoginManager");
    manager<JokerManager>("JokerManager");
    manager<SozlukManager>("SozlukManager");
    manager<AchievementManager>("AchievementManager");
    auto* sync = manager<SyncManager>("SyncManager");

    // The start screen's objects that the long-lived sign-in works with.
    Object* c = canvas("Canvas");
    auto* startScreen = c->addComponent<LoginStartScreen>();
    backdrop(c, "BgImage");

    // The maker's mark gives way to the game's logo, which rises to the top.
    Object* maker = makerLogo(c);
    maker->setLocalScale({1.5f, 1.5f, 1});
    Object* gameLogo = logo(c, "GameLogo", {0, 60}, 210);
    auto* gameFade = gameLogo->addComponent<engine::AlphaGroup>();
    gameFade->color.a = 0;
    auto* anim = c->addComponent<SplashAnim>();
    anim->makerLogo = maker->addComponent<engine::AlphaGroup>();
    anim->gameLogo = gameFade;
    anim->onFinished = [] {
        if (auto* s = SyncManager::instance.get()) s->isAnimFinished = true;
    };
    c->addComponent<SplashScreen>();
    c->addComponent<StartupManager>();
    auto* control = c->addComponent<updateControl>();

    TextStyle msg;
    msg.size = theme::kBody;
    msg.color = theme::kTextMuted;
    Object* line = label(c, "Message", "", {1100, 60}, {0, -20}, msg);
    sync->msg = line->getComponent<engine::Label>();
    Object* spin = icon(c, "Spinner", theme::kSpinner, {56, 56}, {0, -110}, theme::kAccent);
    spin->addComponent<Spinner>();

    // Shown by the start-up sequence when there is no network, or a newer version to get.
    Object* cont = textButton(c, "ContinueButton", "splash_continue_button", {440, 96}, {0, -250},
                              on(control, &updateControl::continueGame), primaryStyle(theme::kBody));
    cont->setActive(false);
    sync->continueButton = cont;
    Object* update = textButton(c, "UpdateButton", "splash_update_button", {440, 96}, {0, -250},
                                on(control, &updateControl::updateGame), secondaryStyle(theme::kBody));
    update->setActive(false);
    startScreen->updateButton = update;
}

} // namespace scenes
