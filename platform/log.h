// The engine's log: one line per message on standard error (standard output belongs to
// the automation driver), and into the log file of the data directory once it is open.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error };

void logLine(LogLevel level, std::string_view text);
// Messages below this level are dropped (default Info; QOR_LOG=debug shows everything).
void setLogLevel(LogLevel level);
// Also appends every message to this file.
void setLogFile(const std::string& path);
// Test hook: the last message written at Warn or above.
[[nodiscard]] std::string lastLogProblem();

template <class... A> void logDebug(fmt::format_string<A...> f, A&&... a) {
    logLine(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void logInfo(fmt::format_string<A...> f, A&&... a) {
    logLine(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void logWarn(fmt::format_string<A...> f, A&&... a) {
    logLine(LogLevel::Warn, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void logError(fmt::format_string<A...> f, A&&... a) {
    logLine(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

} // namespace engine
