// Stored settings: ints and strings by key, kept in a JSON file of the data directory.
// Every change is written at once through a temporary file that replaces the old one,
// so a crash in the middle of a write leaves the value written before.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Prefs {
public:
    // Reads the file. A missing file gives empty settings; an unreadable one too, after it
    // was moved aside to "<path>.unreadable" (or ".unreadable.2", ...) with a log line, so
    // that no write replaces what it holds. If it cannot be moved, nothing is written.
    void open(std::string path);
    [[nodiscard]] int getInt(const std::string& key, int def = 0) const;
    [[nodiscard]] std::string getString(const std::string& key, const std::string& def = "") const;
    [[nodiscard]] bool hasKey(const std::string& key) const;
    void setInt(const std::string& key, int v);
    void setString(const std::string& key, const std::string& v);
    void deleteKey(const std::string& key);
    void deleteAll();
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    void save() const;
    nlohmann::json values_ = nlohmann::json::object();
    std::string path_;
    bool writable_ = true;
};

Prefs& prefs();

// Writes text to path through a temporary file and a rename; false on failure. The file
// gets `mode` (0600 for a secret) before any of the text is in it.
[[nodiscard]] bool writeFileAtomically(const std::string& path, const std::string& text, unsigned mode = 0644);
[[nodiscard]] bool readFile(const std::string& path, std::string& out);

} // namespace engine
