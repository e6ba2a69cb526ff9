// The house advertising network: loads that answer late or find nothing, adverts that are
// objects of the screen pressed through the pointer, and the video's reward from a thread
// of the network.
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace ads = engine::ads;
using engine::Object;

// A power of two, so frame times add up exactly and the waits below do not drift from rounding.
constexpr float kDt = 1.f / 64;

// The network is shared by the whole process, so it is reset before and after each test. The
// engine is a member of the fixture and therefore still exists when TearDown runs.
class AdNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first because it also undoes the initialisation; a network left in that
        // state refuses loads.
        ads::network().reset();
        ads::network().initialize("test-app");
        auto& s = ads::network().settings;
        // With a rate of 1 every load finds an advert, so the tests do not depend on chance. The
        // short times below are what the waits in the tests are measured against.
        s.fillRate = 1;
        s.loadSeconds = 0.5;
        s.videoSeconds = 3;
        s.closeAfterSeconds = 1;
    }
    void TearDown() override { ads::network().reset(); }

    void seconds(double s) {
        // Rounds to the nearest whole frame: 0.6 s is 38.4 frames, so 38 run, or about 0.594 s.
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5); ++i) e.frame(kDt, kDt);
    }
    // A press and release on an object's centre, through the engine's pointer.
    void tap(Object* o) {
        // A failed assertion leaves only this helper, and the calling test carries on after it.
        ASSERT_NE(o, nullptr);
        const engine::Rect r = engine::screenRect(*o);
        const engine::Vec2 p{r.x + r.w / 2, r.y + r.h / 2};
        // A frame runs after the press and another after the release, so the engine handles them
        // as separate steps.
        e.pointerDown(p);
        e.frame(kDt, kDt);
        e.pointerUp(p);
        e.frame(kDt, kDt);
    }
    // Gives null for a path with no object, which the tests use to show that an advert is gone.
    [[nodiscard]] Object* at(const std::string& path) const { return e.findPath(path); }

    engine::Engine e;
    const ads::Request request{{ads::kEmulator}};
};

TEST_F(AdNetwork, LoadsAnswerAfterTheirDelayAsTheFillRateSays) {
    // The two ends of the range, where the outcome is certain: both loads succeed, or both fail.
    for (const double fill : {1.0, 0.0}) {
        SCOPED_TRACE(fill);
        ads::network().settings.fillRate = fill;
        auto& video = ads::network().rewardedVideo();
        auto inter = ads::Interstitial::create("inter");
        int loaded = 0, failed = 0;
        for (auto* ev : {&video.onLoaded, &inter->onLoaded}) ev->subscribe([&] { ++loaded; });
        for (auto* ev : {&video.onFailedToLoad, &inter->onFailedToLoad}) ev->subscribe([&](const std::string&) { ++failed; });
        video.load(request, "video");
        inter->load(request);
        // Runs 26 frames, about 0.41 s, which is short of the 0.5 s delay; the 13 frames of the
        // next wait bring it to about 0.61 s.
        seconds(0.4);
        EXPECT_EQ(loaded + failed, 0) << "no answer before the delay";
        seconds(0.2);
        EXPECT_EQ(loaded, fill > 0 ? 2 : 0);
        EXPECT_EQ(failed, fill > 0 ? 0 : 2);
        EXPECT_EQ(video.isLoaded(), fill > 0);
        EXPECT_EQ(inter->isLoaded(), fill > 0);
        // The video belongs to the network and outlives this pass, while its handlers hold
        // references to the pass's counters. Left subscribed, they would write to variables that
        // no longer exist.
        video.onLoaded.clear();
        video.onFailedToLoad.clear();
    }
}

TEST_F(AdNetwork, NothingShowsWithoutALoadedAdvert) {
    auto inter = ads::Interstitial::create("inter");
    EXPECT_FALSE(inter->show());
    EXPECT_FALSE(ads::network().rewardedVideo().show());
    // Leaves the network uninitialised, so the load below must fail.
    ads::network().reset();
    auto late = ads::Interstitial::create("inter");
    std::string reason;
    late->onFailedToLoad.subscribe([&](const std::string& r) { reason = r; });
    late->load(request);
    // No frame has run since the load, so the reason can only have come from inside the call.
    EXPECT_NE(reason, "") << "a network that was not initialised answers at once";
    EXPECT_EQ(at("Adverts/Interstitial"), nullptr);
}

TEST_F(AdNetwork, AnInterstitialCanBeClosedOnceItsWaitIsOver) {
    auto inter = ads::Interstitial::create("inter");
    int opened = 0, closed = 0;
    inter->onOpening.subscribe([&] { ++opened; });
    inter->onClosed.subscribe([&] { ++closed; });
    inter->load(request);
    seconds(0.6);
    ASSERT_TRUE(inter->show());
    EXPECT_EQ(opened, 1);
    Object* card = at("Adverts/Interstitial");
    ASSERT_NE(card, nullptr);
    // During the wait the close button is hidden and the countdown shows the 1 second that was
    // set.
    EXPECT_FALSE(at("Adverts/Interstitial/CloseButton")->activeSelf());
    EXPECT_EQ(at("Adverts/Interstitial/Countdown")->getComponent<engine::Label>()->text, "1");
    inter->close();
    EXPECT_TRUE(inter->showing()) << "too early to close";
    // Runs 67 frames, about 1.05 s, just past the wait of 1 s.
    seconds(1.05);
    EXPECT_FALSE(at("Adverts/Interstitial/Countdown")->activeSelf());
    tap(at("Adverts/Interstitial/CloseButton"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(inter->isLoaded()) << "a shown advert is spent";
    EXPECT_EQ(at("Adverts/Interstitial"), nullptr);
}

TEST_F(AdNetwork, AVideoRewardsFromItsOwnThreadOnlyWhenWatchedToTheEnd) {
    auto& video = ads::network().rewardedVideo();
    std::vector<std::thread::id> rewards;
    int completed = 0, closed = 0;
    // Records which thread runs the handler, to be compared with the test's own thread further
    // down.
    video.onRewarded.subscribe([&](const ads::Reward&) { rewards.push_back(std::this_thread::get_id()); });
    video.onCompleted.subscribe([&] { ++completed; });
    video.onClosed.subscribe([&] { ++closed; });

    // Closed early: nothing earned.
    video.load(request, "video");
    seconds(0.6);
    ASSERT_TRUE(video.show());
    // Two of the three seconds have played, which is why the countdown reads 1.
    seconds(2);
    EXPECT_EQ(at("Adverts/RewardedVideo/Countdown")->getComponent<engine::Label>()->text, "1");
    tap(at("Adverts/RewardedVideo/CloseButton"));
    // Goes past the moment the video would have ended, so a reward that was merely late would be
    // noticed.
    seconds(2);
    EXPECT_TRUE(rewards.empty());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(video.isLoaded()) << "a closed video needs a new load";

    // Watched to the end.
    video.load(request, "video");
    seconds(0.6);
    ASSERT_TRUE(video.show());
    seconds(3.1);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_NE(rewards[0], std::this_thread::get_id()) << "off the main thread";
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(at("Adverts/RewardedVideo/Finished")->activeSelf());
    tap(at("Adverts/RewardedVideo/CloseButton"));
    EXPECT_EQ(closed, 2);
    // Closing after the end must not pay out a second time.
    EXPECT_EQ(rewards.size(), 1u);
}

TEST_F(AdNetwork, RequestsListingThisDeviceGetTestAdvertsInTheScenesLooks) {
    std::vector<bool> tested;
    ads::Views views;
    // Builds the advert's look inside the layer it is given and notes whether the network marked
    // the advert as a test.
    views.interstitial = [&](Object* layer, const ads::AdInfo& info) {
        tested.push_back(info.test);
        ads::Card c;
        Object* close = Object::create("Close", layer);
        close->setRect({80, 80});
        close->addComponent<engine::Image>();
        close->addComponent<engine::Button>();
        // The returned button is what the network listens to: the tap below closes the advert with
        // no handler added here.
        c.closeButton = close;
        return c;
    };
    ads::network().setViews(views);
    // The first request lists the emulator, which is this device, and yields a test advert; the
    // second lists another device and does not.
    for (const ads::Request& r : {request, ads::Request{{"another-device"}}}) {
        auto inter = ads::Interstitial::create("inter");
        inter->load(r);
        seconds(0.6);
        ASSERT_TRUE(inter->show());
        EXPECT_NE(at("Adverts/Interstitial/Close"), nullptr);
        seconds(1.1);
        tap(at("Adverts/Interstitial/Close"));
        EXPECT_FALSE(inter->showing());
    }
    EXPECT_EQ(tested, (std::vector<bool>{true, false}));
    EXPECT_EQ(ads::network().lastRequest().testDevices, std::vector<std::string>{"another-device"});
}

TEST_F(AdNetwork, TheBannerStripsAcrossTheTopWhileShown) {
    auto banner = ads::Banner::create("banner", ads::Banner::Size::Standard, ads::Banner::Position::Top);
    banner->hide();
    banner->load(request);
    // The request to show is remembered: nothing appears yet, and the strip comes up when the load
    // finishes, with no second call.
    banner->show();
    EXPECT_EQ(at("Adverts/Banner"), nullptr) << "not before it has loaded";
    seconds(0.6);
    ASSERT_TRUE(banner->shown());
    Object* strip = at("Adverts/Banner");
    ASSERT_NE(strip, nullptr);
    const engine::Rect r = engine::screenRect(*strip);
    // A top edge at 0 and a centre at half the screen's width, each within half a unit, place the
    // strip at the top middle.
    EXPECT_NEAR(r.y, 0, 0.5f);
    EXPECT_NEAR(r.x + r.w / 2, e.screenWidth() / 2.f, 0.5f);
    banner->hide();
    // Hiding switches the strip off but keeps the object, so the pointer can still be read.
    EXPECT_FALSE(strip->activeSelf());
}

} // namespace
