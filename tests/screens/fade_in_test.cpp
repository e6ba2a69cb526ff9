// The main menu's fade-in: the cover fades and goes, and opens the daily gift and the
// referral popups for what the server reported, once.
#include "shell_fixture.h"

#include "screens/fade_in.h"

namespace {

using shelltest::Shell;

// Runs FadeIn on a hand-made canvas and checks which popups it opens from the values LoginManager
// holds. The popups and the login values have to be in place before frames are stepped past the
// delay and the fade. One test walks through a table of reports with a new Shell for each, and the
// other swaps in a text of its own to check how the numbers are filled in.
struct Reported {
    const char* name;
    int gift, referrerCount, referrerGift;
    bool daily, referral;  // popups open afterwards
};

// A -1 means nothing was reported. Each popup follows its own value: a gift of 2 without referrals
// opens only the daily one, and 3 referrers without a gift open only the other.
const Reported kCases[] = {
    {"nothing reported", -1, -1, -1, false, false},
    {"the daily gift", 2, -1, -1, true, false},
    {"referrals", -1, 3, 6, false, true},
    {"both", 1, 3, 6, true, true},
};

TEST(FadeIn, OpensThePopupsOfWhatWasReported) {
    shelltest::initPlatform("en");
    for (const Reported& c : kCases) {
        SCOPED_TRACE(c.name);
        Shell s;
        PopupPanel* daily = shelltest::popup("GunlukJokerPopupBase", s.canvas);
        PopupPanel* referral = shelltest::popup("RefJokerPopupBase", s.canvas);
        auto* text = engine::Object::create("Text", referral->popupPanel.get())->addComponent<engine::Label>();
        auto* login = LoginManager::login.get();
        ASSERT_NE(login, nullptr);
        login->gift = c.gift;
        login->referrerCount = c.referrerCount;
        login->referrerGift = c.referrerGift;

        auto* cover = engine::Object::create("FadeIn", s.canvas);
        auto* img = cover->addComponent<engine::Image>();
        auto* fade = cover->addComponent<FadeIn>();
        fade->refPopupText = text;

        // The cast drops any fraction of a frame, so the count stops within the delay and the
        // cover must still be opaque.
        s.frames(static_cast<int>(FadeIn::kDelay / shelltest::kDt));
        EXPECT_FLOAT_EQ(img->color.a, 1) << "the fade waits its delay";
        EXPECT_TRUE(cover->activeSelf());
        // The extra 0.1 s makes sure the last step of the fade has run.
        s.seconds(FadeIn::kDuration + 0.1f);
        EXPECT_FLOAT_EQ(img->color.a, 0);
        EXPECT_FALSE(cover->activeSelf());
        EXPECT_EQ(daily->basePanel->activeSelf(), c.daily);
        EXPECT_EQ(referral->basePanel->activeSelf(), c.referral);
        // Taken once.
        EXPECT_EQ(login->gift, -1);
        EXPECT_EQ(login->referrerCount, -1);
        if (c.referral) {
            // The login's referrerCount is already back at -1, so the numbers have to come from
            // FadeIn's own copies.
            EXPECT_EQ(fade->refCount, 3);
            EXPECT_EQ(fade->refGift, 6);
            EXPECT_EQ(text->text, "3 of your friends joined Qor. Jokers earned: 6!");
        }
    }
}

// Every "{{kisi}}" and "{{joker}}" of the text becomes its number.
TEST(FadeIn, FillsEveryPlaceholderOfTheReferralText) {
    shelltest::initPlatform("en");
    Shell s;
    shelltest::popup("RefJokerPopupBase", s.canvas);
    auto* lm = LocalizationManager::localizationManager.get();
    ASSERT_NE(lm, nullptr);
    // Each placeholder stands here twice, so replacing only the first of each would leave
    // "({{kisi}}/{{joker}})" in the result.
    lm->localizedText["popup_ref_joker_text"] = "{{kisi}} friends, {{joker}} jokers ({{kisi}}/{{joker}})";
    LoginManager::login->referrerCount = 3;
    LoginManager::login->referrerGift = 6;
    auto* cover = engine::Object::create("FadeIn", s.canvas);
    cover->addComponent<engine::Image>();
    auto* fade = cover->addComponent<FadeIn>();
    fade->refPopupText = engine::Object::create("Text", cover)->addComponent<engine::Label>();
    s.seconds(FadeIn::kDelay + FadeIn::kDuration + 0.1f);
    EXPECT_EQ(fade->refPopupText->text, "3 friends, 6 jokers (3/6)");
}

} // namespace
