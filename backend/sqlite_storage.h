// SQLite storage, the embedded default: one file in WAL mode, a single writer thread that
// runs every change in small group commits, and a read connection on each network thread
// beside it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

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

protected:
    [[nodiscard]] std::unique_ptr<Rows> run(const char* sql, std::vector<SqlValue> values) override;

private:
    sqlite3_stmt* prepare(const char* sql);
    void migrate();

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(std::string path, std::size_t maxBatch = 128);
    ~SqliteStorage() override;
    void stop() override;

protected:
    void enqueue(Work work, std::function<void(Reply)> done) override;
    [[nodiscard]] Db* inlineReader() override;
    void enqueueRead(std::function<void(Db*, std::exception_ptr)> job) override;

private:
    struct Job {
        Work work;
        std::function<void(Reply)> done;
    };
    void run();

    std::string path_;
    std::unique_ptr<SqliteDb> db_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace backend
