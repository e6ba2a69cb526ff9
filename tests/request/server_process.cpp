/*
 * Runs the server as a child process with a folder of its own for settings, database and log. The
 * constructor writes the settings, spawns the child with its stdout on a pipe and blocks until the
 * address line arrives, from which it takes the port. The destructor stops the child before it
 * deletes the folder. In a build without QOR_SERVER_PATH, serverBuilt() is false and the
 * constructor starts nothing.
 */
#include "server_process.h"

#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <vector>

extern char** environ;

namespace testing_request {

namespace fs = std::filesystem;

#ifdef QOR_SERVER_PATH

bool serverBuilt() { return true; }

ServerProcess::ServerProcess(const ServerOptions& options) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("qor-request-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "config.json")
        << nlohmann::json({{"requestPassphrase", kPassphrase}, {"server", options.server}}).dump();
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string log = (dir_ / "server.log").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> args = {QOR_SERVER_PATH, "--config", (dir_ / "config.json").string(), "--db",
                                     (dir_ / "qor.sqlite").string(), "--port", "0", "--threads", "2"};
    // These must be in args before argv is built: a later insert could move the strings that argv
    // points to.
    if (options.epoch) args.insert(args.end(), {"--epoch", std::to_string(*options.epoch)});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QOR_SERVER_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The server prints "listening on 127.0.0.1:<port>" once it accepts connections.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (pid_ > 0 && line.find('\n') == std::string::npos && ::poll(&p, 1, 10'000) > 0) {
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // Zero bytes mean that the child has exited or closed its stdout, so no more output will
        // come.
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const auto colon = line.rfind(':');
    if (line.find("listening on") != std::string::npos && colon != std::string::npos)
        port_ = std::stoi(line.substr(colon + 1));
}

#else

bool serverBuilt() { return false; }

ServerProcess::ServerProcess(const ServerOptions&) {}

#endif

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    // The constructor of a build without the server leaves dir_ empty, so there is no folder to
    // remove.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

} // namespace testing_request
