// SQLite storage of the game server: the schema and its migrations, a thin wrapper of
// prepared statements, and the single writer that runs every change in small group
// commits and answers each request only once its commit is done. The write-ahead log is
// copied into the database by a thread of its own, so that no commit waits for a disk
// flush.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/status.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

struct SqliteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A prepared statement in use: bound, stepped, and reset when it goes out of scope.
class Query {
public:
    explicit Query(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Query(Query&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& operator=(Query&&) = delete;
    ~Query();

    Query& bind(int index, std::int64_t value);
    Query& bind(int index, std::string_view value);
    // True while a row is ready; throws SqliteError on failure.
    [[nodiscard]] bool next();
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::string text(int column) const;

private:
    sqlite3_stmt* stmt_;
};

class Db {
public:
    // Opens (and for the writer creates and migrates) the database in WAL mode.
    Db(const std::string& path, bool writer);
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db();

    template <typename... Args>
    [[nodiscard]] Query query(const char* sql, const Args&... args) {
        Query q(prepare(sql));
        int i = 1;
        (q.bind(i++, args), ...);
        return q;
    }
    // Runs a statement to completion and returns the number of rows it changed.
    template <typename... Args>
    int exec(const char* sql, const Args&... args) {
        Query q = query(sql, args...);
        while (q.next()) {
        }
        return changes();
    }
    void execScript(const char* sql);
    [[nodiscard]] int changes() const;
    // Called after each commit with the pages the write-ahead log then holds.
    void onCommit(std::function<void(int walPages)> hook);

private:
    sqlite3_stmt* prepare(const char* sql);
    void migrate();

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
    std::function<void(int)> commitHook_;
};

// Copies the write-ahead log into the database on its own connection and thread when
// nudged, and every second: a passive checkpoint, which never holds the writer up.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& path);
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    ~Checkpointer();
    void nudge();

private:
    void run();
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// The answer to an HTTP request: status and body, JSON unless told otherwise.
struct Reply {
    boost::beast::http::status status = boost::beast::http::status::ok;
    std::string body;
    // A body shared by many replies (a game's ranking), sent without a copy; used
    // instead of `body` when set.
    std::shared_ptr<const std::string> shared;
    // Empty: JSON. Pages for people ("text/html; ...") get headers that keep them out of
    // caches, frames and other sites.
    std::string contentType;
    [[nodiscard]] const std::string& text() const { return shared ? *shared : body; }
};

// What a change hands back: its reply, and work that must wait for the commit
// (updating the in-memory indexes from the committed rows).
struct Outcome {
    Reply reply;
    std::function<void()> afterCommit;
};

class Writer {
public:
    using Work = std::function<Outcome(Db&)>;

    // A commit writes each page it changed once, however many jobs changed it: under a
    // high rate of scores, large batches write far fewer pages per score.
    Writer(const std::string& path, std::size_t maxBatch = 4096);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // Queues a change; the completion gets its Reply after the commit that holds it,
    // on the executor associated with the completion handler. The completions of a
    // commit go to each executor at once, not one by one.
    template <typename CompletionToken>
    auto submit(Work work, CompletionToken&& token) {
        return boost::asio::async_initiate<CompletionToken, void(Reply)>(
            [this](auto handler, Work w) {
                auto ex = boost::asio::get_associated_executor(handler);
                auto h = std::make_shared<decltype(handler)>(std::move(handler));
                enqueue(std::move(w), std::move(ex), [h](Reply r) { (*h)(std::move(r)); });
            },
            token, std::move(work));
    }

    // Lets the writer finish what is queued, then stops it.
    void stop();

private:
    struct Job {
        Work work;
        boost::asio::any_io_executor executor;
        std::function<void(Reply)> done;  // Run on the executor
    };
    void enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Reply)> done);
    void run();
    // Hands each job its reply on its executor, one post per executor.
    static void complete(std::vector<Job>& jobs, std::vector<Reply>& replies);

    std::unique_ptr<Db> db_;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

[[nodiscard]] Reply jsonReply(boost::beast::http::status status, std::string body);
[[nodiscard]] Reply errorReply(boost::beast::http::status status, std::string_view code,
                               std::string_view message);

}  // namespace backend
