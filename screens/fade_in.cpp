/*
 * The fade started by start() leads to completeCallback(), which takes the sign-in report out of
 * LoginManager and raises flags that a later update() turns into popups. The object then
 * deactivates itself, or does so straight away when there is nothing to report.
 */
#include "screens/fade_in.h"

#include "accounts/login_manager.h"
#include "game_core/popup_panel.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/tween.h"

void FadeIn::fadeIn() {
    auto* img = getComponent<engine::Image>();
    if (!img) {
        completeCallback();
        return;
    }
    const engine::Ref<FadeIn> self(this);
    engine::fadeTo(img, 0, kDuration).setDelay(kDelay).onComplete([self] {
        if (self) self->completeCallback();
    });
}

void FadeIn::completeCallback() {
    LoginManager* login = LoginManager::login.get();
    if (!login) {
        object().setActive(false);
        return;
    }
    // Copied before the reset below, because update() builds the referral text from these copies
    // after the login's own count is back at -1.
    refCount = login->referrerCount;
    refGift = login->referrerGift;
    if (login->referrerCount == -1 && login->gift == -1) {
        object().setActive(false);
        return;
    }
    if (login->referrerCount != -1) {
        login->referrerCount = -1;
        showRefPopup = true;
    }
    if (login->gift != -1) {
        login->gift = -1;
        showPopup = true;
    }
}

void FadeIn::update() {
    // Both flags stay false while the cover fades, so update() does nothing until
    // completeCallback() has raised one.
    if (!showPopup && !showRefPopup) return;
    if (showPopup) openPopup("GunlukJokerPopupBase");
    if (showRefPopup) {
        if (refPopupText) {
            // From the template of the language in use, whatever the label held before.
            std::string text = replaceAll(LocalizationManager::localized(refPopupKey), "{{kisi}}", std::to_string(refCount));
            refPopupText->text = replaceAll(std::move(text), "{{joker}}", std::to_string(refGift));
        }
        openPopup("RefJokerPopupBase");
    }
    showPopup = false;
    showRefPopup = false;
    object().setActive(false);
}
