// SQLite storage, the embedded default: one file in WAL mode, a single writer thread that
// runs every change in group commits, and a read connection on each network thread beside
// it. The write-ahead log is copied into the database by a thread of its own, so that no
// commit waits for a disk flush.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

class SqliteDb final : public Db {
public:
    // Opens (and for the writer creates and migrates) the database in WAL mode.
    SqliteDb(const std::string& path, bool writer);
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb() override;

    void execScript(const char* sql) override;
    [[nodiscard]] int changes() const override;
    void lock(std::int64_t, bool) override {}
    // Called after each commit with the pages the write-ahead log then holds.
    void onCommit(std::function<void(int walPages)> hook);

protected:
    [[nodiscard]] std::unique_ptr<Rows> run(const char* sql, std::vector<SqlValue> values) override;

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

class SqliteStorage final : public Storage {
public:
    // A commit writes each page it changed once, however many jobs changed it: under a
    // high rate of scores, large batches write far fewer pages per score.
    explicit SqliteStorage(std::string path, std::size_t maxBatch = 4096);
    ~SqliteStorage() override;
    void stop() override;

protected:
    void enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Ending)> done) override;
    [[nodiscard]] Db* inlineReader() override;
    void enqueueRead(std::function<void(Db*, std::exception_ptr)> job) override;

private:
    // A batch on its way to its requests: its outcomes, or storage errors when it could
    // not commit.
    struct Committed {
        std::vector<Job> jobs;
        std::vector<Outcome> outcomes;
    };
    void run();
    // Runs the batch in one transaction, each job in a savepoint of its own when alone;
    // throws when it cannot commit.
    void runBatch(std::vector<Job>& batch, std::vector<Outcome>& outcomes, bool alone);
    // What follows each commit (the work after it, then the replies, one post per
    // executor, and the freeing of the jobs) runs on a thread of its own in commit order:
    // the writer goes on with the next batch meanwhile, and the indexes in memory have
    // one writer.
    void finishCommits();

    std::string path_;
    std::unique_ptr<SqliteDb> db_;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::mutex committedMutex_;
    std::condition_variable committedWake_;
    std::deque<Committed> committed_;
    bool finisherStopping_ = false;
    std::thread finisher_;
    std::thread thread_;
};

}  // namespace backend
