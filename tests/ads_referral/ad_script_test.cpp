// The advert component on the real main menu: the rewarded video that the Win Jokers
// control plays, its reward handed from the network's thread to the frame and on to the
// real server, the interstitial's show rule, and what premium players are spared.
#include "served_menu.h"

#include <thread>
#include <vector>

namespace {

namespace ads = engine::ads;
using test_support::ServedMenu;

// Two different things are called `ads` here: before `::` it is the namespace alias, since that
// lookup ignores variables, and before `->` it is the component the fixture inherits.
class Adverts : public ServedMenu {
public:
    // Until the network's first answers are in: the video (and the interstitial) loaded.
    void loaded() {
        seconds(static_cast<float>(ads::network().settings.loadSeconds) + 0.1f);
        // A failed ASSERT returns from this helper only, so the calling test carries on after it.
        ASSERT_TRUE(ads->isRewardedVideoAvilable());
    }
    // Written in the same order and spacing as the menu's chip text, so one literal such as "2 1
    // 4" checks both the stored counts and what is drawn.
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
    const float length = static_cast<float>(ads::network().settings.videoSeconds);
    // Stops one second short of the end: a 10-second video, say, has run 9 and shows "1", with
    // nothing yet asked of the server.
    seconds(length - 1);
    EXPECT_EQ(label("Adverts/RewardedVideo/Countdown"), "1");
    EXPECT_EQ(exchanges("profile/getJokerPack"), 0);
    // Together with the wait above this makes length + 0.1, just past the end of the video.
    seconds(1.1f);
    settleRewards();
    EXPECT_EQ(exchanges("profile/getJokerPack"), 1);
    EXPECT_EQ(stock(), "3 2 5");
    // The counts are already raised; the chip and the popup are checked after one more frame.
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
    // Must stay shorter than videoSeconds, or the video would end and earn its reward before the
    // close.
    seconds(5);
    tap("Adverts/RewardedVideo/CloseButton");
    // A whole video length more, so a countdown that outlived the close would run out and show up
    // in the checks below.
    seconds(static_cast<float>(ads::network().settings.videoSeconds));
    EXPECT_EQ(exchanges("profile/getJokerPack"), 0);
    EXPECT_EQ(stock(), "2 1 4");
    EXPECT_EQ(openPopup(), "");
    EXPECT_TRUE(ads->isRewardedVideoAvilable()) << "a new video loaded";
}

TEST_F(Adverts, WithoutAVideoWinJokersSaysThereIsNone) {
    // Pressed before the network's first answer.
    tap("Canvas/Menu/Icons/WinJokers");
    EXPECT_EQ(openPopup(), "NoVideoJokerPopupBase");
    EXPECT_EQ(at("Adverts/RewardedVideo"), nullptr);
    EXPECT_EQ(stock(), "2 1 4");
}

TEST_F(Adverts, AFailedLoadIsNotFollowedByAnother) {
    // Set before any time passes, so the loads already requested at the start are the ones that
    // fail.
    ads::network().settings.fillRate = 0;
    const int loads = ads::network().loads();
    // Three load times leave room for a retry to be requested and counted.
    seconds(static_cast<float>(ads::network().settings.loadSeconds) * 3);
    EXPECT_FALSE(ads->isRewardedVideoAvilable());
    EXPECT_FALSE(ads->interstitial->isLoaded());
    EXPECT_EQ(ads::network().loads(), loads);
    EXPECT_FALSE(ads->showRewardedVideo()) << "nothing to show";
}

TEST_F(Adverts, TwoRewardsBeforeAFrameHandOutOne) {
    std::vector<std::thread> network;
    for (int i = 0; i < 2; ++i) network.emplace_back([this] { ads->onVideoRewarded({"jokers", 1}); });
    // Both rewards must be in before the frame runs; otherwise they could fall in separate frames
    // and the test would prove nothing about merging them.
    for (auto& t : network) t.join();
    frames(1);
    EXPECT_TRUE(jokers->isRoutineRunning("addPackRequest"));
    settleRewards();
    frames(1);
    EXPECT_EQ(exchanges("profile/getJokerPack"), 1);
    // One pack adds one of each joker; two would have given "4 3 6".
    EXPECT_EQ(stock(), "3 2 5");
}

TEST_F(Adverts, TheRewardArrivesOnAThreadOfTheNetwork) {
    loaded();
    std::thread::id rewardedOn;
    auto& video = ads::network().rewardedVideo();
    const auto id = video.onRewarded.subscribe([&](const ads::Reward&) { rewardedOn = std::this_thread::get_id(); });
    ASSERT_TRUE(ads->showRewardedVideo());
    seconds(static_cast<float>(ads::network().settings.videoSeconds) + 0.1f);
    // The handler holds a reference to a local of this test, so it is removed before that local
    // goes away.
    video.onRewarded.unsubscribe(id);
    // A default-constructed id stands for no thread, so this fails if the handler never ran.
    EXPECT_NE(rewardedOn, std::thread::id());
    EXPECT_NE(rewardedOn, std::this_thread::get_id());
    settleRewards();
    EXPECT_EQ(stock(), "3 2 5");
}

TEST_F(Adverts, TheInterstitialRuleSkipsOneShowWhenDisabled) {
    loaded();
    // At 100 the draw cannot refuse, which leaves the flag as the reason for the refusal below.
    ads->intersPerc = 100;
    ads->isIntersEnabled = false;
    EXPECT_FALSE(ads->showInterstitial());
    // The refused call itself turns the flag back on, so just one show is skipped.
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
    // Gives the new interstitial time to load, so the refusal comes from the draw and not from a
    // missing advert.
    loaded();
    EXPECT_FALSE(ads->showInterstitial()) << "the draw says no";
}

TEST_F(Adverts, APremiumPlayerGetsNoInterstitialButStillAVideo) {
    loaded();
    ads->intersPerc = 100;
    // Premium only after loading: an interstitial is ready, and still it is not shown.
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
    // Clears the count left by the fixture's own component, so the single load below belongs to
    // the new one.
    ads::network().reset();
    engine::Object* o = engine::Object::create("PremiumAds");
    auto* premium = o->addComponent<AdScript>();
    // Must be set before the first frame, when the component makes its requests.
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
