/*
 * Answers the game's advert calls without an advertising SDK: the ids are read at awake, and
 * banner calls only write a log line. The interstitial call still applies the skip-once flag, the
 * premium check and the random draw.
 */
#include "ads_referral/ad_script.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"

void AdScript::awake() {
    const auto& p = engine::platform();
    appId = p.setting("client.adAppId");
    bannerAdId = p.setting("client.bannerAdId");
    intersitititiId = p.setting("client.interstitialAdId");
    rewardedVideoId = p.setting("client.rewardedVideoId");
    engine::logInfo("adverts: no advertising SDK in this build; banners and interstitials for {} are never shown",
                    appId);
}

void AdScript::showBanner() {
    if (premium) return;
    engine::logDebug("adverts: no SDK, banner {} not shown", bannerAdId);
}

void AdScript::hideBanner() {
    if (premium) return;
    engine::logDebug("adverts: no SDK, no banner to hide");
}

bool AdScript::showInterstitial() {
    // Swallows one call and re-arms, before premium is looked at.
    if (!isIntersEnabled) {
        isIntersEnabled = true;
        return false;
    }
    if (premium) return false;
    const int draw = engine::random().rangeInt(0, 100);
    if (draw < intersPerc && interstitialLoaded()) {
        isInterStarted = true;
        return true;
    }
    // Logged only for a winning draw: with intersPerc at 40, a draw of 12 is logged and 75 is not.
    if (draw < intersPerc) engine::logInfo("adverts: interstitial due but none loaded (no advertising SDK)");
    return false;
}
