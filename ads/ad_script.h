// Banner, interstitial and rewarded-video adverts through the advertising network, and
// whether this player sees them; the rewarded video's reward becomes a joker pack.
//
// A premium player (adverts switched off on the server) gets no banner or interstitial;
// rewarded videos stay available. The network may report the reward on a thread of its
// own: that handler only raises videoShown under threadLock, and the next frame hands the
// reward out on the main thread.
#pragma once

#include "platform/ads.h"
#include "platform/engine.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A lock that a copy of its component gets anew.
struct ThreadLock {
    std::mutex mutex;
    ThreadLock() = default;
    ThreadLock(const ThreadLock&) {}
    ThreadLock& operator=(const ThreadLock&) { return *this; }
};

// What undoes a component's listeners on the network; a copy of the component has none.
struct Subscriptions {
    std::vector<std::function<void()>> undo;
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) {}
    Subscriptions& operator=(const Subscriptions&) { return *this; }
};

class AdScript : public engine::Behaviour<AdScript> {
public:
    std::shared_ptr<engine::ads::Interstitial> interstitial;
    engine::ads::RewardedVideo* rewardBasedVideo = nullptr;
    std::shared_ptr<engine::ads::Banner> bannerView;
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
    // The network's receipt of the video that earned the reward; guarded like videoShown.
    std::string videoReceipt;
    ThreadLock threadLock;
    // The emulator marker and the deployment's test devices, on every request.
    std::vector<std::string> testDevices;

    ~AdScript() override { unsubscribe(); }

    // The advert component that did the set-up: the live controller's.
    [[nodiscard]] static AdScript* live() { return live_.get(); }

    // The set-up runs once every component of the object is awake, so that it reads the
    // premium flag the game controller sets at its own creation.
    void start() override;
    // Hands out a reward the network reported since the last frame.
    void update() override;
    void onDestroy() override { unsubscribe(); }

    void setPremium(bool pre) { premium = pre; }
    void showBanner();
    void hideBanner();
    // The interstitial show rule; true when an advert was shown.
    bool showInterstitial();
    [[nodiscard]] bool isRewardedVideoAvilable() const { return isRewardedAvailable; }
    bool showRewardedVideo();
    // The back key on an advert on view closes it as its close control does (an
    // interstitial only once it may be closed); true when an advert was on view.
    bool closeOnBack();

    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();

    // The rewarded video's events.
    void onVideoLoaded();
    void onVideoFailedToLoad(const std::string& reason);
    void onVideoOpening();
    void onVideoStarted();
    // May run on a thread of the network.
    void onVideoRewarded(const engine::ads::Reward& reward);
    void onVideoCompleted();
    void onVideoClosed();
    void onVideoLeftApplication();

    // The request every load carries.
    [[nodiscard]] engine::ads::Request request() const;

private:
    void unsubscribe();
    static inline engine::Ref<AdScript> live_;
    Subscriptions subscriptions_;
};

// Gives an advert-related button the pair of sprites (pictures that carry text) of the
// current language: its image and its disabled look.
class LocalizedAdsButton : public engine::Behaviour<LocalizedAdsButton> {
public:
    std::string activeSpriteTR, disabledSpriteTR, activeSpriteEN, disabledSpriteEN;
    void onEnable() override;
};
