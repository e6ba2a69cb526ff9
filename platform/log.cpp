/*
 * Writes log lines to standard error and, once opened, to a file, under a single mutex that also
 * guards the level and the remembered problem text.
 */
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mutex;
// Read once, at static initialisation; an unset variable or a value other than exactly "debug"
// gives Info.
LogLevel g_level = [] {
    const char* v = std::getenv("QOR_LOG");
    return v && std::string_view(v) == "debug" ? LogLevel::Debug : LogLevel::Info;
}();
std::FILE* g_file = nullptr;
std::string g_lastProblem;

const char* prefix(LogLevel l) {
    switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warning";
    case LogLevel::Error: return "error";
    }
    return "";
}
} // namespace

void logLine(LogLevel level, std::string_view text) {
    // The dictionary loads on a thread of its own, so the log takes a lock.
    std::lock_guard lock(g_mutex);
    // Kept before the level filter, so a warning is remembered even when the level is Error.
    if (level >= LogLevel::Warn) g_lastProblem = std::string(text);
    if (level < g_level) return;
    // A string_view need not end in a null, hence the explicit length.
    std::fprintf(stderr, "qor %s: %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    if (g_file) {
        std::fprintf(g_file, "%s: %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(g_file);
    }
}

void setLogLevel(LogLevel level) {
    std::lock_guard lock(g_mutex);
    g_level = level;
}

void setLogFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (g_file) std::fclose(g_file);
    // If opening fails g_file is null, and logging goes on to standard error alone.
    g_file = std::fopen(path.c_str(), "a");
}

std::string lastLogProblem() {
    std::lock_guard lock(g_mutex);
    return g_lastProblem;
}

} // namespace engine
