// Sections: [set-up], [requests], [showing], [rewarded video], [language sprites].
#include "ads/ad_script.h"

#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/ui.h"

#include <utility>

namespace ads = engine::ads;

// --- [set-up] -----------------------------------------------------------------------------

void AdScript::start() {
    const auto& p = engine::platform();
    appId = p.setting("client.adAppId");
    bannerAdId = p.setting("client.bannerAdId");
    intersitititiId = p.setting("client.interstitialAdId");
    rewardedVideoId = p.setting("client.rewardedVideoId");
    // The list is assigned afresh and then extended, so running the set-up again does not pile up
    // duplicates.
    testDevices = {ads::kEmulator};
    const auto& all = p.settings();
    // Each level is checked before it is read, because the setting is optional. Entries that are
    // not strings are skipped: ["a", 5] adds one device.
    if (all.contains("client") && all["client"].is_object() && all["client"].contains("adTestDevices")) {
        const auto& list = all["client"]["adTestDevices"];
        if (list.is_array())
            for (const auto& d : list)
                if (d.is_string()) testDevices.push_back(d.get<std::string>());
    }

    auto& network = ads::network();
    network.initialize(appId);
    // From here live() and the published values below answer for this component.
    live_ = this;
    rewardBasedVideo = &network.rewardedVideo();
    // Drops the listeners of an earlier set-up, so that an event does not reach its handler twice.
    unsubscribe();
    auto& v = *rewardBasedVideo;
    // Pairs each subscription with the call that undoes it. The event is held by reference, so the
    // undo list has to run while the network's video object still exists.
    const auto keep = [this](auto& event, auto id) {
        subscriptions_.undo.push_back([&event, id] { event.unsubscribe(id); });
    };
    keep(v.onFailedToLoad, v.onFailedToLoad.subscribe([this](const std::string& r) { onVideoFailedToLoad(r); }));
    keep(v.onRewarded, v.onRewarded.subscribe([this](const ads::Reward& r) { onVideoRewarded(r); }));
    keep(v.onClosed, v.onClosed.subscribe([this] { onVideoClosed(); }));
    keep(v.onCompleted, v.onCompleted.subscribe([this] { onVideoCompleted(); }));
    keep(v.onLeavingApplication, v.onLeavingApplication.subscribe([this] { onVideoLeftApplication(); }));
    keep(v.onLoaded, v.onLoaded.subscribe([this] { onVideoLoaded(); }));
    keep(v.onOpening, v.onOpening.subscribe([this] { onVideoOpening(); }));
    keep(v.onStarted, v.onStarted.subscribe([this] { onVideoStarted(); }));

    // The flag is read once here. If premium is switched off later, bannerView stays empty and
    // showBanner does nothing until RequestBanner is called.
    if (!premium) {
        RequestBanner();
        RequestInterstitial();
    }
    RequestRewardBasedVideo();

    auto& e = engine::app();
    // The callbacks capture nothing and look up live_ at each call, so they give a null value when
    // no component is live.
    e.publish("AdScript.premium", [] { return live_ ? nlohmann::json(live_->premium) : nlohmann::json(); });
    e.publish("AdScript.isRewardedAvailable",
              [] { return live_ ? nlohmann::json(live_->isRewardedAvailable) : nlohmann::json(); });
}

void AdScript::unsubscribe() {
    // An unsubscribe waits for a reward being raised on the network's thread.
    for (auto& undo : subscriptions_.undo) undo();
    // Emptied so that a repeated call does nothing: onDestroy and the destructor both come here.
    subscriptions_.undo.clear();
}

ads::Request AdScript::request() const { return {testDevices}; }

// --- [requests] ---------------------------------------------------------------------------

void AdScript::RequestBanner() {
    bannerView = ads::Banner::create(bannerAdId, ads::Banner::Size::Standard, ads::Banner::Position::Top);
    // Hidden before loading, so the banner stays off the screen until showBanner is called.
    bannerView->hide();
    bannerView->load(request());
}

void AdScript::RequestInterstitial() {
    interstitial = ads::Interstitial::create(intersitititiId);
    interstitial->onFailedToLoad.subscribe([](const std::string& reason) {
        engine::logInfo("adverts: no interstitial ({})", reason);
    });
    // Closing an interstitial requests its successor, which keeps one on the way for the next
    // show.
    interstitial->onClosed.subscribe([this] { RequestInterstitial(); });
    interstitial->load(request());
}

void AdScript::RequestRewardBasedVideo() {
    if (rewardBasedVideo) rewardBasedVideo->load(request(), rewardedVideoId);
}

// --- [showing] ----------------------------------------------------------------------------

void AdScript::showBanner() {
    if (premium || !bannerView) return;
    bannerView->show();
}

void AdScript::hideBanner() {
    if (premium || !bannerView) return;
    bannerView->hide();
}

bool AdScript::showInterstitial() {
    // A lowered flag suppresses one call and raises itself again, so the call after it follows the
    // normal rule.
    if (!isIntersEnabled) {
        isIntersEnabled = true;
        return false;
    }
    if (premium) return false;
    const int draw = engine::random().rangeInt(0, 100);
    // With intersPerc at 40, a draw of 39 shows the advert and a draw of 40 does not. A winning
    // draw with nothing loaded also returns false.
    if (draw < intersPerc && interstitial && interstitial->isLoaded()) {
        isInterStarted = true;
        interstitial->show();
        return true;
    }
    return false;
}

bool AdScript::showRewardedVideo() {
    if (!rewardBasedVideo || !rewardBasedVideo->isLoaded()) return false;
    // Lowered as the loaded video is used up; onVideoLoaded raises it again when the next one
    // arrives.
    isRewardedAvailable = false;
    rewardBasedVideo->show();
    return true;
}

bool AdScript::closeOnBack() {
    if (interstitial && interstitial->showing()) {
        interstitial->close();
        // Returned whether or not close() took effect, so the caller knows an advert was on view.
        return true;
    }
    if (rewardBasedVideo && rewardBasedVideo->showing()) {
        rewardBasedVideo->close();
        return true;
    }
    return false;
}

// --- [rewarded video] ---------------------------------------------------------------------

void AdScript::onVideoLoaded() { isRewardedAvailable = true; }

void AdScript::onVideoFailedToLoad(const std::string& reason) {
    // No new load follows a failed one: no video for the rest of the run.
    engine::logInfo("adverts: no rewarded video ({})", reason);
}

void AdScript::onVideoOpening() {}
void AdScript::onVideoStarted() {}

void AdScript::onVideoRewarded(const ads::Reward& reward) {
    // The server decides the reward against the network's receipt; the network's amount
    // is not used.
    std::lock_guard lock(threadLock.mutex);
    // The flag and the receipt change under one lock, so update() cannot see the flag raised with
    // the receipt still unwritten.
    videoShown = true;
    videoReceipt = reward.transactionId;
}

void AdScript::onVideoCompleted() {}

// Requests the next video once this one is closed, whether or not it earned a reward.
void AdScript::onVideoClosed() { RequestRewardBasedVideo(); }

void AdScript::onVideoLeftApplication() {}

void AdScript::update() {
    // Declared outside the locked block so the receipt outlives it: the lock is released before
    // addPack runs, and the network's thread does not wait on the joker manager.
    std::string receipt;
    {
        std::lock_guard lock(threadLock.mutex);
        if (!videoShown) return;
        // Lowering the flag and emptying the receipt together make each raised flag lead to one
        // hand-out, even if the next frame comes before another video.
        videoShown = false;
        receipt = std::exchange(videoReceipt, {});
    }
    // The joker manager opens "VideoJokerPopupBase" once the server has granted the pack.
    if (auto* j = JokerManager::jokers.get()) j->addPack(std::move(receipt));
    else engine::logError("adverts: a video was watched but there is no joker manager to reward it");
}

// --- [language sprites] -------------------------------------------------------------------

void LocalizedAdsButton::onEnable() {
    const auto* lm = LocalizationManager::localizationManager.get();
    // Turkish is the choice when there is no localization manager; with one, any language other
    // than "tr" gets the English sprites.
    const bool turkish = lm ? lm->currentLanguage == "tr" : true;
    if (auto* img = getComponent<engine::Image>()) img->sprite = turkish ? activeSpriteTR : activeSpriteEN;
    if (auto* b = getComponent<engine::Button>()) b->disabledSprite = turkish ? disabledSpriteTR : disabledSpriteEN;
}
