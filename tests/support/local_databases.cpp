/*
 * Launches the databases as child processes and talks to them through libpq and hiredis. Both
 * classes take the same path: pick a port, fork the program through spawn, then poll with
 * awaitChild until it answers; a failed attempt is killed before the next one. Once the attempts
 * run out, the program's log goes into the exception. pid_ is the shared state that start and stop
 * depend on: above zero it names a child not yet reaped, and -1 means there is none.
 */
#include "local_databases.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hiredis/hiredis.h>
#include <libpq-fe.h>

namespace test_support {

namespace {

namespace fs = std::filesystem;

// The programs of the newest PostgreSQL that Debian's packages installed.
fs::path postgresBin() {
    fs::path best;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty loop instead of an exception,
    // so the caller gets the message below.
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        // best ends in "bin", so its parent is the version folder that the next candidate is
        // compared with. While best is empty its parent is empty too, and the first folder holding
        // a postgres program wins.
        if (fs::exists(e.path() / "bin" / "postgres") && e.path() > best.parent_path()) best = e.path() / "bin";
    }
    if (best.empty()) throw std::runtime_error("PostgreSQL is not installed (scripts/setup installs it)");
    return best;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with its output in `log`; under root as `user` when one is given.
pid_t spawn(const std::vector<std::string>& args, const fs::path& log, const passwd* user) {
    // Everything the child needs is made before the fork: it may only make system calls.
    std::vector<char*> argv;
    // The pointers lead into args, which the caller keeps alive through the call; execv does not
    // write to the strings.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const uid_t uid = user ? user->pw_uid : 0;
    const gid_t gid = user ? user->pw_gid : 0;
    const pid_t pid = ::fork();
    // The parent leaves here, also with -1 when the fork failed; only the child goes on.
    if (pid != 0) return pid;
    // Opened before the change of user, so the child needs no rights of its own on the log.
    // Appending keeps the output of earlier attempts, which the final exception then shows as
    // well.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    // The group has to change first: once the user id is no longer root's, setgid would be
    // refused. _exit leaves without running the exit handlers and stream flushes copied from the
    // parent.
    if (user && (::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, which callers comparing with 0
    // take as a failure too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PostgreSQL will not run as root; a test run by root hands it to its own user.
const passwd* postgresUser() {
    if (::geteuid() != 0) return nullptr;
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) throw std::runtime_error("running as root and there is no user \"postgres\" to run PostgreSQL");
    return pw;
}

void stopChild(pid_t& pid, int signal) {
    // This guard matters: kill with -1 would signal every process the user may signal, and with 0
    // the whole process group.
    if (pid <= 0) return;
    ::kill(pid, signal);
    ::waitpid(pid, nullptr, 0);
    // Makes a second call do nothing, as when a test calls stop() and the destructor follows.
    pid = -1;
}

// Polls a child started a moment ago, every 50 ms, until it answers: false when it
// ended first (pid then -1) or did not answer in `tries`.
template <typename Answers>
bool awaitChild(pid_t& pid, int tries, Answers answers) {
    // The pauses alone make 30 seconds for 600 tries and 5 seconds for 100; the time answers()
    // takes comes on top.
    for (int i = 0; i < tries; ++i) {
        if (answers()) return true;
        int status = 0;
        // WNOHANG returns 0 while the child runs and its pid once it has ended. The child is
        // reaped by then and its number may be given to another process, so pid must not be
        // signalled any more.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The child still runs and pid still names it: stopping it is left to the caller.
    return false;
}

}  // namespace

std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the kernel to choose one; getsockname then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        port = ntohs(a.sin_port);
    }
    ::close(fd);
    // The socket is closed by now, so another process can take the port before the caller does;
    // callers have to be ready to try again. 0 means that no port was found.
    return port;
}

std::uint16_t quietLoopbackPort() {
    // A random choice makes it unlikely that test processes running side by side try the same
    // ports.
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int tries = 0; tries < 100; ++tries) {
        const auto port = static_cast<std::uint16_t>(pick(rng));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        // Only a bind that succeeds shows the port to be free. The socket never listens or
        // connects, so closing it leaves nothing behind that would hold the port.
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return port;
    }
    return freeLoopbackPort();
}

LocalPostgres::LocalPostgres() {
    if (!dir_.ok()) throw std::runtime_error("mkdtemp failed");
    const passwd* user = postgresUser();
    // initdb and the server both run as this user and create their files in the folder.
    if (user && ::chown(dir_.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
        throw std::runtime_error("cannot hand the PostgreSQL folder to the user postgres");
    }
    const fs::path bin = postgresBin();
    const fs::path log = dir_.path() / "initdb.log";
    const pid_t init = spawn({(bin / "initdb").string(), "-D", (dir_.path() / "data").string(), "-U", "qor",
                              "--auth=trust", "--encoding=UTF8", "--locale=C", "--no-sync"},
                             log, user);
    // initdb ends by itself, so it is waited for, not polled; the server can only start on a
    // finished data folder.
    if (waitExit(init) != 0) throw std::runtime_error("initdb failed: " + readAll(log));
    start();
    // Connects to the database "postgres", which initdb makes, because "qor" does not exist until
    // the next statement.
    PGconn* c = PQconnectdb(("host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres user=qor").c_str());
    PGresult* r = PQexec(c, "CREATE DATABASE qor");
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before PQfinish, which frees the text. A failed connection ends up here too: PQexec
    // then gives null, whose status is an error.
    const std::string why = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!made) throw std::runtime_error("cannot create the database: " + why);
}

LocalPostgres::~LocalPostgres() { stop(); }

void LocalPostgres::start() {
    const passwd* user = postgresUser();
    const fs::path bin = postgresBin();
    const fs::path log = dir_.path() / "postgres.log";
    // A first start takes a port below the ephemeral range, which no outgoing connection
    // of a busy machine can be holding; a restart takes the same port, which the servers'
    // settings name, and waits for it to be free.
    const bool again = port_ != 0;
    // Before each new try a restart pauses half a second, which makes 30 seconds over 60 attempts;
    // a first start needs fewer, as it changes the port each time.
    for (int attempt = 0; attempt < (again ? 60 : 5); ++attempt) {
        if (!again) port_ = quietLoopbackPort();
        // Durability is the tests' business only where they kill the server, not the
        // database: no fsync, so that a test's many commits cost little.
        pid_ = spawn({(bin / "postgres").string(), "-D", (dir_.path() / "data").string(), "-p", std::to_string(port_),
                      "-c", "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=" + dir_.path().string(), "-c",
                      "fsync=off", "-c", "max_connections=200"},
                     log, user);
        const std::string info = "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres user=qor";
        // PQping reports OK only when the server accepts connections, so one still recovering its
        // data is waited for.
        if (awaitChild(pid_, 600, [&] { return PQping(info.c_str()) == PQPING_OK; })) return;
        // Does nothing when the child has already ended, as awaitChild set pid_ to -1; otherwise
        // it removes one that never answered, which would keep the port and the data folder.
        stopChild(pid_, SIGKILL);
        if (again) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    throw std::runtime_error("PostgreSQL did not start: " + readAll(log));
}

// Returns only after the process has ended. port_ keeps its value, by which start() recognizes a
// restart.
void LocalPostgres::stop() { stopChild(pid_, SIGINT); }

std::string LocalPostgres::conninfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=qor user=qor connect_timeout=2";
}

// Opens a connection for each call, so it works across a restart, but session settings and open
// transactions do not last from one call to the next.
std::string LocalPostgres::query(const std::string& sql) const {
    PGconn* c = PQconnectdb(conninfo().c_str());
    PGresult* r = PQexec(c, sql.c_str());
    const auto st = PQresultStatus(r);
    std::string out;
    const bool good = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    const std::string why = PQerrorMessage(c);
    // The value belongs to r and is copied before PQclear. An SQL NULL reads as "" as well.
    if (good && PQntuples(r) > 0 && PQnfields(r) > 0) out = PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(c);
    if (!good) throw std::runtime_error("SQL failed: " + why);
    return out;
}

LocalRedis::LocalRedis() {
    if (!dir_.ok()) throw std::runtime_error("mkdtemp failed");
    start();
}

LocalRedis::~LocalRedis() { stopChild(pid_, SIGTERM); }

void LocalRedis::start() {
    const fs::path log = dir_.path() / "redis.log";
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freeLoopbackPort();
        // "--daemonize no" keeps the server in the forked process itself; otherwise pid_ would
        // name a parent that exits at once.
        pid_ = spawn({"/usr/bin/redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir",
                      dir_.path().string(), "--appendonly", "yes", "--save", "", "--daemonize", "no"},
                     log, nullptr);
        // command() gives "" while the connection is refused, so a server not yet listening just
        // counts as no answer.
        if (awaitChild(pid_, 100, [&] { return command({"PING"}) == "PONG"; })) return;
        stopChild(pid_, SIGKILL);
    }
    throw std::runtime_error("redis-server did not start: " + readAll(log));
}

std::string LocalRedis::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LocalRedis::command(const std::vector<std::string>& args) const {
    const timeval timeout{2, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, timeout);
    // A null context means that none could be allocated; one with err set still has to be freed.
    // Both give "", the same as an empty reply.
    if (!c || c->err) {
        if (c) redisFree(c);
        return {};
    }
    // Passing lengths along with the pointers lets an argument hold spaces or zero bytes.
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    std::string out;
    if (r) {
        // An integer reply carries no text and needs converting. Replies without text, such as nil
        // or an array, leave out empty.
        if (r->type == REDIS_REPLY_INTEGER) out = std::to_string(r->integer);
        else if (r->str) out.assign(r->str, r->len);
        freeReplyObject(r);
    }
    redisFree(c);
    return out;
}

}  // namespace test_support
