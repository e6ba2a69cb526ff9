// The dynamic-link service and the referral rules, against a real qor-server process on
// a loopback port with a temporary database.
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "test_server.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

// Takes a count written as a JSON number or as a string of digits; anything else, such as a
// missing member's null, throws and fails the test.
std::int64_t num(const json& v) { return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<std::int64_t>(); }

// One running server with its own folder and a player to make links, built anew by each test, so
// no link, device or referral count carries over.
struct Links {
    explicit Links(json server = json::object()) : server(dir.path(), std::move(server), gameZeroEndsIn(150)) {
        // The parameter hides the member of the same name and has been moved from, so the body has
        // to say this->server.
        this->server.start();
        maker = this->server.newUserId();
    }
    // Declared before server, which is given its path: the folder exists when the server is built
    // and outlives it.
    TempDir dir;
    ServerProcess server;
    std::string maker;  // The signed-in player who makes the short links

    [[nodiscard]] HttpResult call(const std::string& operation, const json& body) const {
        // Only making a link carries an ID token. Opening goes without one, as a friend's device
        // may have no account yet.
        return server.raw("POST", "/links/v1/" + operation, body.dump(), "application/json",
                          operation == "shortLinks" ? server.idTokenOf(maker) : "");
    }
    // A short link to a deep link, with a preview.
    [[nodiscard]] std::string shorten(const std::string& deepLink, const std::string& title = "Qor") const {
        const HttpResult r = call("shortLinks", {{"longDynamicLink", longLink(deepLink, title)}, {"suffix", {{"option", "SHORT"}}}});
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json.value("shortLink", "");
    }
    [[nodiscard]] static std::string longLink(const std::string& deepLink, const std::string& title) {
        // Each value is encoded on its own, since a deep link has a query itself and a title may
        // hold an &; unencoded, they would break into parameters of the long link. The page shows
        // st as title, sd as description and si as image, and links to afl as the place to get the
        // app.
        return "http://links.example/l/?link=" + urlEncode(deepLink) + "&apn=com.vornlake.qor&afl=" +
               urlEncode("https://qor.example/store") + "&st=" + urlEncode(title) + "&sd=" + urlEncode("Play with me") +
               "&si=" + urlEncode("https://qor.example/p.png");
    }
    [[nodiscard]] HttpResult open(const std::string& shortLink, const std::string& device) const {
        return call("open", {{"shortLink", shortLink}, {"device", device}});
    }
    // The report of the friend's device: the referrer, the device, the ID token of the
    // account on it.
    [[nodiscard]] HttpResult report(const std::string& referrer, const std::string& device, const std::string& idToken) const {
        FormFields form{{"userId", referrer}, {"enum", "8"}, {"transId", device}};
        // An empty token leaves the field out entirely, which the server answers differently from
        // a token it cannot accept.
        if (!idToken.empty()) form.emplace_back("idToken", idToken);
        return server.post("en", "profile/getJokerPack", form);
    }
    // With the token of a player made by the server's helper, or this one.
    [[nodiscard]] json registerUser(const std::string& uid, const std::string& idToken = "") const {
        const FormFields form{{"userId", uid}, {"buildVersion", "7"}};
        return (idToken.empty() ? server.post("en", "profile/register", form)
                                : server.postWithToken("en", "profile/register", form, idToken))
            .json;
    }
    void execSql(const std::string& sql) const {
        sqlite3* h = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(sqlite3_open(server.database().c_str(), &h), SQLITE_OK);
        // The server has the same file open, so a lock it holds is waited for, up to 5 seconds,
        // instead of failing the statement at once.
        sqlite3_busy_timeout(h, 5000);
        EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
};

TEST(Links, AShortLinkLivesOnTheServerAndItsPageCarriesThePreview) {
    const Links s;
    // The title holds the five characters that HTML must escape, to be found again in the page
    // below.
    const std::string link = s.shorten("https://qor.example/?refId=AB12", "Qor <\"&'> game");
    const std::string base = "http://127.0.0.1:" + std::to_string(s.server.port()) + "/l/";
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(link.rfind(base, 0), 0u) << link;
    EXPECT_EQ(link.size(), base.size() + 8) << "the short path";
    EXPECT_NE(link, s.shorten("https://qor.example/?refId=AB12")) << "a link each time";

    // Host and port hold no "/l/", so the first match begins the path.
    const HttpResult page = s.server.raw("GET", link.substr(link.find("/l/")), "");
    ASSERT_EQ(page.status, 200);
    const std::string& html = page.body;
    EXPECT_NE(html.find("<meta property=\"og:title\" content=\"Qor &lt;&quot;&amp;&#39;&gt; game\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<meta property=\"og:description\" content=\"Play with me\">"), std::string::npos);
    EXPECT_NE(html.find("<meta property=\"og:image\" content=\"https://qor.example/p.png\">"), std::string::npos);
    // The app and the browser game are handed the short link, not the deep link behind it, which
    // the open call then resolves.
    EXPECT_NE(html.find("href=\"qor://open?link=" + urlEncode(link) + "\""), std::string::npos) << "opens the app";
    EXPECT_NE(html.find("href=\"/play/?link=" + urlEncode(link) + "\""), std::string::npos) << "opens the browser game";
    EXPECT_NE(html.find("href=\"https://qor.example/store\""), std::string::npos) << "or gets it";
    // The raw characters must be missing from the whole page, not just from the title's tag.
    EXPECT_EQ(html.find("<\"&'>"), std::string::npos) << "nothing unescaped";

    // Eight characters, as in a real short link, so it is the lookup that fails and not the form.
    // The answer is still a page, since a browser asks for it.
    const HttpResult unknown = s.server.raw("GET", "/l/nothere1", "");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_NE(unknown.body.find("<html>"), std::string::npos);
}

TEST(Links, BadRequestsAreRefused) {
    // Only with prefixes set can a well-formed deep link be refused as foreign, the one EL2 below;
    // the other cases break a rule of form and give EL1.
    const Links s(json{{"links", {{"deepLinkPrefixes", {"https://qor.example/"}}}}});
    const struct {
        const char* name;
        // Kept as text, not as json, so that a body that does not parse can be sent as well.
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"not JSON", "hello", 400, "EL1"},
        {"no long link", json{{"suffix", {{"option", "SHORT"}}}}.dump(), 400, "EL1"},
        {"not a web address", json{{"longDynamicLink", "javascript:alert(1)"}}.dump(), 400, "EL1"},
        {"no deep link", json{{"longDynamicLink", "https://l.example/?st=x"}}.dump(), 400, "EL1"},
        {"deep link of a script", json{{"longDynamicLink", "https://l.example/?link=javascript%3Ax"}}.dump(), 400, "EL1"},
        {"deep link not the app's", json{{"longDynamicLink", Links::longLink("https://evil.example/", "x")}}.dump(), 400, "EL2"},
        {"unknown suffix", json{{"longDynamicLink", Links::longLink("https://qor.example/", "x")}, {"suffix", {{"option", "LONG"}}}}.dump(), 400, "EL1"},
        {"bad encoding", json{{"longDynamicLink", "https://l.example/?link=%zz"}}.dump(), 400, "EL1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent with a valid token, so that the refusal is due to the body and not to a missing
        // sign-in.
        const HttpResult r = s.server.raw("POST", "/links/v1/shortLinks", c.body, "application/json", s.server.idTokenOf(s.maker));
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.json.value("errorCode", ""), c.code);
    }
    EXPECT_EQ(s.server.raw("GET", "/links/v1/shortLinks", "").status, 405);
    // A path of the right form that is not known gives EL3, one that is no short link at all gives
    // EL1.
    EXPECT_EQ(s.open("http://127.0.0.1/l/unknown1", "dev_x").json.value("errorCode", ""), "EL3");
    EXPECT_EQ(s.open("http://127.0.0.1/home", "dev_x").json.value("errorCode", ""), "EL1");
    // The link is a good one here, leaving the space in the device's name as the only reason to
    // refuse.
    EXPECT_EQ(s.open(s.shorten("https://qor.example/"), "dev x").json.value("errorCode", ""), "EL1") << "device";
}

TEST(Links, OpeningResolvesTheDeepLinkAndNotesTheDevicesFirstLink) {
    const Links s;
    const std::string first = s.shorten("https://qor.example/?refId=one");
    const std::string second = s.shorten("https://qor.example/?refId=two");
    HttpResult r = s.open(first, "dev_1");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json.value("link", ""), "https://qor.example/?refId=one");
    // In these checks the default is the opposite of what is expected, so a reply without the
    // member fails.
    EXPECT_TRUE(r.json.value("firstOpen", false));
    EXPECT_FALSE(s.open(second, "dev_1").json.value("firstOpen", true)) << "the device's first link stays";
    EXPECT_FALSE(s.open(first, "dev_1").json.value("firstOpen", true));
    // The second link was opened before, but not on this device: firstOpen belongs to the device,
    // not to the link.
    EXPECT_TRUE(s.open(second, "dev_2").json.value("firstOpen", false));
    // A query added to the short link does not disturb the lookup, and an empty device still gets
    // the deep link.
    EXPECT_EQ(s.open(second + "?d=1", "").json.value("link", ""), "https://qor.example/?refId=two") << "no device";
}

// Which reports credit the referrer: a new account made through the first opening on its
// device of the referrer's link, once per account and device, within the day's limit.
TEST(Links, AReferralIsCreditedOnlyForANewAccountMadeThroughTheLink) {
    const Links s(json{{"links", {{"referralDailyLimit", 3}}}});
    const std::string referrer = s.server.newUserId();
    const std::string other = s.server.newUserId();
    ASSERT_TRUE(s.registerUser(referrer).contains("userInfo"));
    ASSERT_TRUE(s.registerUser(other).contains("userInfo"));
    const std::string link = s.shorten("https://qor.example/?refId=" + referrer);
    const std::string otherLink = s.shorten("https://qor.example/?refId=" + other);

    // Opens a link on a device, then makes the account there; its ID token.
    const auto friendOn = [&](const std::string& device, const std::string& opened) {
        // An empty link skips the opening. Otherwise it comes before the sign-up, so that the
        // account is newer than the opening, as a credit requires.
        if (!opened.empty()) {
            EXPECT_EQ(s.open(opened, device).status, 200);
        }
        return test_support::signUpAnonymously(s.server.port());
    };
    const auto counted = [](const HttpResult& r) {
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json.value("counted", false);
    };

    const auto a = friendOn("dev_A", link);
    EXPECT_TRUE(counted(s.report(referrer, "dev_A", a.idToken))) << "a new account through the link";
    EXPECT_FALSE(counted(s.report(referrer, "dev_A", a.idToken))) << "the same report again";
    const auto a2 = friendOn("dev_A", "");
    EXPECT_FALSE(counted(s.report(referrer, "dev_A", a2.idToken))) << "another account on the same device";
    EXPECT_FALSE(counted(s.report(referrer, "dev_A2", a.idToken))) << "the same account from another device";

    const auto none = friendOn("dev_N", "");
    EXPECT_FALSE(counted(s.report(referrer, "dev_N", none.idToken))) << "no link opened on the device";
    // The account is made after the other player's link; the referrer's link, opened later on the
    // same device, must not take over the referral.
    const auto others = friendOn("dev_O", otherLink);
    EXPECT_EQ(s.open(link, "dev_O").status, 200);
    EXPECT_FALSE(counted(s.report(referrer, "dev_O", others.idToken))) << "the device first opened another's link";
    // Counts towards the other player's limit, so the referrer still has one credit of three here.
    EXPECT_TRUE(counted(s.report(other, "dev_O", others.idToken))) << "the other player's referral";

    const auto old = test_support::signUpAnonymously(s.server.port());
    // The account is moved back by 60, so that it is clearly older than the opening that follows
    // and the result does not hang on two moments close together.
    s.execSql("UPDATE auth_users SET created_at = created_at - 60 WHERE uid = '" + old.uid + "'");
    EXPECT_EQ(s.open(link, "dev_Old").status, 200);
    EXPECT_FALSE(counted(s.report(referrer, "dev_Old", old.idToken))) << "an account older than the opening";

    const auto self = friendOn("dev_S", link);
    // This account was not made by the server's helper, so its token has to be passed along.
    ASSERT_TRUE(s.registerUser(self.uid, self.idToken).contains("userInfo"));
    EXPECT_FALSE(counted(s.report(self.uid, "dev_S", self.idToken))) << "oneself";

    const HttpResult noToken = s.report(referrer, "dev_T", "");
    EXPECT_EQ(noToken.json.value("errorCode", ""), "EB6");
    const HttpResult badToken = s.report(referrer, "dev_T", "not.a.token");
    EXPECT_EQ(badToken.status, 401);
    EXPECT_EQ(badToken.json.value("errorCode", ""), "EJ3");

    // The day's limit of 3: two more, then none.
    for (const char* device : {"dev_L1", "dev_L2", "dev_L3"}) {
        const auto f = friendOn(device, link);
        // Expects true, true and false: with the credit of dev_A, the first two devices bring the
        // referrer to 3, and dev_L3 is over the limit.
        EXPECT_EQ(counted(s.report(referrer, device, f.idToken)), std::string(device) != "dev_L3") << device;
    }

    // Kept in a variable because the count is handed out by one registration only. Three friends
    // at two each make the gift of 6, and jokerLock is 3 + 6 = 9.
    const json reg = s.registerUser(referrer);
    EXPECT_EQ(num(reg["referrerCount"]), 3);
    EXPECT_EQ(num(reg["referrerGift"]), 6) << "two of each kind per friend";
    EXPECT_EQ(num(reg["userInfo"]["jokerLock"]), 3 + 6);
    // The next registration answers -1 instead of repeating the 3, so the same referrals are not
    // announced twice.
    EXPECT_EQ(num(s.registerUser(referrer)["referrerCount"]), -1) << "reported once";
}

} // namespace
