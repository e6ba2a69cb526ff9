#include "platform/prefs.h"

#include "platform/json_parse.h"
#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace engine {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // One read into a string of the file's size: a word file is megabytes, and a stream
    // buffer copied into a string took as long as parsing it.
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    if (in.gcount() != size) return false;
    out = std::move(text);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text, unsigned mode) {
    const std::string tmp = path + ".tmp";
    // A fresh file, so that the mode holds even when a stale temporary was left behind.
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it the file.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

namespace {

// Moves an unreadable settings file out of the way of the next write, to the first free
// name of "<path>.unreadable", "<path>.unreadable.2", ...; the name, or "" when it stayed.
std::string keepAside(const std::string& path) {
    for (int n = 1; n <= 100; ++n) {
        const std::string kept = path + ".unreadable" + (n > 1 ? "." + std::to_string(n) : std::string());
        std::error_code ec;
        if (std::filesystem::exists(kept, ec) || ec) continue;
        std::filesystem::rename(path, kept, ec);
        return ec ? std::string() : kept;
    }
    return {};
}

} // namespace

void Prefs::open(std::string path) {
    path_ = std::move(path);
    values_ = nlohmann::json::object();
    writable_ = true;
    std::string text;
    std::string problem;
    std::error_code ec;
    if (readFile(path_, text)) {
        auto parsed = parseJson(text, JsonShape::Object);
        if (parsed) {
            values_ = std::move(parsed.value);
            return;
        }
        problem = parsed.problem;
    } else if (std::filesystem::exists(path_, ec)) {
        problem = "cannot be read";
    } else {
        return;
    }
    // The player's data may still be in there: the first write must not replace it.
    if (const std::string kept = keepAside(path_); !kept.empty()) {
        logWarn("stored settings {} are unreadable ({}); kept as {}, starting with defaults", path_, problem, kept);
        return;
    }
    logError("stored settings {} are unreadable ({}) and cannot be moved aside; changes stay in memory", path_,
             problem);
    writable_ = false;
}

int Prefs::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_number_integer() ? it->get<int>() : def;
}

std::string Prefs::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_string() ? it->get<std::string>() : def;
}

bool Prefs::hasKey(const std::string& key) const { return values_.contains(key); }

void Prefs::setInt(const std::string& key, int v) {
    values_[key] = v;
    save();
}

void Prefs::setString(const std::string& key, const std::string& v) {
    values_[key] = v;
    save();
}

void Prefs::deleteKey(const std::string& key) {
    values_.erase(key);
    save();
}

void Prefs::deleteAll() {
    values_ = nlohmann::json::object();
    save();
}

void Prefs::save() const {
    if (path_.empty() || !writable_) return;
    if (!writeFileAtomically(path_, values_.dump(2)))
        logError("could not write the stored settings to {}: {}", path_, std::strerror(errno));
}

Prefs& prefs() {
    static Prefs p;
    return p;
}

} // namespace engine
