/*
 * Settles where the game keeps its data and settings, and answers later queries from what it
 * found. init has to run first: it fixes the data directory, points the log, the analytics file
 * and the stored settings into it, and reads the deployment JSON that setting and settingInt then
 * walk by dotted path. loadText serves resource files by bare name. platform() holds the shared
 * instance.
 */
#include "platform/platform.h"

#include "platform/engine.h"
#include "platform/json_parse.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/services.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

namespace fs = std::filesystem;

namespace {
// An empty variable counts as unset. The last resort is relative to the working directory.
std::string defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/qor";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/qor";
    return ".qor-data";
}

std::string languageFromEnvironment() {
    // The first non-empty variable decides, even if a later one names another language: LC_ALL=C
    // with LANG=tr_TR.UTF-8 gives "en".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return std::string_view(v).substr(0, 2) == "tr" ? "tr" : "en";
    }
    return "en";
}

std::string newDeviceId() {
    // The id only has to be unique per installation; it is made once and kept.
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    // 32 hex digits of 4 random bits each, 128 bits in all. init relies on this length to
    // recognise a usable id.
    for (int i = 0; i < 32; ++i) id += hex[rd() & 15];
    return id;
}
} // namespace

std::optional<std::string> Platform::init(const PlatformSettings& s) {
    s_ = s;
    if (s_.dataDir.empty()) s_.dataDir = defaultDataDir();
    std::error_code ec;
    fs::create_directories(s_.dataDir, ec);
    if (ec || !fs::is_directory(s_.dataDir)) return "cannot use the data directory " + s_.dataDir + ": " + ec.message();
    // Set before the stored settings are opened, because that step can already log a warning.
    setLogFile(s_.dataDir + "/qor.log");
    analytics().setFile(s_.dataDir + "/analytics.log");

    lang_ = s_.systemLanguage.empty() ? languageFromEnvironment() : (s_.systemLanguage == "tr" ? "tr" : "en");

    const std::string cfg = s_.configFile.empty() ? s_.resourcesDir + "/deployment.json" : s_.configFile;
    std::string text;
    if (!readFile(cfg, text)) return "cannot read the deployment settings " + cfg;
    auto parsed = parseJson(text, JsonShape::Object);
    if (!parsed) return "the deployment settings " + cfg + " are unusable: " + parsed.problem;
    config_ = std::move(parsed.value);

    prefs().open(s_.dataDir + "/settings.json");

    const std::string idFile = s_.dataDir + "/device-id";
    // A missing file and one of the wrong length both lead to a fresh id. If it cannot be stored,
    // it still serves for this run.
    if (!readFile(idFile, deviceId_) || deviceId_.size() != 32) {
        deviceId_ = newDeviceId();
        if (!writeFileAtomically(idFile, deviceId_)) logWarn("could not store the device id in {}", idFile);
    }
    return std::nullopt;
}

std::optional<std::string> Platform::loadText(const std::string& name) const {
    // Names come from the game's own tables; still, refuse anything that leaves the folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
    // The bare name comes first, so a name that already carries its extension is found too.
    for (const char* ext : {"", ".txt", ".json"}) {
        std::string text;
        if (readFile(s_.resourcesDir + "/" + name + ext, text)) return text;
    }
    return std::nullopt;
}

static const nlohmann::json* lookup(const nlohmann::json& root, const std::string& path) {
    const nlohmann::json* cur = &root;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        // For the last part dot is npos, and the huge count makes substr take the rest:
        // "client.serverTR" gives "client", then "serverTR".
        const std::string part = path.substr(start, dot - start);
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(part);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        if (dot == std::string::npos) return cur;
        start = dot + 1;
    }
}

std::string Platform::setting(const std::string& path, const std::string& def) const {
    const auto* v = lookup(config_, path);
    return v && v->is_string() ? v->get<std::string>() : def;
}

int Platform::settingInt(const std::string& path, int def) const {
    const auto* v = lookup(config_, path);
    return v && v->is_number_integer() ? v->get<int>() : def;
}

void Platform::openURL(const std::string& url) {
    lastUrl_ = url;
    logInfo("open URL {}", url);
    if (!s_.openUrls) return;
    // No shell: the URL is one argument of xdg-open and cannot become a command.
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        logWarn("could not open {}", url);
}

void Platform::quit() {
    // Without a current engine there is nothing to stop, and the call does nothing.
    if (auto* e = Engine::current()) e->quit();
}

Platform& platform() {
    static Platform p;
    return p;
}

} // namespace engine
