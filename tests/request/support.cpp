/*
 * Gives the tests a data folder per process, an initialised platform with empty prefs and a loop
 * that drives the engine in real time. A test calls initPlatform() before it builds the request
 * channel, because that call hands the platform its folder and deployment.json. runUntil() then
 * steps frames until a condition holds.
 */
#include "support.h"

#include "platform/platform.h"
#include "platform/prefs.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testing_request {

namespace fs = std::filesystem;

namespace {
const fs::path& dataDir() {
    // Set up on the first call only; the process id in the name keeps test programs that run at
    // the same time apart.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qor-request-test-" + std::to_string(::getpid()));
        fs::create_directories(d);
        const nlohmann::json settings = {
            {"requestPassphrase", kPassphrase},
            {"client",
             {{"serverTR", kServerTR},
              {"serverEN", kServerEN},
              {"referralBaseUrl", "https://qor.example/"},
              {"dynamicLinkDomain", "https://links.qor.example/l"},
              {"fallbackUrl", "https://qor.example/"},
              {"previewImageUrl", "https://qor.example/preview.png"}}},
        };
        std::ofstream(d / "deployment.json") << settings.dump(2);
        return d;
    }();
    return dir;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(dataDir(), ec);
    }
};
} // namespace

void initPlatform(const std::string& systemLanguage) {
    static Cleanup cleanup;
    engine::PlatformSettings s;
    s.dataDir = dataDir().string();
    s.configFile = (dataDir() / "deployment.json").string();
    s.systemLanguage = systemLanguage;
    if (auto err = engine::platform().init(s)) throw std::runtime_error(*err);
    engine::prefs().deleteAll();
}

// done() is checked before the first frame, so a condition that already holds costs none. After 60
// seconds the result is false.
bool runUntil(engine::Engine& e, const std::function<bool()>& done) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto last = start;
    while (!done()) {
        if (clock::now() - start > std::chrono::seconds(60)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = clock::now();
        // Frames get the time that really passed, so engine time keeps pace with the sockets.
        const double real = std::chrono::duration<double>(now - last).count();
        last = now;
        e.frame(static_cast<float>(real), real);
    }
    return true;
}

Host* makeHost() { return engine::Object::create("Host")->addComponent<Host>(); }

} // namespace testing_request
