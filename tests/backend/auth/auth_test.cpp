// The authentication service of a real qor-server on a loopback port: its operations, the
// error kinds the client tells apart, its tokens, the failed sign-in window, the reset
// mail and page, and bad requests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "auth/crypto.h"
#include "auth/tokens.h"
#include "test_server.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

constexpr int kOk = 0;  // Expected kind of a success

struct AuthServer {
    // The parameter hides the member of the same name, hence this->server in the body; the plain
    // name there would mean the JSON that has been moved from.
    explicit AuthServer(json server = json::object()) : server(dir.path(), std::move(server), gameZeroEndsIn(150)) {
        this->server.start();
    }
    TempDir dir;
    ServerProcess server;

    [[nodiscard]] HttpResult op(const std::string& name, const json& body) const { return server.auth(name, body); }
    [[nodiscard]] json signUp() const {
        const HttpResult r = op("signUp", json::object());
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json;
    }
    // A new user with an e-mail credential; its session.
    [[nodiscard]] json userWithEmail(const std::string& email, const std::string& password) const {
        // The session handed back is the one from before the link: its uid and tokens go on
        // working, but its user part does not show the e-mail yet.
        const json session = signUp();
        const HttpResult r =
            op("linkWithPassword", {{"idToken", session["idToken"]}, {"email", email}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r.body;
        return session;
    }
    [[nodiscard]] std::string providerToken(const std::string& account) const {
        const HttpResult r = op("devProvider/token", {{"account", account}, {"permissions", {"public_profile", "email"}}});
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json.value("accessToken", "");
    }
    [[nodiscard]] HttpResult signIn(const std::string& email, const std::string& password) const {
        return op("signInWithPassword", {{"email", email}, {"password", password}});
    }
    [[nodiscard]] std::string signingKey() const { return server.signingKey(); }
    [[nodiscard]] std::string log() const { return server.log(); }
};

// An error reply: its status and the kind in "errorKind"; kind kOk: a success.
void expectOutcome(const HttpResult& r, int status, int kind, const std::string& what) {
    EXPECT_EQ(r.status, status) << what << ": " << r.body;
    // ASSERT because value() throws on anything but an object. In a helper it only ends the
    // helper, so the caller's remaining rows still run.
    ASSERT_TRUE(r.json.is_object()) << what << ": " << r.body;
    if (kind == kOk) {
        EXPECT_FALSE(r.json.contains("errorKind")) << what << ": " << r.body;
    } else {
        // A missing errorKind reads as 0 and so fails against any expected kind.
        EXPECT_EQ(r.json.value("errorKind", 0), kind) << what << ": " << r.body;
        EXPECT_TRUE(r.json.value("errorCode", json()).is_string()) << what;
    }
}

// The one reset mail in the outbox, and the path of its link on this server.
struct Mail {
    std::string text;
    std::string target;
};

// Each mail is deleted once read, so a later call in the same test sees only the mail written
// since. The count fails on an empty outbox as well as on two mails.
Mail onlyMail(const AuthServer& s) {
    Mail m;
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(s.server.outbox())) {
        ++count;
        // Zeroed, so that a failed stat leaves mode 0 and fails the check below. The mask 0777
        // drops the file type bits, and 0600 leaves reading and writing to the owner only.
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the mail holds a secret link";
        EXPECT_EQ(e.path().extension(), ".eml");
        m.text = fileText(e.path());
        std::filesystem::remove(e.path());
    }
    EXPECT_EQ(count, 1);
    const std::string origin = "http://127.0.0.1:" + std::to_string(s.server.port());
    const auto at = m.text.find(origin + "/auth/v1/resetPassword?code=");
    EXPECT_NE(at, std::string::npos) << m.text;
    // The link runs to the end of its line, and the origin is cut off since requests are made by
    // path. With the link at 100, an origin of 21 characters and the line end at 180, the target
    // starts at 121 and is 180 - 100 - 21 = 59 long.
    if (at != std::string::npos) m.target = m.text.substr(at + origin.size(), m.text.find("\r\n", at) - at - origin.size());
    return m;
}

// The 5 is the length of "code=", which the target must contain. A query of "code=abc&lang=tr"
// gives "abc"; without a further parameter find gives npos and substr stops at the end of the
// text.
std::string codeOf(const std::string& target) {
    const auto from = target.find("code=") + 5;
    return target.substr(from, target.find('&', from) - from);
}

TEST(AuthService, BadRequestsGetAJsonErrorWithAKindAndTheServerGoesOn) {
    const AuthServer s;
    const std::string idToken = s.signUp().value("idToken", "");
    // An absent field has a kind of its own, 37 for the e-mail and 38 for the password, while one
    // of the wrong type or too long is kind 1. The last body is 70 * 1024 spaces and "{}", 71682
    // bytes against a limit of 65536; spaces before a value are valid JSON, so its size is the
    // only ground for refusal.
    const struct {
        const char* name;
        std::string method, operation, body;
        int status, kind;
    } cases[] = {
        {"not JSON", "POST", "signUp", "hello", 400, 1},
        {"a JSON array", "POST", "signInWithPassword", "[1]", 400, 1},
        {"cut-off JSON", "POST", "signInWithPassword", R"({"email":)", 400, 1},
        {"unknown operation", "POST", "deleteEveryone", "{}", 404, 1},
        {"GET of an operation", "GET", "signUp", "", 405, 1},
        {"POST of the provider's status", "POST", "devProvider", "{}", 405, 1},
        {"missing e-mail", "POST", "signInWithPassword", R"({"password":"secret1"})", 400, 37},
        {"e-mail not a string", "POST", "signInWithPassword", R"({"email":5,"password":"secret1"})", 400, 1},
        {"missing password", "POST", "signInWithPassword", R"({"email":"a@example.com"})", 400, 38},
        {"oversized password", "POST", "signInWithPassword",
         json({{"email", "a@example.com"}, {"password", std::string(300, 'p')}}).dump(), 400, 1},
        {"oversized e-mail", "POST", "sendPasswordResetEmail", json({{"email", std::string(300, 'e')}}).dump(), 400, 1},
        {"missing refresh token", "POST", "token", "{}", 401, 24},
        {"wrong refresh token", "POST", "token", R"({"refreshToken":"not-one-of-ours"})", 401, 24},
        {"wrong ID token", "POST", "linkWithPassword",
         R"({"idToken":"a.b.c","email":"a@example.com","password":"secret1"})", 401, 24},
        {"an ID token as the access token", "POST", "signInWithFacebook", json({{"accessToken", idToken}}).dump(), 401, 1},
        {"createUser not a boolean", "POST", "signInWithFacebook",
         json({{"accessToken", s.providerToken("ayse")}, {"createUser", "yes"}}).dump(), 400, 1},
        {"account name with a space", "POST", "devProvider/token", R"({"account":"a b"})", 400, 1},
        {"permissions not a list", "POST", "devProvider/token", R"({"account":"ab","permissions":"email"})", 400, 1},
        {"body over 64 KiB", "POST", "signUp", std::string(70 * 1024, ' ') + "{}", 413, 1},
    };
    for (const auto& c : cases) {
        const HttpResult r = s.server.raw(c.method, "/auth/v1/" + c.operation, c.body, "application/json");
        expectOutcome(r, c.status, c.kind, c.name);
    }
    expectOutcome(s.op("signUp", json::object()), 200, kOk, "after all that");
}

// Tokens are checked from both sides: the test verifies the server's with the key read from its
// file, and the server is given some that the test signed.
TEST(AuthService, SignUpGivesAUserWhoseTokensTheServiceSignsAndChecks) {
    AuthServer s;
    const json session = s.signUp();
    const std::string uid = session["user"].value("uid", "");
    EXPECT_TRUE(backend::auth::looksLikeUserId(uid)) << uid;
    EXPECT_EQ(session["user"]["isAnonymous"], true);
    EXPECT_EQ(session["user"]["providers"], json::array());
    EXPECT_EQ(session["expiresIn"], 3600);

    // The signing key is the server's own, in a file only it reads.
    struct stat st {};
    ASSERT_EQ(::stat((s.dir.path() / "qor-auth.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const backend::auth::Tokens ours(s.signingKey());
    const backend::auth::Tokens theirs("a key that is not the server's, 32+ chars");
    const auto claims = ours.verifyIdToken(session.value("idToken", ""), nowSeconds());
    // ASSERT, because claims is dereferenced on the next line.
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->uid, uid);

    // The three calls share one address on purpose. Had a refused token linked it after all, the
    // third call would be answered with kind 15 for a second e-mail instead of succeeding.
    const auto link = [&](const std::string& token, const std::string& email) {
        return s.op("linkWithPassword", {{"idToken", token}, {"email", email}, {"password", "secret1"}});
    };
    expectOutcome(link(theirs.idToken(uid, nowSeconds(), 3600), "a@example.com"), 401, 24, "signed with another key");
    expectOutcome(link(ours.idToken(uid, nowSeconds() - 7200, 3600), "a@example.com"), 401, 24, "expired");
    expectOutcome(link(ours.idToken(uid, nowSeconds(), 3600), "a@example.com"), 200, kOk, "signed with the key");

    const HttpResult refreshed = s.op("token", {{"refreshToken", session["refreshToken"]}});
    expectOutcome(refreshed, 200, kOk, "refresh");
    EXPECT_EQ(refreshed.json["user"]["uid"], uid);
    EXPECT_EQ(refreshed.json["user"]["email"], "a@example.com");
    EXPECT_TRUE(ours.verifyIdToken(refreshed.json.value("idToken", ""), nowSeconds()));
    // Each use hands out the refresh token's successor.
    const std::string next = refreshed.json.value("refreshToken", "");
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, session.value("refreshToken", ""));

    // Acknowledged means committed; the key stays, so tokens outlive the process.
    s.server.kill9();
    s.server.start();
    // The successor was handed out before the process was killed, so it works only if it had been
    // stored by the time of the reply.
    expectOutcome(s.op("token", {{"refreshToken", next}}), 200, kOk, "refresh after a restart");
    // A token not accepted would give 401 and kind 24. Kind 15 means that it passed and that the
    // user already has an e-mail, so the link outlived the kill as well.
    expectOutcome(link(session.value("idToken", ""), "b@example.com"), 409, 15, "the first ID token after a restart");
    EXPECT_EQ(s.server.postWithToken("en", "profile/register", {{"userId", uid}, {"buildVersion", "9"}},
                                     refreshed.json.value("idToken", ""))
                  .status,
              200)
        << "an ID token of before the restart is good for the game server";

    const std::string log = s.log();
    for (const std::string& secret : {session.value("refreshToken", ""), session.value("idToken", ""), s.signingKey()}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "a secret in the log";
    }
}

TEST(AuthService, PasswordSignInAnswersWithTheKindsTheFormsTellApart) {
    const AuthServer s;
    const std::string uid = s.userWithEmail("Ayse@Example.com", "secret1")["user"].value("uid", "");
    // Two rows use the same probe password: the answer is 12 where the address has an account and
    // 14 where it has none. The address has its stages too: 37 for an empty one, 11 for text that
    // is no address.
    const struct {
        const char* name;
        std::string email, password;
        int status, kind;
    } cases[] = {
        {"right password, other letter case", "AYSE@example.com", "secret1", 200, kOk},
        {"wrong password", "ayse@example.com", "secret2", 401, 12},
        {"the probe password", "ayse@example.com", "qorProbe#Pass15", 401, 12},
        {"no account", "nobody@example.com", "qorProbe#Pass15", 404, 14},
        {"not an address", "ayse", "secret1", 400, 11},
        {"no address", "", "secret1", 400, 37},
        {"no password", "ayse@example.com", "", 400, 38},
    };
    for (const auto& c : cases) {
        const HttpResult r = s.signIn(c.email, c.password);
        expectOutcome(r, c.status, c.kind, c.name);
        if (c.kind == kOk) {
            EXPECT_EQ(r.json["user"]["uid"], uid) << c.name;
        }
    }
    const std::string hash =
        queryText(s.server.database(), "SELECT password_hash FROM auth_users WHERE email = 'ayse@example.com'");
    // rfind with position 0 looks only at the start, so it tests for a prefix; $argon2id$ opens
    // the text form of an Argon2id hash.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("secret1"), std::string::npos);
    EXPECT_EQ(s.log().find("secret1"), std::string::npos);
}

TEST(AuthService, TooManyFailedSignInsBlockTheAddressUntilANewPassword) {
    const AuthServer s(json{{"auth", {{"signInFailureLimit", 3}, {"signInFailureWindowSeconds", 600},
                                      {"signInBlockSeconds", 600}}}});
    (void)s.userWithEmail("a@example.com", "secret1");
    (void)s.userWithEmail("b@example.com", "secret1");
    // The third failure still gets the ordinary answer; the block shows from the next attempt on.
    for (int i = 0; i < 3; ++i) expectOutcome(s.signIn("a@example.com", "wrong!"), 401, 12, "failure " + std::to_string(i));
    expectOutcome(s.signIn("a@example.com", "secret1"), 429, 13, "the right password while blocked");
    expectOutcome(s.signIn("b@example.com", "secret1"), 200, kOk, "another address");

    // Proving control of the mailbox lifts the block.
    expectOutcome(s.op("sendPasswordResetEmail", {{"email", "a@example.com"}}), 200, kOk, "reset mail");
    const Mail mail = onlyMail(s);
    const HttpResult done = s.server.raw("POST", "/auth/v1/resetPassword",
                                         "code=" + codeOf(mail.target) + "&password=secret2&confirm=secret2");
    EXPECT_EQ(done.status, 200) << done.body;
    // The block was set for 600 seconds, far longer than this test runs, so it is the reset and
    // not the passing of time that ended it.
    expectOutcome(s.signIn("a@example.com", "secret2"), 200, kOk, "the new password");
}

TEST(AuthService, LinksAnswerWithTheKindsTheFormsTellApart) {
    const AuthServer s;
    const std::string a = s.userWithEmail("a@example.com", "secret1").value("idToken", "");
    const json bSession = s.signUp();
    const std::string b = bSession.value("idToken", "");
    const json carol = s.op("signInWithFacebook", {{"accessToken", s.providerToken("carol")}}).json;
    // operator[] on a const json needs the key to be there, so the test stops here if the sign-in
    // failed.
    ASSERT_TRUE(carol.contains("user")) << carol;
    EXPECT_EQ(carol["user"]["providers"], json::array({"facebook"}));

    // The rows run in order and depend on it. The refused links for b come before the successful
    // one of the same sort, since afterwards b would be told of a second e-mail or account, kind
    // 15.
    const struct {
        const char* name;
        const std::string& idToken;
        std::string operation;
        json fields;
        int status, kind;
    } cases[] = {
        {"the e-mail of another user", b, "linkWithPassword", {{"email", "A@example.com"}, {"password", "secret1"}}, 409, 8},
        {"a second e-mail", a, "linkWithPassword", {{"email", "other@example.com"}, {"password", "secret1"}}, 409, 15},
        {"a weak password", b, "linkWithPassword", {{"email", "b@example.com"}, {"password", "12345"}}, 400, 23},
        {"no password", b, "linkWithPassword", {{"email", "b@example.com"}}, 400, 38},
        {"an e-mail", b, "linkWithPassword", {{"email", "b@example.com"}, {"password", "123456"}}, 200, kOk},
        {"the Facebook account of another user", b, "linkWithFacebook", {{"accessToken", s.providerToken("carol")}}, 409, 10},
        {"an access token from elsewhere", b, "linkWithFacebook", {{"accessToken", a}}, 401, 1},
        {"a Facebook account", b, "linkWithFacebook", {{"accessToken", s.providerToken("bob")}}, 200, kOk},
        {"a second Facebook account", b, "linkWithFacebook", {{"accessToken", s.providerToken("bobby")}}, 409, 15},
    };
    for (const auto& c : cases) {
        json body = c.fields;
        body["idToken"] = c.idToken;
        expectOutcome(s.op(c.operation, body), c.status, c.kind, c.name);
    }
    const std::string bUid = bSession["user"].value("uid", "");
    // A fresh token for bob, not the one used for linking, must lead to b: what was linked is the
    // account, not the token.
    const HttpResult again = s.op("signInWithFacebook", {{"accessToken", s.providerToken("bob")}});
    expectOutcome(again, 200, kOk, "sign-in with the linked account");
    EXPECT_EQ(again.json["user"]["uid"], bUid);
    EXPECT_EQ(again.json["user"]["providers"], json::array({"password", "facebook"}));
    EXPECT_EQ(again.json["user"]["email"], "b@example.com");
    expectOutcome(s.op("signInWithFacebook", {{"accessToken", s.providerToken("dave")}, {"createUser", false}}), 404,
                  14, "an account without a user, asked not to make one");
    EXPECT_EQ(queryText(s.server.database(), "SELECT count(*) FROM auth_users WHERE facebook_account = 'dave'"), "0")
        << "no half-made user";
}

TEST(AuthService, TheDevelopmentProviderCanBeSwitchedOff) {
    // Both servers run at once, each in a directory of its own and so with its own signing key.
    const AuthServer on;
    const HttpResult status = on.server.raw("GET", "/auth/v1/devProvider", "");
    expectOutcome(status, 200, kOk, "switched on");
    EXPECT_EQ(status.json["provider"], "local development provider");
    const std::string token = on.providerToken("ayse");

    const AuthServer off(json{{"auth", {{"developmentProvider", false}}}});
    // Switched off, the provider's operations answer like unknown ones, with 404 and kind 1.
    // signInWithFacebook stays in place and still judges the token it is given, hence the 401 at
    // the end.
    expectOutcome(off.server.raw("GET", "/auth/v1/devProvider", ""), 404, 1, "status");
    expectOutcome(off.op("devProvider/token", {{"account", "ayse"}}), 404, 1, "token");
    // Another server's provider signs with another key.
    expectOutcome(off.op("signInWithFacebook", {{"accessToken", token}}), 401, 1, "a token of another server");
}

TEST(AuthService, TheResetMailLinksToAPageThatSetsANewPasswordOnce) {
    const AuthServer s;
    const std::string uid = s.userWithEmail("ayse@example.com", "secret1")["user"].value("uid", "");
    // No mail may be written for this address, as onlyMail below accepts exactly one.
    expectOutcome(s.op("sendPasswordResetEmail", {{"email", "nobody@example.com"}}), 404, 14, "no account");
    expectOutcome(s.op("sendPasswordResetEmail", {{"email", "Ayse@example.com"}, {"lang", "tr"}}), 200, kOk, "reset");
    const Mail mail = onlyMail(s);
    EXPECT_NE(mail.text.find("To: <ayse@example.com>\r\n"), std::string::npos) << mail.text;
    EXPECT_NE(mail.text.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(mail.text.find("\r\n\r\nMerhaba"), std::string::npos) << "the mail in the asked language";
    ASSERT_FALSE(mail.target.empty());
    const std::string code = codeOf(mail.target);

    // Opening the page does not use up the code: the same one is submitted below.
    const HttpResult page = s.server.raw("GET", mail.target, "");
    EXPECT_EQ(page.status, 200);
    // The action is relative: from /auth/v1/resetPassword it leads back to the same path, without
    // the query. The code therefore has to travel as a form field, which is checked next.
    EXPECT_NE(page.body.find("<form method=\"post\" action=\"resetPassword\">"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("value=\"" + code + "\""), std::string::npos);
    EXPECT_NE(page.body.find("Yeni şifre"), std::string::npos);

    // The arguments go into the body as they are, so callers pass them already URL-encoded.
    // lang=en makes the replies English although the mail was Turkish.
    const auto submit = [&](const std::string& password, const std::string& confirm) {
        return s.server.raw("POST", "/auth/v1/resetPassword",
                            "code=" + code + "&lang=en&password=" + password + "&confirm=" + confirm);
    };
    // Neither this nor the weak password spends the code, or the third try would fail.
    const HttpResult mismatch = submit("newpass1", "newpass2");
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_NE(mismatch.body.find("The two passwords are not the same."), std::string::npos);
    const HttpResult weak = submit("12345", "12345");
    EXPECT_NE(weak.body.find("at least 6 characters"), std::string::npos);
    // In a form body + stands for a space and %C5%9F for the two UTF-8 bytes of ş. The password
    // set is thus "new passş", which the sign-in below sends as raw bytes.
    const HttpResult done = submit("new+pass%C5%9F", "new+pass%C5%9F");
    EXPECT_EQ(done.status, 200) << done.body;
    EXPECT_NE(done.body.find("Password changed"), std::string::npos);

    // This password is long enough and matches its confirmation, so only the spent code can be the
    // ground for refusal.
    EXPECT_EQ(submit("other12", "other12").status, 400) << "the code works once";
    EXPECT_NE(s.server.raw("GET", mail.target, "").body.find("Bu bağlantı çalışmıyor"), std::string::npos);
    expectOutcome(s.signIn("ayse@example.com", "secret1"), 401, 12, "the old password");
    const HttpResult signedIn = s.signIn("ayse@example.com", "new pass\xC5\x9F");
    expectOutcome(signedIn, 200, kOk, "the new password");
    EXPECT_EQ(signedIn.json["user"]["uid"], uid);

    // A link used after its time does not work either.
    expectOutcome(s.op("sendPasswordResetEmail", {{"email", "ayse@example.com"}}), 200, kOk, "second reset");
    const Mail late = onlyMail(s);
    // Setting the expiry to 0 puts it in the past and saves waiting for the link to run out. The
    // server has the same database open, so the busy timeout lets this write wait up to 5000 ms
    // for a lock instead of failing at once.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(s.server.database().c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    EXPECT_EQ(sqlite3_exec(h, "UPDATE auth_reset_codes SET expires_at = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    EXPECT_EQ(s.server.raw("GET", late.target, "").status, 400);
    // The GET above carried the code in its request target, where a log of requests would show it.
    EXPECT_EQ(s.log().find(codeOf(late.target)), std::string::npos) << "the code is not logged";
}

}  // namespace
