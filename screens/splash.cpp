/*
 * Plays the logo sequence, releases the sign-in's message line, fades to the main menu and waits
 * for the text table. The three components do not call one another: the animation reports through
 * onFinished, and the wait shows as a running routine. A fade needs fadeOut called frame after
 * frame.
 */
#include "screens/splash.h"

#include "accounts/login_manager.h"
#include "localization/localization_manager.h"
#include "platform/tween.h"

void SplashAnim::start() {
    engine::AlphaGroup* maker = makerLogo.get();
    engine::AlphaGroup* game = gameLogo.get();
    // A missing logo skips the animation but still reports the end, so that nothing waits on
    // onFinished for ever.
    if (!maker || !game) {
        finishedCallback();
        return;
    }
    engine::Ref<SplashAnim> self(this);
    engine::TweenHandle rise = engine::moveLocalTo(&game->object(), {0, kLogoY, 0}, kStep);
    rise.setEase(engine::Ease::OutCirc);
    // The steps run one after another: 0.8 s of hold and three steps of 0.5 s, 2.3 s in all.
    engine::sequence()
        .appendInterval(kHold)
        .append(engine::fadeTo(maker, 0, kStep))
        .append(engine::fadeTo(game, 1, kStep))
        .append(rise)
        .onComplete([self] {
            if (self) self->finishedCallback();
        });
}

void SplashAnim::finishedCallback() {
    if (makerLogo) makerLogo->object().setActive(false);
    if (onFinished) onFinished();
}

void SplashScreen::update() {
    auto* login = LoginManager::login.get();
    if (login && LoginManager::isLoggedIn && engine::time().timeSinceLevelLoad() >= splashTime)
        login->splashMessageText = nullptr;
}

void SplashScreen::fadeOut() {
    engine::Image* panel = fadeOutPanel.get();
    if (!panel) return;
    // With fadeOutTime at 0.5, a frame of 0.1 s adds 0.2 to the alpha.
    panel->color.a += engine::deltaTime() / fadeOutTime;
    if (panel->color.a > 1) {
        panel->color.a = 1;
        engine::app().loadScene("menu");
    }
}

void StartupManager::start() { startRoutine("waitForTexts", waitForTexts()); }

engine::Routine StartupManager::waitForTexts() {
    for (;;) {
        const auto* lm = LocalizationManager::localizationManager.get();
        if (lm && lm->GetIsReady()) co_return;
        co_await engine::nextFrame();
    }
}
