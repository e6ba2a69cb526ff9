/*
 * Builds a private folder and settings file, starts the server on them, and undoes both at
 * destruction. The constructor keeps the child's pid and port; the user and clock helpers then
 * reach the server through that port alone. Without QOR_SERVER_PATH the same class compiles but
 * starts nothing.
 */
#include "server_process.h"

#include "loopback_http.h"
#include "server_child.h"
#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <vector>


namespace testing_request {

namespace fs = std::filesystem;

#ifdef QOR_SERVER_PATH

bool serverBuilt() { return true; }

ServerProcess::ServerProcess(const ServerOptions& options) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("qor-request-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    // The tests sign many users up from one address, and a referral counts at once.
    nlohmann::json server = {{"auth", {{"signUpLimit", 1000000}}},
                             {"links", {{"referralMinRankedGames", 0}, {"referralsPerAddressPerDay", 1000000}}}};
    // Merges nested objects key by key: a test that sets only links.referralMinRankedGames keeps
    // the raised referralsPerAddressPerDay.
    server.update(options.server, true);
    if (options.testClockMs) server["testClockStartMs"] = *options.testClockMs;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child starts.
    std::ofstream(dir_ / "config.json") << nlohmann::json({{"requestPassphrase", kPassphrase}, {"server", server}}).dump();
    std::vector<std::string> args = {"--config", (dir_ / "config.json").string(), "--db", (dir_ / "qor.sqlite").string(),
                                     "--port", "0", "--threads", "2"};
    if (options.epoch) args.insert(args.end(), {"--epoch", std::to_string(*options.epoch)});
    const auto child = test_support::spawnServer(QOR_SERVER_PATH, args, (dir_ / "server.log").string());
    pid_ = child.pid;
    port_ = child.port;
}

#else

bool serverBuilt() { return false; }

ServerProcess::ServerProcess(const ServerOptions&) {}

#endif

std::string ServerProcess::newUserId() const {
    return test_support::signUpAnonymously(static_cast<std::uint16_t>(port_)).uid;
}

std::int64_t ServerProcess::advanceClock(std::int64_t ms) const {
    return test_support::advanceServerClock(static_cast<std::uint16_t>(port_), ms);
}

ServerProcess::~ServerProcess() {
    // The guard matters: kill with pid -1 would signal every process it may. Waiting reaps the
    // child and ends its use of the folder before removal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

} // namespace testing_request
