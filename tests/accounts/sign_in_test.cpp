// Sign-in, registration and the profile screen's account forms, through the real start
// scene and menu scene against the real qor-server on a loopback port (the registration's
// outcomes against a local server that answers as told).
#include "accounts/login_manager.h"
#include "accounts/login_screen.h"
#include "accounts/profile_info.h"
#include "game_core/popup_panel.h"
#include "game_flow/game_manager.h"
#include "game_flow/sync_manager.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/auth_service.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "requests/http_req.h"
#include "scenes/scenes.h"
#include "sec/name_rule.h"
#include "words/sozluk_manager.h"

#include "loopback_http.h"
#include "requests/server_process.h"
#include "requests/support.h"
#include "requests/test_http_server.h"
#include "support/engine_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace testing_request;
namespace fs = std::filesystem;

namespace {

// A folder of the test's own, from mkdtemp; removed with the fixture.
struct TempDir {
    // Stays empty when mkdtemp fails; SetUp asserts on that, and the destructor then has nothing
    // to remove.
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qor-accounts-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's writable
        // buffer.
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// A wrong path gives a readable marker instead of a null dereference. The marker is not empty, so
// a wait for a label to become non-empty ends at once on a mistyped path.
std::string text(engine::Engine& e, const std::string& path) {
    engine::Object* o = e.findPath(path);
    auto* l = o ? o->getComponent<engine::Label>() : nullptr;
    return l ? l->text : "<no label at " + path + ">";
}

// Runs the app against one server shared by the suite, while each test has its own data folder and
// engine rig. SetUp only writes the settings; a test starts the app itself with launch or
// signedIn, and may do so several times to play a restart or a second device.
class Accounts : public ::testing::Test {
protected:
    // Accounts made by one test remain for the following ones, so tests that link an e-mail use
    // addresses of their own.
    static inline std::unique_ptr<ServerProcess> server;

    static void SetUpTestSuite() {
        // The low failure limit matters to the e-mail form test, which probes one address up to
        // seven times and expects to be blocked.
        ServerOptions o;
        o.server = {{"auth",
                     {{"developmentProvider", true},
                      {"passwordHashOps", 1},
                      {"passwordHashMemoryKiB", 8},
                      {"signInFailureLimit", 4}}}};
        server = std::make_unique<ServerProcess>(o);
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        // After a skip or a failed assertion here the test body does not run, but TearDown still
        // does, so it must cope with a rig that was never made.
        if (!serverBuilt()) GTEST_SKIP() << "qor-server is not built";
        ASSERT_TRUE(server && server->port() > 0) << "qor-server did not start";
        ASSERT_FALSE(tmp.path.empty());
        writeSettings(server->base());
    }
    void TearDown() override {
        // Dictionary loads have to end before the rig goes away. The statics are reset last
        // because they outlive the rig and would carry one player into the next test.
        SozlukManager::waitForLoads();
        rig.reset();
        GameManager::resetStatics();
        LoginManager::resetStatics();
    }

    // The deployment settings with every client address on base.
    void writeSettings(const std::string& base) {
        // The base has to end in a slash, since every path is joined straight onto it.
        const nlohmann::json settings = {
            {"requestPassphrase", kPassphrase},
            {"client",
             {{"serverTR", base + "tr/"},
              {"serverEN", base + "en/"},
              {"wordLogAddress", base + "log/words"},
              {"authService", base + "auth/v1/"},
              {"socialProvider", base + "auth/v1/devProvider"},
              {"defaultUserId", "qorLocalDefaultUser000000000"},
              {"probePassword", "qorProbe#Pass15"},
              {"buildVersion", 1}}},
        };
        // The temporary stream closes at the end of this statement, so the file is complete before
        // launch has the platform read it.
        std::ofstream(tmp.path / "deployment.json") << settings.dump();
    }

    // A new run of the app on this data directory, up to its first frame.
    void launch(const std::string& data, bool offline = false, const std::string& systemLanguage = "en") {
        // Repeats the steps of TearDown so that a test can launch again while an earlier run still
        // stands. Reusing a data name continues on the same device; a new name starts a fresh one.
        SozlukManager::waitForLoads();
        rig.reset();
        GameManager::resetStatics();
        LoginManager::resetStatics();
        engine::PlatformSettings s;
        s.resourcesDir = QOR_RESOURCES_DIR;
        s.configFile = (tmp.path / "deployment.json").string();
        s.dataDir = (tmp.path / data).string();
        s.systemLanguage = systemLanguage;
        s.offline = offline;
        // An existing folder is accepted, which lets a test place its own settings.json there
        // before launching.
        fs::create_directories(s.dataDir);
        // init returns an optional error, so an empty result means success.
        ASSERT_FALSE(engine::platform().init(s).has_value());
        rig = std::make_unique<test_support::EngineRig>(1.0 / 60);
        scenes::registerScenes(rig->e);
        rig->e.loadScene(scenes::startScene());
    }
    [[nodiscard]] engine::Engine& e() { return rig->e; }
    bool until(const std::function<bool()>& done) { return runUntil(e(), done); }
    // The rig runs at 60 frames a second, so frames(40) covers about 0.67 seconds of animation.
    void frames(int n) { rig->loop.advance(n); }

    // Through the start scene to the main menu, signed in.
    void signedIn(const std::string& data = "device", const std::string& systemLanguage = "en") {
        launch(data, false, systemLanguage);
        // Both conditions are needed, as the menu can also be reached offline without signing in.
        // On failure the start screen's message is printed to show why.
        ASSERT_TRUE(until([&] { return e().sceneName() == "menu" && LoginManager::isLoggedIn; }))
            << text(e(), "Canvas/Message");
        frames(5);
    }

    [[nodiscard]] Login& login() { return *e().findComponent<Login>(); }
    // The profile screen, as its menu control opens it.
    void openProfile() {
        // Screens are switched by setting the state and then raising isInit. The extra frames let
        // the screen settle before a test touches its forms.
        GameManager::gameState = GameManager::LOGIN_PAGE;
        GameManager::isInit = true;
        ASSERT_TRUE(until([&] { return e().findPath("Canvas/Profile")->activeSelf(); }));
        frames(40);
    }
    // Back on the main menu: the name its player chip shows.
    std::string menuName() {
        GameManager::gameState = GameManager::MAIN_MENU;
        GameManager::isInit = true;
        // An EXPECT is used because the ASSERT macros return nothing and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(until([&] { return e().findPath("Canvas/Menu")->activeSelf(); }));
        frames(40);
        return text(e(), "Canvas/Menu/TopBar/Player/UserName");
    }
    // Returns null for a missing field, and the confirm helpers dereference it directly, so the
    // mail popup must be open before they are called.
    [[nodiscard]] engine::InputField* field(const std::string& path) {
        engine::Object* o = e().findPath(path);
        return o ? o->getComponent<engine::InputField>() : nullptr;
    }
    static constexpr const char* kMail = "Canvas/MailLoginPopupBase/Base/Dialog/MailForm";
    static constexpr const char* kPass = "Canvas/MailLoginPopupBase/Base/Dialog/PassForm";

    // An account made on another device, with this e-mail credential; its user id.
    std::string accountElsewhere(const std::string& mail) {
        // A separate service object plays the other device, leaving the user held by
        // engine::auth() as it is.
        engine::AuthService other({server->base() + "auth/v1/", ""});
        std::string uid;
        bool done = false;
        // Linking needs a signed-in user, so it is started from inside the sign-in callback. A
        // failed sign-in leaves uid empty, which callers can assert on. The result of the linking
        // itself is not examined: done is set either way.
        other.signInAnonymously([&](const engine::AuthResult<engine::AuthUser>& r) {
            if (r.ok()) uid = r.value->uid;
            other.linkWithCredential(engine::AuthCredential::emailPassword(mail, "secret1"), [&](const auto&) { done = true; });
        });
        EXPECT_TRUE(until([&] { return done; }));
        return uid;
    }

    // The e-mail form's confirm with this address; what the e-mail form's label says.
    std::string confirmMail(const std::string& address) {
        field(std::string(kMail) + "/CanvasBg/mail")->setText(address);
        Login& l = login();
        // Going back first lets the helper be called again after an earlier address has led on to
        // the password form.
        l.mailFormBack();
        l.mailConfirm();
        // The wait ends when the password form shows, when toPass is set, or when an error is
        // written. An empty return value therefore means that the address was accepted and no
        // message was shown.
        until([&] {
            return e().findPath(std::string(kPass))->activeSelf() || l.toPass ||
                   !text(e(), std::string(kMail) + "/CanvasText/msg").empty();
        });
        frames(2);
        return text(e(), std::string(kMail) + "/CanvasText/msg");
    }
    // The password form's confirm with this password.
    void confirmPassword(const std::string& password) {
        // Does not wait for the outcome; each caller polls for the effect it expects, such as a
        // message, a stored mail or a popup.
        field(std::string(kPass) + "/CanvasBg/pass")->setText(password);
        login().mailAndPassConfirm();
    }

    // Declared before rig so that it is destroyed after it, and the data folder outlives the app
    // using it.
    TempDir tmp;
    std::unique_ptr<test_support::EngineRig> rig;
};

// --- Start-up ---------------------------------------------------------------------------

TEST_F(Accounts, AFirstStartSignsInAnonymouslyAndALaterStartKeepsThePlayerWithoutAskingTheService) {
    signedIn("first");
    const std::string uid = LoginManager::userId;
    EXPECT_EQ(uid.size(), 28u);
    EXPECT_EQ(engine::prefs().getString("token"), uid);
    EXPECT_FALSE(engine::prefs().getString("user").empty());
    EXPECT_EQ(text(e(), "Canvas/Menu/TopBar/Player/UserName"), LoginManager::userNameText);
    // Shows that the request counter moves on a first start, which gives the zero expected from
    // the later start its meaning.
    EXPECT_GT(engine::auth().requestsSent(), 0);
    auto* online = e().findPath("Canvas/Menu/OnlineGame")->getComponent<engine::Button>();
    EXPECT_TRUE(online->interactable) << "the online-game control works once signed in";
    EXPECT_EQ(GameManager::loginChainDay, 1) << "a new player's first gift is day 1 of the chain";

    // The same device later: its stored settings and kept user, in a copy of its folder.
    SozlukManager::waitForLoads();
    // The copy is taken while the first run still stands; signedIn tears that run down afterwards
    // through launch. Success in the new folder shows that the stored files alone are enough to
    // keep the player.
    fs::copy(tmp.path / "first", tmp.path / "later", fs::copy_options::recursive);
    signedIn("later");
    EXPECT_EQ(LoginManager::userId, uid);
    EXPECT_EQ(engine::prefs().getString("token"), uid);
    EXPECT_EQ(engine::auth().requestsSent(), 0) << "a stored id never contacts the authentication service";
}

TEST_F(Accounts, OfflineTheContinueButtonComesOnlyOnceTheDictionaryIsLoaded) {
    fs::create_directories(tmp.path / "offline");
    // Stores a name but no token, as the offline menu must show the name without any sign-in.
    std::ofstream(tmp.path / "offline" / "settings.json") << R"({"user":"Ayşe","lang":"en","firstPlay":1})";
    launch("offline", /*offline=*/true);
    engine::Object* cont = e().findPath("Canvas/ContinueButton");
    ASSERT_NE(cont, nullptr);
    bool shownBeforeTheDictionary = false;
    ASSERT_TRUE(until([&] {
        // Gathered on every poll, because a check made after the wait would see only the last
        // moment and miss a button that had appeared too early.
        shownBeforeTheDictionary |= cont->activeSelf() && !SozlukManager::instance->isDictionaryLoaded();
        return cont->activeSelf();
    }));
    EXPECT_FALSE(shownBeforeTheDictionary);
    EXPECT_TRUE(SyncManager::instance->isNoInternet);
    EXPECT_EQ(text(e(), "Canvas/Message"), LocalizationManager::localized("splash_continue_text"));
    cont->getComponent<engine::Button>()->click();
    ASSERT_TRUE(until([&] { return e().sceneName() == "menu"; }));
    EXPECT_EQ(LoginManager::userNameText, "Ayşe");
    EXPECT_FALSE(LoginManager::isLoggedIn);

    // The offline menu: the stored name, no online count, and no gap where Invite was.
    frames(5);
    EXPECT_EQ(text(e(), "Canvas/Menu/TopBar/Player/UserName"), "Ayşe");
    EXPECT_EQ(text(e(), "Canvas/Menu/TopBar/Player/OnlineCount"), LocalizationManager::localized("menu_offline"));
    EXPECT_FALSE(e().findPath("Canvas/Menu/TopBar/Player/OnlineDot")->activeSelf());
    // Only active icons count. Hiding one must close the row up again: six icons at -250, -150,
    // -50, 50, 150 and 250 would pass, with equal gaps of 100 and ends that mirror each other.
    std::vector<float> xs;
    for (auto& c : e().findPath("Canvas/Menu/Icons")->children())
        if (c->activeSelf()) xs.push_back(c->anchoredPosition().x);
    // Has to be fatal, since the checks below read xs[1], front and back.
    ASSERT_EQ(xs.size(), 6u) << "Invite is hidden";
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_FLOAT_EQ(xs[i] - xs[i - 1], xs[1] - xs[0]) << "evenly spaced";
    EXPECT_FLOAT_EQ(xs.front(), -xs.back()) << "centred";
}

// --- Registration's outcomes --------------------------------------------------------------

TEST_F(Accounts, RegistrationOutcomes) {
    struct Case {
        const char* name;
        Answer answer;
        bool signedIn;
        std::string line;   // "" for the success; a text key, or the server's own text
        bool updateShown;
        // Requests the server should have received: one when the first answer succeeds, three when
        // every answer is a failure.
        std::size_t tries;
    };
    // Counts arrive both as numbers and as strings, so the parser has to take either; jokerLetter
    // "5" is checked below as a tileJokerCount of 5.
    const std::string ok = R"({"onlineUsers":"7","referrerCount":-1,"referrerGift":-1,"userInfo":{"userName":"Ayşe",)"
                           R"("jokerLock":"3","joker2x":2,"jokerLetter":"5","infJokerTimeLeft":"0","ads":"True",)"
                           R"("gift":-1,"shareMsg":"I scored {{score}}"}})";
    const Case cases[] = {
        {"success", Answer::reply(200, ok), true, "", false, 1},
        {"a newer version is needed", Answer::reply(403, R"({"errorCode":"EP25"})"), false,
         "login_err_update_required", true, 3},
        {"maintenance shows the server's text", Answer::reply(503, R"({"errorCode":"EP26","errorMessage":"Bakımdayız."})"),
         false, "=Bakımdayız.", false, 3},
        {"a suspended account shows the server's text",
         Answer::reply(403, R"({"errorCode":"EP27","errorMessage":"Suspended."})"), false, "=Suspended.", false, 3},
        {"another code", Answer::reply(400, R"({"errorCode":"EB1"})"), false, "login_err_general", false, 3},
        {"no reply", Answer::hangup(), false, "login_err_general", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer fake(TestHttpServer::always(c.answer));
        // The address changes with each case's server, so the settings are rewritten before launch
        // reads them.
        writeSettings(fake.base());
        fs::create_directories(tmp.path / c.name);
        // A stored token spares the start from asking the authentication service. That matters
        // because this server gives the same answer to everything and counts every request as a
        // try.
        std::ofstream(tmp.path / c.name / "settings.json") << R"({"token":"storedUser0000000000000000000","lang":"en","firstPlay":1})";
        launch(c.name);
        // The login pointer is tested first, as it may still be null early in the start. A routine
        // that is not running counts as finished only when loginInit is set as well.
        ASSERT_TRUE(until([&] {
            return LoginManager::isLoggedIn || (LoginManager::login && !LoginManager::login->isRoutineRunning("loginAndRegister") &&
                                                LoginManager::login->loginInit);
        }));
        frames(2);
        EXPECT_EQ(LoginManager::isLoggedIn, c.signedIn);
        EXPECT_EQ(fake.received().size(), c.tries) << "an error reply does not end the tries";
        if (c.signedIn) {
            EXPECT_EQ(LoginManager::userNameText, "Ayşe");
            EXPECT_EQ(engine::prefs().getString("token"), "storedUser0000000000000000000") << "not rewritten";
            EXPECT_EQ(JokerManager::jokers->tileJokerCount, 5);
            EXPECT_EQ(LoginManager::login->onlineUsers, "7");
        } else {
            // A leading '=' marks literal server text, so "=Suspended." expects "Suspended.",
            // while "login_err_general" is looked up as a text key.
            const std::string want = c.line[0] == '=' ? c.line.substr(1) : LocalizationManager::localized(c.line);
            EXPECT_EQ(text(e(), "Canvas/Message"), want);
            ASSERT_NE(e().findPath("Canvas/UpdateButton"), nullptr) << "still on the start screen";
            // On a failure exactly one of the two buttons shows: the update button when a newer
            // version is required, otherwise the continue button.
            EXPECT_EQ(e().findPath("Canvas/UpdateButton")->activeSelf(), c.updateShown);
            // Any other failure leaves the way on offline, to practice games.
            EXPECT_EQ(e().findPath("Canvas/ContinueButton")->activeSelf(), !c.updateShown);
        }
    }
}

// --- The e-mail forms -----------------------------------------------------------------------

TEST_F(Accounts, TheEmailFormTellsWhatTheServiceAnswered) {
    signedIn();
    // An account to find: another player with an e-mail credential.
    ASSERT_FALSE(accountElsewhere("kept@example.com").empty());
    openProfile();
    (void)openPopup("MailLoginPopupBase");
    frames(40);

    EXPECT_EQ(confirmMail("not an address"), LocalizationManager::localized("mail_login_err_mail_format"));
    EXPECT_EQ(confirmMail(""), LocalizationManager::localized("mail_login_err_empty_mail"));

    // No message means the address was accepted; isRegister then tells whether the password form
    // will sign in or register.
    EXPECT_EQ(confirmMail("kept@example.com"), "");
    EXPECT_FALSE(login().isRegister) << "an address with an account signs in";
    EXPECT_EQ(text(e(), std::string(kPass) + "/CanvasText/passLabel"),
              LocalizationManager::localized("popup_mail_login_sifre_login_text"));
    EXPECT_EQ(text(e(), std::string(kPass) + "/CanvasText/mailLabel"), "kept@example.com");

    EXPECT_EQ(confirmMail("new@example.com"), "");
    EXPECT_TRUE(login().isRegister) << "an address without one registers";

    // Every probe of an account's address counts as a failed sign-in: too many, and the
    // address is blocked for a while.
    std::string last;
    // Stops at the first message. The earlier probe of this address counts too, so up to seven are
    // made against a limit of four.
    for (int i = 0; i < 6 && last.empty(); ++i) last = confirmMail("kept@example.com");
    EXPECT_EQ(last, LocalizationManager::localized("mail_login_err_block_requests"));
}

TEST_F(Accounts, LinkingAnEmailWantsAStrongEnoughPasswordAndKeepsThePlayer) {
    signedIn();
    const std::string uid = LoginManager::userId;
    openProfile();
    (void)openPopup("MailLoginPopupBase");
    frames(40);
    confirmMail("link@example.com");
    ASSERT_TRUE(login().isRegister);

    // Three characters are too few. The refusal must appear on the password form and leave no mail
    // stored.
    confirmPassword("abc");
    ASSERT_TRUE(until([&] { return !text(e(), std::string(kPass) + "/CanvasText/msg").empty(); }));
    EXPECT_EQ(text(e(), std::string(kPass) + "/CanvasText/msg"), LocalizationManager::localized("mail_login_err_pass_format"));
    EXPECT_EQ(engine::prefs().getString("mail"), "");

    confirmPassword("open-sesame");
    // The stored mail is the sign that linking has finished.
    ASSERT_TRUE(until([&] { return !engine::prefs().getString("mail").empty(); }));
    EXPECT_EQ(engine::prefs().getString("mail"), "link@example.com");
    // Linking adds the e-mail to the anonymous user already signed in, so the id must not change,
    // neither in the app nor in the service.
    EXPECT_EQ(LoginManager::userId, uid);
    EXPECT_EQ(engine::auth().currentUser()->uid, uid);
    EXPECT_EQ(engine::auth().currentUser()->email, "link@example.com");

    // The reset mail for the linked address.
    login().resetPassword();
    // The refusal of "abc" may still stand in this label, so waiting for just any text could end
    // before the reset has been answered.
    ASSERT_TRUE(until([&] { return !text(e(), std::string(kPass) + "/CanvasText/msg").empty() &&
                                   text(e(), std::string(kPass) + "/CanvasText/msg") !=
                                       LocalizationManager::localized("mail_login_err_pass_format"); }));
    EXPECT_EQ(text(e(), std::string(kPass) + "/CanvasText/msg"),
              LocalizationManager::localized("mail_login_success_reset_pass_mail"));
    bool mailed = false;
    // The outbox belongs to the server shared by the suite and may hold other tests' mails, so the
    // recipient line picks out the right one.
    for (const auto& f : fs::directory_iterator(server->dir() / "outbox")) {
        std::string body;
        mailed |= engine::readFile(f.path().string(), body) && body.find("To: <link@example.com>") != std::string::npos;
    }
    EXPECT_TRUE(mailed);
}

TEST_F(Accounts, TheResetMailOfATurkishPlayerIsInTurkish) {
    // The folder is new and stores no language, so the system language passed here decides.
    signedIn("turkish", "tr");
    openProfile();
    (void)openPopup("MailLoginPopupBase");
    frames(40);
    confirmMail("ayse@example.com");
    confirmPassword("open-sesame");
    ASSERT_TRUE(until([&] { return !engine::prefs().getString("mail").empty(); }));
    login().resetPassword();
    ASSERT_TRUE(until([&] { return text(e(), std::string(kPass) + "/CanvasText/msg") ==
                                   LocalizationManager::localized("mail_login_success_reset_pass_mail"); }));
    std::string mail;
    for (const auto& f : fs::directory_iterator(server->dir() / "outbox")) {
        std::string body;
        // Matched by recipient, because mails to players of other languages can lie in the same
        // outbox.
        if (engine::readFile(f.path().string(), body) && body.find("To: <ayse@example.com>") != std::string::npos)
            mail = body;
    }
    ASSERT_FALSE(mail.empty());
    EXPECT_NE(mail.find("Merhaba,"), std::string::npos) << mail;
    EXPECT_NE(mail.find("lang=tr"), std::string::npos) << "the reset page opens in Turkish too";
}

// --- Another account: the choice, the switch, the cancel --------------------------------------

TEST_F(Accounts, SigningInToAnotherAccountOffersTheChoiceAndTheSwitchTakesItsData) {
    signedIn();
    // Set beforehand so that the check after the switch can tell a marker left alone from one that
    // was never there.
    engine::prefs().setString("face", "earlier");
    const std::string ownId = LoginManager::userId;
    // The other account, made on another device: e-mail linked, a name of its own.
    const std::string otherId = accountElsewhere("other@example.com");
    ASSERT_FALSE(otherId.empty());
    openProfile();
    (void)openPopup("MailLoginPopupBase");
    frames(40);
    confirmMail("other@example.com");
    // On the registering path the password would link a new credential, and the choice popup
    // awaited below would not come.
    ASSERT_FALSE(login().isRegister);
    confirmPassword("secret1");
    // The panel pointer is tested before name() is called, as there may be no popup yet.
    ASSERT_TRUE(until([&] { return GameManager::Instance->ispopupPanelOpen && GameManager::Instance->popupPanel &&
                                   GameManager::Instance->popupPanel->name() == "SelectUserPopupBase"; }));
    frames(40);
    EXPECT_EQ(LoginManager::userId, ownId) << "nothing switches before the choice";
    const std::string newName = text(e(), "Canvas/SelectUserPopupBase/Base/Dialog/New/Name");
    EXPECT_FALSE(newName.empty());
    // If both accounts had the same name, the later comparisons with newName would pass without
    // any switch.
    EXPECT_NE(newName, LoginManager::userNameText);

    e().findPath("Canvas/SelectUserPopupBase")->getComponent<CompareProfiles>()->changeUser();
    frames(2);
    EXPECT_EQ(LoginManager::userId, otherId);
    EXPECT_EQ(engine::prefs().getString("token"), otherId);
    EXPECT_EQ(engine::prefs().getString("mail"), "other@example.com");
    EXPECT_EQ(engine::prefs().getString("face"), "earlier") << "an e-mail candidate leaves the Facebook marker";
    EXPECT_EQ(LoginManager::userNameText, newName);
    EXPECT_EQ(text(e(), "Canvas/Profile/PlayerCard/Name"), newName) << "the profile screen redraws";
    // Comes last because menuName leaves the profile screen that the previous check reads.
    EXPECT_EQ(menuName(), newName) << "the menu shows the account switched to";
}

TEST_F(Accounts, KeepingTheCurrentAccountMakesLaterLinksGoToIt) {
    signedIn();
    const std::string ownId = LoginManager::userId;
    ASSERT_FALSE(accountElsewhere("theirs@example.com").empty());
    openProfile();
    (void)openPopup("MailLoginPopupBase");
    frames(40);
    confirmMail("theirs@example.com");
    confirmPassword("secret1");
    ASSERT_TRUE(until([&] { return LoginManager::login->infoRefreshed || (GameManager::Instance->popupPanel &&
                                   GameManager::Instance->popupPanel->name() == "SelectUserPopupBase"); }));
    e().findPath("Canvas/SelectUserPopupBase")->getComponent<CompareProfiles>()->cancelNewLogin();
    frames(40);
    EXPECT_EQ(LoginManager::userId, ownId);
    ASSERT_TRUE(engine::auth().currentUser());
    // Signing in had moved the service to the other account. userId never changed, so only this
    // check shows that the cancel restored the service's user as well.
    EXPECT_EQ(engine::auth().currentUser()->uid, ownId) << "the service is back on the player's own user";

    // A Facebook link now belongs to the player, not to the account that was turned down.
    login().facebookLogin();
    ASSERT_TRUE(until([&] { return GameManager::Instance->popupPanel &&
                                   GameManager::Instance->popupPanel->name() == "SocialSignInPopupBase"; }));
    frames(40);
    auto* sign = e().findPath("Canvas/SocialSignInPopupBase")->getComponent<SocialSignInDialog>();
    sign->account->setText("fb-of-the-player");
    sign->signIn();
    // This test's device starts without a Facebook marker, so a stored one means that the link has
    // gone through.
    ASSERT_TRUE(until([&] { return !engine::prefs().getString("face").empty(); }));
    EXPECT_TRUE(engine::auth().currentUser()->hasProvider("facebook"));
    EXPECT_EQ(engine::auth().currentUser()->uid, ownId);
}

// --- The name change ------------------------------------------------------------------------

TEST_F(Accounts, NameChangeOutcomes) {
    signedIn();
    // The name stays registered on the server after this run ends, which makes it a taken name for
    // the second player.
    const std::string taken = LoginManager::userNameText;
    // A second player holds a name of its own.
    launch("second");
    ASSERT_TRUE(until([&] { return e().sceneName() == "menu" && LoginManager::isLoggedIn; }));
    frames(5);
    openProfile();
    struct Case {
        const char* name;
        std::string typed;
        std::string key;
        bool changes;
    };
    // The one accepted name stands last: the refused ones must leave the name as it was, and the
    // menu check at the end expects the accepted one.
    const Case cases[] = {
        {"too short", "A", "popup_change_name_err_char_count", false},
        {"too long", std::string(kMaxNameLength + 1, 'n'), "popup_change_name_err_char_count", false},
        {"characters not allowed", "<b>x</b>", "popup_change_name_err_format", false},
        {"taken by another player", taken, "popup_change_name_err_used", false},
        {"a Turkish name", "Ayşe", "popup_change_name_success", true},
    };
    engine::Object* panel = login().isimDegistirmePanel.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = LoginManager::userNameText;
        panel->setActive(true);
        panel->find("user")->getComponent<engine::InputField>()->setText(c.typed);
        // Cleared so that the wait below ends on this case's message and not on the one left by
        // the case before.
        panel->find("msg")->getComponent<engine::Label>()->text.clear();
        login().isimDegistirConfirm();
        ASSERT_TRUE(until([&] { return !panel->find("msg")->getComponent<engine::Label>()->text.empty(); }));
        // The length message names the rule's limits.
        std::string want = replaceAll(LocalizationManager::localized(c.key), "{{name}}", c.typed);
        // Texts without these markers pass through unchanged, so one expression serves every case.
        want = replaceAll(replaceAll(want, "{{min}}", std::to_string(kMinNameLength)), "{{max}}",
                          std::to_string(kMaxNameLength));
        const auto* msg = panel->find("msg")->getComponent<engine::Label>();
        EXPECT_EQ(msg->text, want);
        EXPECT_EQ(msg->color, c.changes ? login().successColor : login().errorColor);
        EXPECT_EQ(LoginManager::userNameText, c.changes ? c.typed : before);
    }
    // Were the two colours equal, the colour check in the loop would pass for the wrong outcome
    // too.
    EXPECT_NE(login().successColor, login().errorColor) << "a success is not shown as an error";
    EXPECT_EQ(panel->find("user")->getComponent<engine::InputField>()->characterLimit, kMaxNameLength)
        << "the field takes what the rule allows";
    panel->setActive(false);
    EXPECT_EQ(menuName(), "Ayşe") << "the menu shows the new name";
}

// --- Records ------------------------------------------------------------------------------------

TEST(ProfileRecords, UnlimitedJokerTimeCountsDownFromWhenItArrived) {
    test_support::EngineRig rig(0.1);
    ProfileElements p;
    p.infJokerTimeLeft = "100";
    p.setInfoTime = 0;
    // At 0.1 seconds a frame, 304 frames make 30.4 seconds. That leaves 69.6 of the 100, reported
    // as 70, and the extra 0.4 keeps the check away from a whole-second boundary.
    for (int i = 0; i < 304; ++i) rig.loop.advance(1);  // 30.4 s
    EXPECT_EQ(p.getInfJokerTime(), 70);
    // Another 100 seconds bring the total to 130.4, past the end, where the result must stop at 0
    // and not turn negative.
    for (int i = 0; i < 1000; ++i) rig.loop.advance(1);
    EXPECT_EQ(p.getInfJokerTime(), 0);
}

TEST(ProfileRecords, TheAverageRoundsHalvesToEven) {
    struct Case {
        long long total, games, average;
    };
    // The halves are 10/4 = 2.5, which goes down to 2, and 14/4 = 3.5, which goes up to 4;
    // rounding halves up would give 3 for the first, and truncating would give 3 for the second.
    // With no games the average is 0 whatever the total, so nothing is divided by zero.
    for (const Case& c : {Case{100, 7, 14}, Case{10, 4, 2}, Case{14, 4, 4}, Case{0, 0, 0}, Case{5, 0, 0}})
        EXPECT_EQ(averageScore(c.total, c.games), c.average) << c.total << "/" << c.games;
}

} // namespace
