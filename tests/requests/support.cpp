/*
 * Sets the engine's platform up for a test and drives it from the test's own thread. initPlatform
 * writes a settings file and initialises from it; signInNewPlayer then runs frames through
 * runUntil until its callback has fired, and stores the user in a map shared by the whole process.
 * actAs takes users back out of that map, so it works only for ids signed in before.
 */
#include "support.h"

#include "platform/auth_service.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "../support/temp_dir.h"

namespace testing_request {

namespace fs = std::filesystem;

namespace {
const fs::path& dataDir() {
    // One folder a test process, removed with it when the process ends.
    static const test_support::TempDir dir("qor-request-test");
    if (!dir.ok()) throw std::runtime_error("no temporary folder");
    return dir.path();
}

void writeSettings(const std::string& serverBase) {
    nlohmann::json client = {{"serverTR", kServerTR},
                             {"serverEN", kServerEN},
                             {"referralBaseUrl", "https://qor.example/"},
                             {"dynamicLinkDomain", "https://links.qor.example/l"},
                             {"fallbackUrl", "https://qor.example/"},
                             {"previewImageUrl", "https://qor.example/preview.png"}};
    if (!serverBase.empty()) {
        client["authService"] = serverBase + "auth/v1/";
        client["wordLogAddress"] = serverBase + "log/words";
        client["adverts"] = {{"server", serverBase + "ads/v1/"}};
    }
    const nlohmann::json settings = {{"requestPassphrase", kPassphrase}, {"client", client}};
    std::ofstream(dataDir() / "deployment.json") << settings.dump(2);
}

// Keyed by user id and kept across initPlatform calls, which sign out but do not clear it.
std::map<std::string, engine::AuthUser>& players() {
    static std::map<std::string, engine::AuthUser> signedIn;
    return signedIn;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(dataDir(), ec);
    }
};
} // namespace

void initPlatform(const std::string& systemLanguage, const std::string& serverBase) {
    static Cleanup cleanup;
    writeSettings(serverBase);
    engine::PlatformSettings s;
    s.dataDir = dataDir().string();
    s.configFile = (dataDir() / "deployment.json").string();
    s.systemLanguage = systemLanguage;
    // A value returned by init is the error text; an empty result means success.
    if (auto err = engine::platform().init(s)) throw std::runtime_error(*err);
    engine::prefs().deleteAll();
    engine::auth().signOut();
}

std::string signInNewPlayer(engine::Engine& e) {
    std::string uid;
    bool answered = false;
    engine::auth().signInAnonymously([&](const engine::AuthResult<engine::AuthUser>& r) {
        answered = true;
        if (r.ok()) uid = r.value->uid;
    });
    // A failed answer leaves uid empty, so it ends in the same exception as a timeout.
    if (!runUntil(e, [&] { return answered; }) || uid.empty()) {
        throw std::runtime_error("the authentication service signed no new player in");
    }
    players().insert_or_assign(uid, *engine::auth().currentUser());
    return uid;
}

void actAs(const std::string& userId) {
    const auto it = players().find(userId);
    if (it == players().end()) throw std::runtime_error("no player " + userId + " was signed in here");
    engine::auth().updateCurrentUser(it->second);
}

// Tests done() before the time limit: a condition that already holds runs no frame, and one met by
// the last frame counts even if that frame passed the 60 seconds.
bool runUntil(engine::Engine& e, const std::function<bool()>& done) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto last = start;
    while (!done()) {
        if (clock::now() - start > std::chrono::seconds(60)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = clock::now();
        // Covers the sleep and the previous frame's own work, so engine time keeps pace with real
        // time: a 5 ms frame and a 2 ms sleep give about 0.007.
        const double real = std::chrono::duration<double>(now - last).count();
        last = now;
        e.frame(static_cast<float>(real), real);
    }
    return true;
}

Host* makeHost() { return engine::Object::create("Host")->addComponent<Host>(); }

} // namespace testing_request
