// Invitation links on the client: how a received link is read, how the dynamic-link layer
// builds and recognises links, and a link opened on this device reporting its referral
// to the real qor-server, credited once for the device.
#include "accounts/login_manager.h"
#include "game_flow/game_manager.h"
#include "platform/dynamic_links.h"
#include "platform/json_call.h"
#include "platform/platform.h"
#include "requests/http_req.h"
#include "sec/referral_link.h"

#include "loopback_http.h"
#include "server_process.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace testing_request;
using nlohmann::json;

namespace {

// The cases of a received link: the key compared exactly, an id up to the next "=".
TEST(InvitationLink, TheReferrerIdOfAReceivedLink) {
    // The key is the text between the "?" and the next "=", so "?x=1&refId=AB12" has the key "x"
    // and gives no id. "&" does not separate anything: "refId=AB12&x=1" gives "AB12&x", cut only
    // at the second "=". A further "?" ends the id as well.
    const struct {
        const char* name;
        const char* url;
        const char* id;
    } cases[] = {
        {"at the end", "https://qor.example/?refId=AB12", "AB12"},
        {"empty", "https://qor.example/?refId=", ""},
        {"another key", "https://qor.example/?ref=AB12", ""},
        {"the key in another case", "https://qor.example/?refid=AB12", ""},
        {"more parameters", "https://qor.example/?refId=AB12&x=1", "AB12&x"},
        {"\"=\" only before the \"?\"", "https://qor.example/a=b?refId", ""},
        {"no query", "https://qor.example/", ""},
        {"up to the next \"?\"", "https://qor.example/?refId=AB12?x=1", "AB12"},
        {"up to the next \"=\"", "https://qor.example/?refId=AB=12", "AB"},
        {"not first", "https://qor.example/?x=1&refId=AB12", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(referrerIdOf(c.url), c.id) << c.name;
}

TEST(DynamicLinks, TheLongLinkCarriesEveryComponentEncoded) {
    engine::DynamicLinkComponents c;
    c.link = "https://qor.example/?refId=AB12";
    // The prefix already ends with a slash, and the expected link has just one before its "?".
    c.domainUriPrefix = "http://127.0.0.1:9/l/";
    c.android = {"com.vornlake.qor", "https://qor.example/", 1};
    // The empty member adds no parameter: the expected link goes from ibi straight to imv. The
    // empty last member of the social part is left out in the same way.
    c.ios = {"com.vornlake.qorgame", "", "1.0.0"};
    // Text is encoded byte by byte from its UTF-8 form, so "Ç" becomes %C3%87. A space becomes %20
    // and not "+", and "&" becomes %26, as a bare one would split the query.
    c.social = {"Qor - Word Game", "Çok güzel & hızlı", ""};
    EXPECT_EQ(c.longDynamicLink(),
              "http://127.0.0.1:9/l/?link=https%3A%2F%2Fqor.example%2F%3FrefId%3DAB12&apn=com.vornlake.qor"
              "&afl=https%3A%2F%2Fqor.example%2F&amv=1&ibi=com.vornlake.qorgame&imv=1.0.0"
              "&st=Qor%20-%20Word%20Game&sd=%C3%87ok%20g%C3%BCzel%20%26%20h%C4%B1zl%C4%B1");
}

TEST(DynamicLinks, AppLinksAndShortLinks) {
    using D = engine::DynamicLinks;
    // The link parameter comes back decoded, %3A as ":" and %2F as "/", and it need not be the
    // first one. A broken escape such as %zz or another scheme gives an empty string.
    EXPECT_EQ(D::shortLinkOfAppLink("qor://open?link=http%3A%2F%2Fh%3A1%2Fl%2FAbC123"), "http://h:1/l/AbC123");
    EXPECT_EQ(D::shortLinkOfAppLink("qor://open?x=1&link=https%3A%2F%2Fh%2Fl%2Fa"), "https://h/l/a");
    EXPECT_EQ(D::shortLinkOfAppLink("qor://open?link=%zz"), "");
    EXPECT_EQ(D::shortLinkOfAppLink("https://h/l/a"), "");
    // A short link needs http or https, the /l/ path and a code behind it. The refused ones lack
    // the code, lack the path, use ftp, or carry a query.
    EXPECT_TRUE(D::isShortLink("http://127.0.0.1:8470/l/HPAsuYPK"));
    EXPECT_FALSE(D::isShortLink("http://127.0.0.1:8470/l/"));
    EXPECT_FALSE(D::isShortLink("https://qor.example/?refId=AB12"));
    EXPECT_FALSE(D::isShortLink("ftp://h/l/abc"));
    EXPECT_FALSE(D::isShortLink("http://h/l/ab?c"));
}

#ifdef QOR_SERVER_PATH

class Invitation : public ::testing::Test {
protected:
    void SetUp() override {
        initPlatform("en");
        ASSERT_GT(server.port(), 0) << "qor-server did not start";
        buildRequestChannel(nullptr);
        HttpReq::req->apiLink = server.base() + "en/index.php?r=";
        // The link layer is reached through a global accessor and keeps the links it received, so
        // it is reset before each test and again in TearDown. The tests count on an empty list at
        // their start.
        engine::dynamicLinks().reset();
        engine::dynamicLinks().setServiceAddress(server.base() + "links/v1/");
        // These fields are static and outlive the fixture. Without the reset, an account set by
        // one test would still be signed in during the next.
        GameManager::resetStatics();
        LoginManager::resetStatics();
        gm = engine::Object::create("GameManager")->addComponent<GameManager>();
        e.frame(0.01f, 0.01);
    }
    void TearDown() override { engine::dynamicLinks().reset(); }

    // A new referrer's account, registered with the game server.
    [[nodiscard]] test_support::AnonymousUser newReferrer() const {
        const auto referrer = test_support::signUpAnonymously(static_cast<std::uint16_t>(server.port()));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(registerUser(referrer).contains("userInfo"));
        return referrer;
    }
    [[nodiscard]] json registerUser(const test_support::AnonymousUser& player) const {
        FormFields form{{"userId", player.uid}, {"buildVersion", "1"}};
        // Posted directly with the player's own token, past the shared carrier and LoginManager,
        // so the referrer can be registered while the client is signed in as somebody else.
        const auto r = test_support::loopbackRequest(static_cast<std::uint16_t>(server.port()), "POST",
                                                     "/en/index.php?r=profile/register",
                                                     encodeForm(form, formKey(kPassphrase)),
                                                     "application/x-www-form-urlencoded", player.idToken);
        return r.json;
    }
    // The referrer's invitation link, shortened through the dynamic-link layer.
    [[nodiscard]] std::string shortLinkOf(const std::string& referrer) {
        engine::DynamicLinkComponents c;
        c.link = "https://qor.example/?refId=" + referrer;
        c.domainUriPrefix = server.base() + "l";
        std::string url;
        bool done = false;
        // The link is shortened under a newly made account, not the referrer's, so the referrer is
        // named only by the refId inside the link.
        const std::string token = test_support::signUpAnonymously(static_cast<std::uint16_t>(server.port())).idToken;
        // The callback writes to url and done by reference. The wait below must therefore see it
        // finish before this function returns.
        engine::dynamicLinks().shortenLink(c.longDynamicLink(), engine::ShortPathLength::Short, [&](const engine::ShortLink& r) {
            EXPECT_TRUE(r.ok()) << r.error;
            url = r.url;
            done = true;
        }, token);
        // If the answer does not come, the failure is recorded and the empty url is returned,
        // which the caller's check of the prefix then rejects.
        EXPECT_TRUE(runUntil(e, [&] { return done; }));
        return url;
    }
    // Opens the app with a link and lets the game report what it received.
    void openWith(const std::string& url) {
        // Counted before opening, because the list grows with each link: opening the same link a
        // second time is seen only as a larger size.
        const std::size_t before = engine::dynamicLinks().received().size();
        engine::dynamicLinks().open(url);
        // First the link has to arrive, then its report has to end. Waiting for the routine alone
        // could succeed at once, before it had even been started.
        ASSERT_TRUE(runUntil(e, [&] { return engine::dynamicLinks().received().size() > before; }));
        ASSERT_TRUE(runUntil(e, [&] { return !gm->isRoutineRunning("sendRevardedRefJoker"); }));
    }

    // Members are destroyed in reverse order, so the server goes before the engine. gm only points
    // at a component of an engine object and is not deleted here.
    engine::Engine e;
    ServerProcess server;
    GameManager* gm = nullptr;
};

TEST_F(Invitation, AnAppLinkOpenedOnANewDeviceCreditsTheReferrerOnce) {
    const auto referrerAccount = newReferrer();
    const std::string& referrer = referrerAccount.uid;
    const std::string link = shortLinkOf(referrer);
    ASSERT_EQ(link.rfind(server.base() + "l/", 0), 0u) << link;

    // This device opens the link through the desktop's handler, then its account is made.
    engine::dynamicLinks().open("qor://open?link=" + urlEncode(link));
    ASSERT_TRUE(runUntil(e, [&] { return !engine::dynamicLinks().received().empty(); }));
    // What the game receives is the long link behind the short one, since the referrer's id can be
    // read only from that.
    EXPECT_EQ(engine::dynamicLinks().received().back(), "https://qor.example/?refId=" + referrer);
    ASSERT_TRUE(runUntil(e, [&] { return !gm->isRoutineRunning("sendRevardedRefJoker"); }));
    const auto friendAccount = test_support::signUpAnonymously(static_cast<std::uint16_t>(server.port()));
    // The first opening came while no account was set. Only from here on do the reports carry a
    // signed-in player, so the link is opened again.
    LoginManager::userId = friendAccount.uid;
    LoginManager::idToken = friendAccount.idToken;
    openWith(link);
    openWith(link);  // the same link received again is reported again

    // Registering again is how the referrer learns of new referrals. The device has opened the
    // link three times by now, yet the count is 1, and the registration after this one answers -1
    // because nothing new is left to tell.
    const json reward = registerUser(referrerAccount);
    EXPECT_EQ(reward.value("referrerCount", 0), 1) << reward.dump();
    EXPECT_EQ(registerUser(referrerAccount).value("referrerCount", 0), -1) << "credited once for this device";
}

TEST_F(Invitation, ALinkWithoutAReferrerOrAnUnknownShortLinkReportsNothing) {
    const auto friendAccount = test_support::signUpAnonymously(static_cast<std::uint16_t>(server.port()));
    LoginManager::idToken = friendAccount.idToken;
    // This link is received like any other and makes the list one long, but its key is "ref", so
    // there is no id to report.
    openWith("https://qor.example/?ref=AB12");
    EXPECT_FALSE(gm->isRoutineRunning("sendRevardedRefJoker"));
    // Opened without openWith, which would wait for a received link that never comes in this case.
    engine::dynamicLinks().open(server.base() + "l/unknown1");
    // The lookup of the code has to be answered first. Checked earlier, the size would be 1
    // whether or not the link was going to be raised.
    ASSERT_TRUE(runUntil(e, [&] { return engine::jsonCallsPending() == 0; }));
    EXPECT_EQ(engine::dynamicLinks().received().size(), 1u) << "an unknown short link is not raised";
}

#endif

} // namespace
