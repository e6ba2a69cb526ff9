/*
 * Spawns a program with its standard output on a pipe, then reads the pipe until a newline, the
 * end of output, a read error or a poll that times out. The text read stays in the result for
 * error messages, and the port is taken from it. The child is not waited for here, so stopping and
 * reaping it falls to the caller.
 */
#include "server_child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

ServerChild spawnServer(const std::string& program, const std::vector<std::string>& args, const std::string& logFile) {
    ServerChild child;
    int out[2];
    if (::pipe(out) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must be complete before this loop and outlive
    // the spawn call.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The server prints "listening on 127.0.0.1:<port>" once it accepts connections.
    pollfd p{out[0], POLLIN, 0};
    while (child.pid > 0 && child.firstLine.find('\n') == std::string::npos && ::poll(&p, 1, 10'000) > 0) {
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        child.firstLine.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // The last colon is the one before the port; of a rest such as "8080\n", stoi stops at the
    // newline.
    const auto colon = child.firstLine.rfind(':');
    if (child.firstLine.find("listening on") != std::string::npos && colon != std::string::npos)
        child.port = static_cast<std::uint16_t>(std::stoi(child.firstLine.substr(colon + 1)));
    return child;
}

} // namespace test_support
