// The advert component on the real main menu: the rewarded video that the Win Jokers
// control plays, its reward handed from the network's thread to the frame and on to the
// real server, the interstitial's show rule, and what premium players are spared.
#include "served_menu.h"

#include "platform/json_call.h"

#include <thread>
#include <vector>

namespace {

namespace ads = engine::ads;
using test_support::ServedMenu;

class Adverts : public ServedMenu {
public:
    // Until the network's first answers are in: the video (and the interstitial) loaded.
    void loaded() {
        seconds(static_cast<float>(ads::network().settings.loadSeconds) + 0.1f);
        ASSERT_TRUE(ads->isRewardedVideoAvilable());
    }
    [[nodiscard]] std::string stock() const {
        return std::to_string(jokers->holdComboBarJokerdCount) + " " + std::to_string(jokers->doubleWordJokerCount) + " " +
               std::to_string(jokers->tileJokerCount);
    }
};

TEST_F(Adverts, AVideoWatchedToTheEndRaisesTheStockFromTheServersReply) {
    loaded();
    EXPECT_EQ(chip(), "2 1 4");
    tap("Canvas/Menu/Icons/WinJokers");
    ASSERT_NE(at("Adverts/RewardedVideo"), nullptr) << "the video plays over the menu";
    EXPECT_FALSE(ads->isRewardedVideoAvilable());
    // The network's server part starts the video and says how long it runs; the reward
    // waits until it has run that long there, in real time.
    until([&] { return label("Adverts/RewardedVideo/Countdown") == std::to_string(test_support::kVideoSeconds); });
    EXPECT_EQ(exchanges("profile/getJokerPack"), 0);
    until([&] { return exchanges("profile/getJokerPack") == 1 && !jokers->isRoutineRunning("addPackRequest"); });
    EXPECT_EQ(stock(), "3 2 5");
    frames(1);
    EXPECT_EQ(chip(), "3 2 5");
    EXPECT_EQ(openPopup(), "VideoJokerPopupBase");
    EXPECT_TRUE(at("Adverts/RewardedVideo/Finished")->activeSelf());

    tap("Adverts/RewardedVideo/CloseButton");
    EXPECT_EQ(at("Adverts/RewardedVideo"), nullptr);
    // A new video loads after every showing.
    loaded();
}

TEST_F(Adverts, AVideoClosedEarlyEarnsNothing) {
    loaded();
    tap("Canvas/Menu/Icons/WinJokers");
    frames(10);
    tap("Adverts/RewardedVideo/CloseButton");
    until([&] { return engine::jsonCallsPending() == 0; });
    seconds(static_cast<float>(ads::network().settings.videoSeconds));
    EXPECT_EQ(exchanges("profile/getJokerPack"), 0);
    EXPECT_EQ(stock(), "2 1 4");
    EXPECT_EQ(openPopup(), "");
    EXPECT_TRUE(ads->isRewardedVideoAvilable()) << "a new video loaded";
}

TEST_F(Adverts, AVideoTheNetworkDidNotSeeRunItsLengthEarnsNothing) {
    // The countdown here runs on the frames' clock, far ahead of the wall clock: the
    // network's server part refuses the receipt, and the server the pack.
    loaded();
    tap("Canvas/Menu/Icons/WinJokers");
    until([&] { return engine::jsonCallsPending() == 0; });
    seconds(static_cast<float>(test_support::kVideoSeconds) + 0.1f);
    settleRewards();
    until([&] { return exchanges("profile/getJokerPack") == 1 && !jokers->isRoutineRunning("addPackRequest"); });
    EXPECT_EQ(stock(), "2 1 4");
    EXPECT_EQ(openPopup(), "") << "no success popup over a refused grant";
    EXPECT_EQ(toast(), LocalizationManager::localized("popup_message_video_joker_refused"));
}

TEST_F(Adverts, WithoutAVideoWinJokersSaysThereIsNone) {
    // Pressed before the network's first answer.
    tap("Canvas/Menu/Icons/WinJokers");
    EXPECT_EQ(openPopup(), "NoVideoJokerPopupBase");
    EXPECT_EQ(at("Adverts/RewardedVideo"), nullptr);
    EXPECT_EQ(stock(), "2 1 4");
}

TEST_F(Adverts, AFailedLoadIsNotFollowedByAnother) {
    ads::network().settings.fillRate = 0;
    const int loads = ads::network().loads();
    seconds(static_cast<float>(ads::network().settings.loadSeconds) * 3);
    EXPECT_FALSE(ads->isRewardedVideoAvilable());
    EXPECT_FALSE(ads->interstitial->isLoaded());
    EXPECT_EQ(ads::network().loads(), loads);
    EXPECT_FALSE(ads->showRewardedVideo()) << "nothing to show";
}

TEST_F(Adverts, TwoRewardsBeforeAFrameHandOutOne) {
    const auto token = engine::auth().freshIdToken();
    ASSERT_TRUE(token);
    const std::string receipt = test_support::watchVideo(static_cast<std::uint16_t>(server->port()), *token);
    std::vector<std::thread> network;
    for (int i = 0; i < 2; ++i) network.emplace_back([this, &receipt] { ads->onVideoRewarded({"jokers", 1, receipt}); });
    for (auto& t : network) t.join();
    frames(1);
    EXPECT_TRUE(jokers->isRoutineRunning("addPackRequest"));
    settleRewards();
    frames(1);
    EXPECT_EQ(exchanges("profile/getJokerPack"), 1);
    EXPECT_EQ(stock(), "3 2 5");
}

TEST_F(Adverts, TheRewardArrivesOnAThreadOfTheNetwork) {
    loaded();
    std::thread::id rewardedOn;
    std::string receipt;
    auto& video = ads::network().rewardedVideo();
    const auto id = video.onRewarded.subscribe([&](const ads::Reward& r) {
        rewardedOn = std::this_thread::get_id();
        receipt = r.transactionId;
    });
    ASSERT_TRUE(ads->showRewardedVideo());
    until([&] { return rewardedOn != std::thread::id(); });
    video.onRewarded.unsubscribe(id);
    EXPECT_NE(rewardedOn, std::this_thread::get_id());
    EXPECT_FALSE(receipt.empty()) << "with the network's receipt";
    until([&] { return exchanges("profile/getJokerPack") == 1 && !jokers->isRoutineRunning("addPackRequest"); });
    EXPECT_EQ(stock(), "3 2 5");
}

TEST_F(Adverts, TheInterstitialRuleSkipsOneShowWhenDisabled) {
    loaded();
    ads->intersPerc = 100;
    ads->isIntersEnabled = false;
    EXPECT_FALSE(ads->showInterstitial());
    EXPECT_TRUE(ads->isIntersEnabled);
    EXPECT_FALSE(ads->isInterStarted);
    EXPECT_EQ(at("Adverts/Interstitial"), nullptr);

    EXPECT_TRUE(ads->showInterstitial());
    EXPECT_TRUE(ads->isInterStarted);
    ASSERT_NE(at("Adverts/Interstitial"), nullptr);
    EXPECT_FALSE(at("Adverts/Interstitial/CloseButton")->activeSelf()) << "not closable at once";
    const auto shown = ads->interstitial;
    seconds(static_cast<float>(ads::network().settings.closeAfterSeconds) + 0.1f);
    tap("Adverts/Interstitial/CloseButton");
    EXPECT_EQ(at("Adverts/Interstitial"), nullptr);
    EXPECT_NE(ads->interstitial, shown) << "a new interstitial loads after a close";
    EXPECT_FALSE(ads->interstitial->isLoaded());

    ads->intersPerc = 0;
    loaded();
    EXPECT_FALSE(ads->showInterstitial()) << "the draw says no";
}

TEST_F(Adverts, APremiumPlayerGetsNoInterstitialButStillAVideo) {
    loaded();
    ads->intersPerc = 100;
    ads->setPremium(true);
    ASSERT_TRUE(ads->interstitial->isLoaded());
    EXPECT_FALSE(ads->showInterstitial());
    EXPECT_EQ(at("Adverts/Interstitial"), nullptr);
    ads->showBanner();
    EXPECT_FALSE(ads->bannerView->shown());
    tap("Canvas/Menu/Icons/WinJokers");
    EXPECT_NE(at("Adverts/RewardedVideo"), nullptr);
}

TEST_F(Adverts, APlayerPremiumAtTheStartLoadsOnlyTheVideo) {
    ads::network().reset();
    engine::Object* o = engine::Object::create("PremiumAds");
    auto* premium = o->addComponent<AdScript>();
    premium->premium = true;
    frames(1);
    EXPECT_EQ(premium->interstitial, nullptr);
    EXPECT_EQ(premium->bannerView, nullptr);
    EXPECT_EQ(ads::network().loads(), 1);
    // Every request lists the emulator and the deployment's test devices.
    const auto& devices = ads::network().lastRequest().testDevices;
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.front(), ads::kEmulator);
}

} // namespace
