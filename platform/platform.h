// The phone's services as this game uses them: text resources by name, the persistent
// data directory, the deployment settings, the system language, network reachability,
// the device id, opening a URL, quitting, the global audio volume, screen sleep and frame
// rate settings.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

struct PlatformSettings {
    std::string resourcesDir = QOR_RESOURCES_DIR;
    std::string dataDir;          // empty: under the user's XDG data home
    std::string configFile;       // empty: resources/deployment.json
    std::string systemLanguage;   // "tr" or "en"; empty: from the environment
    bool offline = false;         // the device reports no network
    bool openUrls = false;        // hand URLs to the desktop (xdg-open); else only log them
};

class Platform {
public:
    // Prepares the data directory, the settings file, the device id and the log file.
    // Returns an error text when the data directory cannot be used.
    [[nodiscard]] std::optional<std::string> init(const PlatformSettings& s);

    // A text resource by name ("oyunlar_tr", "localizedText_en", ...); none if missing.
    [[nodiscard]] std::optional<std::string> loadText(const std::string& name) const;
    [[nodiscard]] const std::string& resourcesDir() const { return s_.resourcesDir; }
    [[nodiscard]] const std::string& dataDir() const { return s_.dataDir; }

    // Deployment settings (server addresses, passphrase, ids): a dotted path into the
    // settings file, e.g. "client.serverTR"; def when absent or of another type.
    [[nodiscard]] std::string setting(const std::string& path, const std::string& def = "") const;
    [[nodiscard]] int settingInt(const std::string& path, int def = 0) const;
    [[nodiscard]] const nlohmann::json& settings() const { return config_; }

    [[nodiscard]] const std::string& systemLanguage() const { return lang_; }
    [[nodiscard]] bool systemLanguageIsTurkish() const { return lang_ == "tr"; }
    [[nodiscard]] bool networkReachable() const { return !s_.offline; }
    void setNetworkReachable(bool r) { s_.offline = !r; }
    [[nodiscard]] const std::string& deviceId() const { return deviceId_; }

    void openURL(const std::string& url);
    [[nodiscard]] const std::string& lastOpenedURL() const { return lastUrl_; }
    void quit();

    void setVolume(float v) { volume_ = v; }
    [[nodiscard]] float volume() const { return volume_; }
    void setNeverSleep(bool n) { neverSleep_ = n; }
    void setTargetFrameRate(int r) { frameRate_ = r; }
    [[nodiscard]] int targetFrameRate() const { return frameRate_; }

private:
    PlatformSettings s_;
    nlohmann::json config_ = nlohmann::json::object();
    std::string lang_ = "en";
    std::string deviceId_;
    std::string lastUrl_;
    float volume_ = 1;
    bool neverSleep_ = false;
    int frameRate_ = 60;
};

Platform& platform();

} // namespace engine
