#include "platform/prefs.h"

#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

void Prefs::open(std::string path) {
    path_ = std::move(path);
    values_ = nlohmann::json::object();
    std::string text;
    if (!readFile(path_, text)) return;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        logWarn("stored settings {} are unreadable; starting with defaults", path_);
        return;
    }
    values_ = std::move(j);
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
    if (path_.empty()) return;
    if (!writeFileAtomically(path_, values_.dump(2)))
        logError("could not write the stored settings to {}: {}", path_, std::strerror(errno));
}

Prefs& prefs() {
    static Prefs p;
    return p;
}

} // namespace engine
