// The client's authentication layer and the social network's SDK layer against the real
// qor-server on an ephemeral loopback port: answers arrive through callbacks from the
// engine's frame, the signed-in user survives a restart of the layer, and the reset mail
// goes through the outbox and the reset page.
#include "platform/auth_service.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/social_sdk.h"

#include "loopback_http.h"
#include "server_process.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace testing_request;
using engine::AuthCredential;
using engine::AuthErrorKind;
using engine::AuthResult;
using engine::AuthService;
using engine::AuthUser;
namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& p) {
    std::string text;
    return engine::readFile(p.string(), text) ? text : std::string();
}

class AuthLayer : public ::testing::Test {
protected:
    static inline std::unique_ptr<ServerProcess> server;

    static void SetUpTestSuite() {
        ServerOptions o;
        o.server = {{"auth", {{"developmentProvider", true}, {"passwordHashOps", 1}, {"passwordHashMemoryKiB", 8}}}};
        server = std::make_unique<ServerProcess>(o);
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (!serverBuilt()) GTEST_SKIP() << "qor-server is not built";
        ASSERT_TRUE(server && server->port() > 0) << "qor-server did not start";
        initPlatform();
    }

    [[nodiscard]] static std::string base() { return server->base() + "auth/v1/"; }
    [[nodiscard]] static std::string userFile(const std::string& name) {
        return engine::platform().dataDir() + "/" + name;
    }
    [[nodiscard]] static std::unique_ptr<AuthService> layer(const std::string& file = "") {
        return std::make_unique<AuthService>(engine::AuthServiceOptions{base(), file.empty() ? "" : userFile(file)});
    }

    // Runs frames until the operation's callback has run; its result.
    template <class T, class Start>
    AuthResult<T> answer(Start start) {
        std::optional<AuthResult<T>> got;
        start([&](const AuthResult<T>& r) { got = r; });
        EXPECT_FALSE(got) << "answered inside the call";
        EXPECT_TRUE(runUntil(e, [&] { return got.has_value(); }));
        return got.value_or(AuthResult<T>{});
    }
    AuthResult<AuthUser> user(std::function<void(AuthService::UserCallback)> start) {
        return answer<AuthUser>(std::move(start));
    }
    // Signs the layer in to a new user with this e-mail credential.
    void signUpWithEmail(AuthService& a, const std::string& email) {
        ASSERT_TRUE(user([&](auto done) { a.signInAnonymously(done); }).ok());
        const AuthResult<AuthUser> linked =
            user([&](auto done) { a.linkWithCredential(AuthCredential::emailPassword(email, "secret1"), done); });
        ASSERT_TRUE(linked.ok()) << linked.error.message;
    }

    engine::Engine e;
};

TEST_F(AuthLayer, TheSignedInUserIsKeptAcrossARestartAndLinksApplyToIt) {
    const std::string file = userFile("auth-user.json");
    auto a = layer("auth-user.json");
    EXPECT_FALSE(a->currentUser());
    const AuthResult<AuthUser> signedUp = user([&](auto done) { a->signInAnonymously(done); });
    ASSERT_TRUE(signedUp.ok()) << signedUp.error.message;
    const std::string uid = signedUp.value->uid;
    EXPECT_EQ(uid.size(), 28u);
    EXPECT_TRUE(signedUp.value->isAnonymous());
    ASSERT_TRUE(a->currentUser());
    EXPECT_EQ(a->currentUser()->uid, uid);

    // The refresh token is a secret of this user's.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh ID token is at hand; a forced one asks the service.
    const int sent = a->requestsSent();
    const auto cached = answer<std::string>([&](auto done) { a->getIdToken(false, done); });
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(a->requestsSent(), sent);
    const auto forced = answer<std::string>([&](auto done) { a->getIdToken(true, done); });
    ASSERT_TRUE(forced.ok()) << forced.error.message;
    EXPECT_EQ(a->requestsSent(), sent + 1);
    EXPECT_NE(fileText(file).find(*forced.value), std::string::npos) << "the last ID token is kept for the next start";

    // The game restarts: the same user and the kept ID token, without asking the service.
    a.reset();
    auto b = layer("auth-user.json");
    ASSERT_TRUE(b->currentUser());
    EXPECT_EQ(b->currentUser()->uid, uid);
    const auto kept = answer<std::string>([&](auto done) { b->getIdToken(false, done); });
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept.value, *forced.value);
    EXPECT_EQ(b->requestsSent(), 0);

    // A start after the kept token has expired asks the service for a new one.
    nlohmann::json keptFile = nlohmann::json::parse(fileText(file));
    keptFile["idTokenExpiresAt"] = keptFile.value("idTokenExpiresAt", 0) - 7200;
    std::ofstream(file) << keptFile.dump();
    b.reset();
    b = layer("auth-user.json");
    EXPECT_FALSE(b->freshIdToken());
    const auto renewed = answer<std::string>([&](auto done) { b->getIdToken(false, done); });
    ASSERT_TRUE(renewed.ok()) << renewed.error.message;
    EXPECT_EQ(b->requestsSent(), 1);
    const AuthResult<AuthUser> linked =
        user([&](auto done) { b->linkWithCredential(AuthCredential::emailPassword("keep@example.com", "secret1"), done); });
    ASSERT_TRUE(linked.ok()) << linked.error.message;
    EXPECT_EQ(linked.value->uid, uid);
    EXPECT_EQ(linked.value->email, "keep@example.com");
    EXPECT_TRUE(b->currentUser()->hasProvider("password"));

    b.reset();
    auto c = layer("auth-user.json");
    ASSERT_TRUE(c->currentUser());
    EXPECT_EQ(c->currentUser()->email, "keep@example.com") << "the link outlives a restart";

    // Another device signs in to the same account.
    auto elsewhere = layer();
    const AuthResult<AuthUser> there =
        user([&](auto done) { elsewhere->signInWithEmailAndPassword("KEEP@example.com", "secret1", done); });
    ASSERT_TRUE(there.ok()) << there.error.message;
    EXPECT_EQ(there.value->uid, uid);
    EXPECT_FALSE(there.value->isAnonymous());

    c->signOut();
    EXPECT_FALSE(c->currentUser());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(layer("auth-user.json")->currentUser());

    const std::string log = fileText(engine::platform().dataDir() + "/qor.log");
    EXPECT_EQ(log.find("secret1"), std::string::npos);
    EXPECT_EQ(log.find(*forced.value), std::string::npos);
}

TEST_F(AuthLayer, AnEarlierUserCanBeMadeCurrentAgain) {
    auto a = layer("switch-user.json");
    ASSERT_TRUE(user([&](auto done) { a->signInAnonymously(done); }).ok());
    const AuthUser own = *a->currentUser();
    ASSERT_TRUE(user([&](auto done) { a->signInAnonymously(done); }).ok());
    ASSERT_NE(a->currentUser()->uid, own.uid) << "a candidate signed in";

    a->updateCurrentUser(own);
    const AuthResult<AuthUser> linked =
        user([&](auto done) { a->linkWithCredential(AuthCredential::emailPassword("own@example.com", "secret1"), done); });
    ASSERT_TRUE(linked.ok()) << linked.error.message;
    EXPECT_EQ(linked.value->uid, own.uid) << "the link goes to the user made current";
    EXPECT_EQ(layer("switch-user.json")->currentUser()->uid, own.uid) << "and that user is kept";
}

TEST_F(AuthLayer, ErrorsCarryTheKindsOfTheService) {
    auto owner = layer();
    signUpWithEmail(*owner, "taken@example.com");
    auto other = layer();
    ASSERT_TRUE(user([&](auto done) { other->signInAnonymously(done); }).ok());
    auto nobody = layer();

    const struct {
        const char* name;
        AuthService* layer;
        bool link;
        std::string email, password;
        AuthErrorKind kind;
    } cases[] = {
        {"the probe of an address without an account", nobody.get(), false, "new@example.com", "qorProbe#Pass15",
         AuthErrorKind::UserNotFound},
        {"the probe of an account", nobody.get(), false, "taken@example.com", "qorProbe#Pass15",
         AuthErrorKind::WrongPassword},
        {"a malformed address", nobody.get(), false, "taken.example.com", "secret1", AuthErrorKind::InvalidEmail},
        {"no address", nobody.get(), false, "", "secret1", AuthErrorKind::MissingEmail},
        {"no password", nobody.get(), false, "taken@example.com", "", AuthErrorKind::MissingPassword},
        {"a link without a user", nobody.get(), true, "x@example.com", "secret1", AuthErrorKind::NoSignedInUser},
        {"a weak password", other.get(), true, "other@example.com", "12345", AuthErrorKind::WeakPassword},
        {"an address in use", other.get(), true, "taken@example.com", "secret1", AuthErrorKind::EmailAlreadyInUse},
        {"a second address", owner.get(), true, "more@example.com", "secret1", AuthErrorKind::ProviderAlreadyLinked},
    };
    for (const auto& c : cases) {
        const AuthResult<AuthUser> r = user([&](auto done) {
            if (c.link) {
                c.layer->linkWithCredential(AuthCredential::emailPassword(c.email, c.password), done);
            } else {
                c.layer->signInWithEmailAndPassword(c.email, c.password, done);
            }
        });
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error.kind, c.kind) << c.name << ": " << r.error.message;
    }
    EXPECT_EQ(nobody->requestsSent(), 5) << "a link without a user asks nobody";

    // Nothing listens there: a general failure, in time.
    AuthService closed({"http://127.0.0.1:9/auth/v1/", "", 5});
    const AuthResult<AuthUser> r = user([&](auto done) { closed.signInAnonymously(done); });
    EXPECT_EQ(r.error.kind, AuthErrorKind::General);
}

TEST_F(AuthLayer, TheResetMailLeadsToANewPasswordThatSignsIn) {
    auto a = layer();
    signUpWithEmail(*a, "forgot@example.com");
    const std::string uid = a->currentUser()->uid;

    const auto unknown = answer<engine::AuthDone>([&](auto done) { a->sendPasswordResetEmail("none@example.com", done); });
    EXPECT_EQ(unknown.error.kind, AuthErrorKind::UserNotFound);
    a->setLanguageCode("tr");
    const auto sent = answer<engine::AuthDone>([&](auto done) { a->sendPasswordResetEmail("forgot@example.com", done); });
    ASSERT_TRUE(sent.ok()) << sent.error.message;

    std::string mail;
    for (const auto& f : fs::directory_iterator(server->dir() / "outbox")) {
        const std::string text = fileText(f.path());
        if (text.find("To: <forgot@example.com>") != std::string::npos) mail = text;
    }
    ASSERT_FALSE(mail.empty()) << "no mail in the outbox";
    EXPECT_NE(mail.find("Merhaba"), std::string::npos) << "in the player's language";
    const std::string origin = "http://127.0.0.1:" + std::to_string(server->port());
    const auto at = mail.find(origin + "/auth/v1/resetPassword?code=");
    ASSERT_NE(at, std::string::npos) << mail;
    const std::string target = mail.substr(at + origin.size(), mail.find("\r\n", at) - at - origin.size());
    const std::string code = target.substr(target.find("code=") + 5, target.find('&') - target.find("code=") - 5);

    const auto port = static_cast<std::uint16_t>(server->port());
    const auto page = test_support::loopbackRequest(port, "GET", target, "");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("name=\"password\""), std::string::npos);
    const auto done = test_support::loopbackRequest(port, "POST", "/auth/v1/resetPassword",
                                                    "code=" + code + "&lang=tr&password=fresh12&confirm=fresh12");
    EXPECT_EQ(done.status, 200) << done.body;

    auto elsewhere = layer();
    const AuthResult<AuthUser> old =
        user([&](auto d) { elsewhere->signInWithEmailAndPassword("forgot@example.com", "secret1", d); });
    EXPECT_EQ(old.error.kind, AuthErrorKind::WrongPassword);
    const AuthResult<AuthUser> fresh =
        user([&](auto d) { elsewhere->signInWithEmailAndPassword("forgot@example.com", "fresh12", d); });
    ASSERT_TRUE(fresh.ok()) << fresh.error.message;
    EXPECT_EQ(fresh.value->uid, uid);
}

TEST_F(AuthLayer, TheSocialLogInAsksTheDialogAndItsTokenSignsIn) {
    engine::SocialSdk sdk({server->base() + "auth/v1/devProvider"});
    std::optional<engine::SocialLoginResult> result;
    const auto logIn = [&] {
        result.reset();
        sdk.logInWithReadPermissions({"public_profile", "email"}, [&](const engine::SocialLoginResult& r) { result = r; });
        EXPECT_TRUE(runUntil(e, [&] { return result.has_value(); }));
    };
    logIn();
    EXPECT_FALSE(result->error.empty()) << "not initialised yet";

    bool initDone = false;
    sdk.initialise([&] { initDone = true; });
    ASSERT_TRUE(runUntil(e, [&] { return initDone; }));
    ASSERT_TRUE(sdk.isInitialised());
    EXPECT_EQ(sdk.providerName(), "local development provider");
    logIn();
    EXPECT_FALSE(result->error.empty()) << "no dialog";

    // The test stands in for the player at the dialog, answering on a later frame.
    std::optional<engine::SocialLoginDialog> shown;
    engine::SocialDialogAnswer reply;
    sdk.setLoginDialog([&](const engine::SocialLoginDialog& d, engine::SocialDialogAnswer answer) {
        shown = d;
        reply = std::move(answer);
    });
    result.reset();
    sdk.logInWithReadPermissions({"public_profile", "email"}, [&](const engine::SocialLoginResult& r) { result = r; });
    ASSERT_TRUE(shown && reply);
    EXPECT_EQ(shown->providerName, "local development provider");
    EXPECT_EQ(shown->permissions, (std::vector<std::string>{"public_profile", "email"}));
    reply(std::nullopt);
    ASSERT_TRUE(runUntil(e, [&] { return result.has_value(); }));
    EXPECT_TRUE(result->cancelled);
    EXPECT_FALSE(sdk.currentAccessToken());

    const auto withAccount = [&](const std::string& account) {
        result.reset();
        sdk.logInWithReadPermissions({"public_profile", "email"}, [&](const engine::SocialLoginResult& r) { result = r; });
        reply(account);
        reply(account);  // A second answer is ignored
        EXPECT_TRUE(runUntil(e, [&] { return result.has_value(); }));
        EXPECT_TRUE(result->error.empty()) << result->error;
        return result->accessToken.value_or(engine::SocialAccessToken{}).tokenString;
    };
    const std::string token = withAccount("ayse");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(sdk.currentAccessToken());
    EXPECT_EQ(sdk.currentAccessToken()->userId, "ayse");

    auto a = layer();
    const AuthResult<AuthUser> first = user([&](auto done) { a->signInWithCredential(AuthCredential::facebook(token), done); });
    ASSERT_TRUE(first.ok()) << first.error.message;
    EXPECT_TRUE(first.value->hasProvider("facebook"));
    const AuthResult<AuthUser> again = user([&](auto done) { a->signInWithCredential(AuthCredential::facebook(token), done); });
    EXPECT_EQ(again.value.value_or(AuthUser{}).uid, first.value->uid);

    // An account without a user: no new one when asked not to; a link instead.
    const std::string bob = withAccount("bob");
    const AuthResult<AuthUser> none =
        user([&](auto done) { a->signInWithCredential(AuthCredential::facebook(bob), done, false); });
    EXPECT_EQ(none.error.kind, AuthErrorKind::UserNotFound);
    ASSERT_TRUE(user([&](auto done) { a->signInAnonymously(done); }).ok());
    const AuthResult<AuthUser> linked = user([&](auto done) { a->linkWithCredential(AuthCredential::facebook(bob), done); });
    ASSERT_TRUE(linked.ok()) << linked.error.message;
    EXPECT_EQ(linked.value->providers, std::vector<std::string>{"facebook"});
    const AuthResult<AuthUser> taken = user([&](auto done) { a->linkWithCredential(AuthCredential::facebook(token), done); });
    EXPECT_EQ(taken.error.kind, AuthErrorKind::ProviderAlreadyLinked);
}

TEST_F(AuthLayer, TheShippedAddressesAreTheServersOwnRoutes) {
    const nlohmann::json shipped =
        nlohmann::json::parse(fileText(engine::platform().resourcesDir() + "/deployment.json"), nullptr, false);
    ASSERT_TRUE(shipped.is_object());
    // The same paths on the test server's origin.
    const auto onTestServer = [](const std::string& address) {
        const auto path = address.find('/', address.find("//") + 2);
        return server->base() + address.substr(path + 1);
    };
    AuthService a({onTestServer(shipped["client"].value("authService", "")), ""});
    ASSERT_TRUE(user([&](auto done) { a.signInAnonymously(done); }).ok());
    engine::SocialSdk sdk({onTestServer(shipped["client"].value("socialProvider", ""))});
    bool initDone = false;
    sdk.initialise([&] { initDone = true; });
    ASSERT_TRUE(runUntil(e, [&] { return initDone; }));
    EXPECT_TRUE(sdk.isInitialised());
}

TEST_F(AuthLayer, ASwitchedOffProviderLeavesTheSdkUninitialised) {
    ServerOptions o;
    o.server = {{"auth", {{"developmentProvider", false}}}};
    const ServerProcess off(o);
    ASSERT_GT(off.port(), 0);
    engine::SocialSdk sdk({off.base() + "auth/v1/devProvider"});
    bool initDone = false;
    sdk.initialise([&] { initDone = true; });
    ASSERT_TRUE(runUntil(e, [&] { return initDone; }));
    EXPECT_FALSE(sdk.isInitialised());
}

} // namespace
