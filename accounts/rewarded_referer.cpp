/*
 * Builds a player's invitation link, has it shortened, and puts the result or an error text in a
 * label. The work runs through two asynchronous answers, first the sign-in token and then the
 * short link, and either may come after the component is gone. Copying and sharing take their text
 * from the label, so the label is the only place the link is kept.
 */
#include "accounts/rewarded_referer.h"

#include "accounts/login_manager.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/auth_service.h"
#include "platform/platform.h"

engine::DynamicLinkComponents RewardedReferer::invitation(const std::string& userId) {
    const auto& p = engine::platform();
    const std::string site = p.setting("client.fallbackUrl");
    engine::DynamicLinkComponents c;
    // The player's id travels in the refId query parameter: for the id u7 the link ends in
    // "?refId=u7".
    c.link = p.setting("client.referralBaseUrl") + "?refId=" + userId;
    c.domainUriPrefix = p.setting("client.dynamicLinkDomain");
    c.ios = {"com.vornlake.qorgame", site, "1.0.0"};
    c.ipad = {"com.vornlake.qorgame", site};
    c.android = {"com.vornlake.qor", site, 1};
    c.social = {LocalizationManager::localized("popup_message_share_game_link_tittle"),
                LocalizationManager::localized("popup_message_share_game_link_description"),
                p.setting("client.previewImageUrl")};
    return c;
}

void RewardedReferer::openLinkPopup() {
    (void)openPopup("ShareGamePopupBase");
    // The popup is opened first and the label is filled later, when the link service answers.
    createLink();
}

void RewardedReferer::createLink() {
    const std::string longLink = invitation(LoginManager::userId).longDynamicLink();
    // The callbacks hold this Ref instead of a bare pointer, and get() tells them whether the
    // component still exists.
    engine::Ref<RewardedReferer> self(this);
    // The link service makes short links for a signed-in player only.
    engine::auth().getIdToken(false, [self, longLink](const engine::AuthResult<std::string>& token) {
        const auto shown = [self](const engine::ShortLink& r) {
            RewardedReferer* me = self.get();
            if (!me || !me->linkText) return;
            // The service's warnings are not shown.
            me->linkText->text = r.ok() ? r.url : LocalizationManager::localized("popup_message_share_game_link_error");
        };
        // Tested before the request as well, so no short link is asked for on behalf of a
        // component that is gone.
        if (!self.get()) return;
        if (!token.ok()) {
            // A failed token is turned into a faulted short link, so both kinds of failure reach
            // the label through the same handler.
            engine::ShortLink none;
            none.faulted = true;
            return shown(none);
        }
        engine::dynamicLinks().shortenLink(longLink, engine::ShortPathLength::Short, shown, *token.value);
    });
}

void RewardedReferer::copyLink() {
    if (!linkText) return;
    engine::setClipboardText(linkText->text);
    showLocalisedMessage("popup_message_share_game_link_copied");
}

void RewardedReferer::shareLink() {
    if (!linkText) return;
    // A sheet found in the scene is kept, so later shares need no new search.
    if (!shareSheet) shareSheet = engine::app().findComponent<engine::ShareSheet>();
    engine::ShareSheet* sheet = shareSheet.get();
    if (!sheet) return;
    sheet->share(replaceAll(LocalizationManager::localized("popup_message_share_game_body"), "{{link}}", linkText->text),
                 LocalizationManager::localized("popup_message_share_game_tittle"));
}
