// The browser build's entry: the page hands over the options of its address (as the
// desktop's command line), the data folder that the browser's storage keeps, and the
// page's origin, which the game's addresses point to unless the deployment settings name
// another server. The frame loop runs on the page's animation frames; the automation
// protocol is the page's qor.command(line).
#include "web_front_end.h"

#include "app/automation.h"
#include "app/options.h"
#include "scenes/scenes.h"

#include "platform/dynamic_links.h"
#include "platform/engine.h"
#include "platform/front_end.h"
#include "platform/json_parse.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/tween.h"

#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// allocateUTF8 takes the string from the module's heap, so the result of this and of qw_origin
// must go through takeString(), which frees it.
EM_JS(char*, qw_args, (), { return allocateUTF8(JSON.stringify(QorWeb.args())); });
EM_JS(char*, qw_origin, (), { return allocateUTF8(location.origin); });
EM_JS(void, qw_ready, (), { QorWeb.ready(); });
EM_JS(void, qw_frame_time, (double ms), { QorWeb.frameTime(ms); });

// Takes ownership of s; null gives an empty string.
std::string takeString(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// The shipped settings with every client address on the local server's origin moved to
// the page's own origin, so that the page reaches the server it came from. A file whose
// "client.webServer" is "settings" keeps its addresses as they are.
std::string settingsForPage(const std::string& shipped, const std::string& origin, std::string& problem) {
    // On a parse error the result is empty and problem is set; the caller must look at problem
    // before using the result.
    auto parsed = engine::parseJson(shipped, engine::JsonShape::Object);
    if (!parsed) {
        problem = parsed.problem;
        return {};
    }
    nlohmann::json cfg = std::move(parsed.value);
    if (!cfg.contains("client") || !cfg["client"].is_object()) return cfg.dump();
    auto& client = cfg["client"];
    if (client.value("webServer", "") == "settings") return cfg.dump();
    // A missing server section falls back to the loopback host and port 8470, so the prefix can be
    // built in any case.
    const auto& server = cfg.contains("server") && cfg["server"].is_object() ? cfg["server"] : nlohmann::json::object();
    const std::string local = "http://" + server.value("bindAddress", std::string("127.0.0.1")) + ":" +
                              std::to_string(server.value("port", 8470));
    for (auto& [key, value] : client.items()) {
        if (!value.is_string()) continue;
        const std::string v = value.get<std::string>();
        // The prefix must end the address or be followed by a slash, so port 8470 does not match
        // 84701. Only the origin is replaced; the path after it stays.
        if (v.rfind(local, 0) == 0 && (v.size() == local.size() || v[local.size()] == '/'))
            value = origin + v.substr(local.size());
    }
    return cfg.dump();
}

// Members are destroyed in reverse order, so the driver and the loop, which refer to the engine
// and the front end, must stay declared after them.
struct App {
    engine::Engine e;
    engine::TweenEngine tweens;
    std::unique_ptr<web::WebFrontEnd> frontEnd;
    std::unique_ptr<engine::FrameLoop> loop;
    std::unique_ptr<app::Automation> driver;
};

App* g_app = nullptr;

void frame() {
    App& a = *g_app;
    // A closed loop ends the page's callbacks as well; without the cancel this would be called on
    // each animation frame for nothing.
    if (!a.loop->open()) {
        emscripten_cancel_main_loop();
        return;
    }
    const double start = emscripten_get_now();
    // One pass per animation frame. The time reported is the work alone, without the wait between
    // frames.
    a.loop->run(1);
    qw_frame_time(emscripten_get_now() - start);
}

} // namespace

// The returned pointer refers to the static string and holds until the next command, so the page
// must copy the text first. Invalid UTF-8 in an answer is replaced, where dump() would otherwise
// throw.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qor_command(const char* line) {
    static std::string answer;
    if (!g_app || !g_app->driver) return R"({"ok":false,"error":"the game has not started"})";
    answer = g_app->driver->handleLine(line ? line : "").dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

int main() {
    // The first entry stands where a command line has the program's name. Entries that are not
    // strings are skipped, and unreadable options leave this one alone.
    std::vector<std::string> args{"qor"};
    {
        auto parsed = engine::parseJson(takeString(qw_args()), engine::JsonShape::ObjectOrArray);
        if (parsed)
            for (const auto& v : parsed.value)
                if (v.is_string()) args.push_back(v.get<std::string>());
    }
    // Filled only once args is complete: the pointers lead into its strings, which would move if
    // the vector grew.
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    app::Options opt;
    opt.platform.resourcesDir = "/resources";
    opt.platform.dataDir = "/data";
    int exitCode = 0;
    if (auto msg = app::parseOptions(static_cast<int>(argv.size()), argv.data(), opt, exitCode)) {
        std::fprintf(stderr, "qor: %s\n", msg->c_str());
        if (exitCode) return exitCode;
    }
    // A configuration file named in the options is used as it is; only the shipped one gets the
    // page's origin.
    if (opt.platform.configFile.empty()) {
        std::string shipped, problem;
        if (!engine::readFile(opt.platform.resourcesDir + "/deployment.json", shipped)) {
            std::fprintf(stderr, "qor: cannot read the deployment settings\n");
            return 1;
        }
        const std::string forPage = settingsForPage(shipped, takeString(qw_origin()), problem);
        std::error_code ec;
        // The error code is not looked at here, since a folder that could not be made shows up as
        // a failed write just below.
        std::filesystem::create_directories("/config", ec);
        if (!problem.empty() || !engine::writeFileAtomically("/config/deployment.json", forPage)) {
            std::fprintf(stderr, "qor: the deployment settings are unusable: %s\n", problem.c_str());
            return 1;
        }
        opt.platform.configFile = "/config/deployment.json";
    }

    // On the heap because main() returns while frame() and qor_command() go on using it.
    g_app = new App;
    App& a = *g_app;
    a.e.setTweens(&a.tweens);
    a.e.setScreenSize(opt.width, opt.height);
    if (auto problem = engine::platform().init(opt.platform)) {
        std::fprintf(stderr, "qor: %s\n", problem->c_str());
        return 1;
    }
    // A given seed makes a run repeatable; otherwise the page's clock in microseconds varies it.
    engine::random().reseed(opt.seedGiven ? opt.seed : static_cast<std::uint64_t>(emscripten_get_now() * 1000));
    scenes::registerScenes(a.e);
    const std::string start = opt.scene.empty() ? scenes::startScene() : opt.scene;
    a.e.loadScene(start);
    if (!opt.openLink.empty()) engine::dynamicLinks().open(opt.openLink);

    a.frontEnd = std::make_unique<web::WebFrontEnd>();
    if (opt.clockRateGiven) a.frontEnd->setClockRate(opt.clockRate);
    a.loop = std::make_unique<engine::FrameLoop>(a.e, *a.frontEnd, opt.timeStep);
    // The lambda is called after main() has returned; a names the heap object, not a local. Until
    // this line qor_command() answers that the game has not started, so qw_ready() comes after it.
    a.driver = std::make_unique<app::Automation>(a.e, opt.timeStep, [&a](long n) { a.loop->advance(n); });
    qw_ready();
    // A rate of 0 follows the browser's animation frames; false lets this call return instead of
    // simulating an endless loop.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
