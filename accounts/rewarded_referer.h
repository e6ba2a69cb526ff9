// The invitation link of the share popup "ShareGamePopupBase": built through the dynamic-
// link service from the player's user id, shortened, shown in the popup, and copied to the
// clipboard or handed to the share sheet.
#pragma once

#include "platform/dynamic_links.h"
#include "platform/engine.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"

#include <string>

class RewardedReferer : public engine::Behaviour<RewardedReferer> {
public:
    // Shows the link, or the error text; copy and share read the link from it.
    engine::Ref<engine::Label> linkText;
    // The scene's share sheet; the first one in the scene when not set.
    engine::Ref<engine::ShareSheet> shareSheet;

    void openLinkPopup();
    void createLink();
    void copyLink();
    void shareLink();

    // The invitation link of a player, from the deployment's referral settings and the
    // preview texts of the current language.
    [[nodiscard]] static engine::DynamicLinkComponents invitation(const std::string& userId);

    void remapRefs(const engine::CloneMap& m) override {
        linkText.remap(m);
        shareSheet.remap(m);
    }
};
