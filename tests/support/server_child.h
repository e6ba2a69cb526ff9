// Starts the real qor-server as a child process and learns its port from its first line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct ServerChild {
    pid_t pid = -1;          // -1: it could not be started
    std::uint16_t port = 0;  // 0: it did not say where it listens
    std::string firstLine;   // what it printed, for error messages
};

// program and args as for execv (args without the program); standard error is appended
// to logFile. Waits up to 10 s for "listening on <address>:<port>".
[[nodiscard]] ServerChild spawnServer(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& logFile);

} // namespace test_support
