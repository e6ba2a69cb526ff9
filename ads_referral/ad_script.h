// Banner, interstitial and rewarded-video adverts, and whether this player sees them.
//
// This build links no advertising SDK: nothing ever loads, so the show rules run and
// decide, but no advert appears. Rewarded videos come with the joker controls.
#pragma once

#include "platform/engine.h"

#include <string>

class AdScript : public engine::Behaviour<AdScript> {
public:
    bool premium = false;
    int intersPerc = 40;
    bool isRewardedAvailable = false;
    bool isIntersEnabled = true;
    bool isInterStarted = false;
    std::string appId;
    std::string bannerAdId;
    std::string intersitititiId;
    std::string rewardedVideoId;
    bool videoShown = false;

    void awake() override;

    void setPremium(bool pre) { premium = pre; }
    void showBanner();
    void hideBanner();
    // The interstitial show rule; true when an advert was shown.
    bool showInterstitial();
    [[nodiscard]] bool isRewardedVideoAvilable() const { return isRewardedAvailable; }

    // Whether an interstitial has loaded (never, without an SDK).
    [[nodiscard]] bool interstitialLoaded() const { return false; }
};
