#include "sqlite_storage.h"

#include <chrono>
#include <iostream>

#include <pthread.h>
#include <sqlite3.h>

#include "metrics.h"
#include "schema.h"
#include "sqlite_wal_writes.h"

namespace backend {

namespace {

void check(sqlite3* db, int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    const std::string msg = std::string(what) + ": " + sqlite3_errmsg(db);
    if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE ||
        sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_PRIMARYKEY) {
        throw ConflictError(msg);
    }
    throw StorageError(msg);
}

// A prepared statement bound and stepped; reset when the rows are dropped.
class SqliteRows final : public Rows {
public:
    // The values live as long as the rows, so SQLite binds them without a copy.
    SqliteRows(sqlite3_stmt* stmt, std::vector<SqlValue> values) : stmt_(stmt), values_(std::move(values)) {
        int i = 1;
        for (const SqlValue& v : values_) {
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                check(sqlite3_db_handle(stmt_), sqlite3_bind_int64(stmt_, i, *n), "bind");
            } else {
                const std::string& t = std::get<std::string>(v);
                check(sqlite3_db_handle(stmt_),
                      sqlite3_bind_text(stmt_, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC), "bind");
            }
            ++i;
        }
    }
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;
    ~SqliteRows() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    bool next() override {
        const int rc = sqlite3_step(stmt_);
        check(sqlite3_db_handle(stmt_), rc, "step");
        return rc == SQLITE_ROW;
    }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3_stmt* stmt_;
    std::vector<SqlValue> values_;
};

}  // namespace

SqliteDb::SqliteDb(const std::string& path, bool writer) {
    // SQLite's count of its memory takes a lock shared by every connection at each
    // allocation; nothing here reads the count.
    static const int unused = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)unused;
    const int flags = writer ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, writer ? gatheredWalVfs() : nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open database: " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // WAL with synchronous=NORMAL: a commit is in the WAL file (the OS holds it) when
    // COMMIT returns, so it survives the server being killed (kill -9 is a process
    // crash); only a power loss can take the last commits, which we accept.
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    // Nothing may be written to a temporary file: at the file limit, opening one failed.
    execScript("PRAGMA temp_store=MEMORY;");
    // The pages a batch of scores touches stay in memory: with SQLite's 2 MB the writer
    // read most of them back from the file for every batch.
    execScript(writer ? "PRAGMA cache_size=-262144;" : "PRAGMA cache_size=-65536;");
    if (writer) {
        // The checkpointer copies the log; a checkpoint inside COMMIT flushed the disk
        // twice while every request of the batch waited.
        execScript("PRAGMA wal_autocheckpoint=0;");
        migrate();
    } else {
        execScript("PRAGMA query_only=ON;");
    }
}

SqliteDb::~SqliteDb() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void SqliteDb::execScript(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw StorageError(msg);
    }
}

int SqliteDb::changes() const { return sqlite3_changes(db_); }

void SqliteDb::onCommit(std::function<void(int walPages)> hook) {
    commitHook_ = std::move(hook);
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            if (const auto& h = static_cast<SqliteDb*>(self)->commitHook_) h(pages);
            return SQLITE_OK;
        },
        this);
}

namespace {
// The log's size at which a checkpoint is asked for at once (SQLite's own default).
constexpr int kCheckpointPages = 1000;
}  // namespace

Checkpointer::Checkpointer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StorageError("cannot open database for checkpoints: " + msg);
    }
    sqlite3_busy_timeout(db_, 1000);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qor-checkpoint");
        run();
    });
}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    sqlite3_close(db_);
}

void Checkpointer::nudge() {
    {
        std::lock_guard lock(mutex_);
        due_ = true;
    }
    wake_.notify_one();
}

void Checkpointer::run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return due_ || stopping_; });
            due_ = false;
        }
        // Once more when stopping, so that a stopped server leaves little log behind.
        int logPages = 0, copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) std::cerr << "qor-server: checkpoint failed: " << sqlite3_errmsg(db_) << '\n';
        std::lock_guard lock(mutex_);
        if (stopping_) return;
    }
}

std::unique_ptr<Rows> SqliteDb::run(const char* sql, std::vector<SqlValue> values) {
    return std::make_unique<SqliteRows>(prepare(sql), std::move(values));
}

sqlite3_stmt* SqliteDb::prepare(const char* sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    check(db_, sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), "prepare");
    statements_.emplace(sql, stmt);
    return stmt;
}

void SqliteDb::migrate() {
    std::int64_t version = 0;
    {
        Query q = query("PRAGMA user_version");
        if (q.next()) version = q.integer(0);
    }
    const auto all = migrations();
    const auto count = static_cast<std::int64_t>(all.size());
    if (version > count) throw StorageError("database is newer than this server");
    for (; version < count; ++version) {
        execScript("BEGIN IMMEDIATE");
        try {
            execScript(all[static_cast<std::size_t>(version)]);
            execScript(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
            execScript("COMMIT");
        } catch (...) {
            execScript("ROLLBACK");
            throw;
        }
    }
}

SqliteStorage::SqliteStorage(std::string path, std::size_t maxBatch)
    : path_(std::move(path)),
      db_(std::make_unique<SqliteDb>(path_, true)),
      checkpointer_(std::make_unique<Checkpointer>(path_)),
      maxBatch_(maxBatch) {
    db_->onCommit([c = checkpointer_.get()](int pages) {
        if (pages >= kCheckpointPages) c->nudge();
    });
    finisher_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qor-finisher");
        finishCommits();
    });
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qor-writer");
        run();
    });
}

SqliteStorage::~SqliteStorage() { stop(); }

void SqliteStorage::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(committedMutex_);
        finisherStopping_ = true;
    }
    committedWake_.notify_one();
    if (finisher_.joinable()) finisher_.join();
}

Db* SqliteStorage::inlineReader() {
    // One read connection per network thread; WAL lets them read beside the writer.
    thread_local std::string path;
    thread_local std::unique_ptr<SqliteDb> db;
    if (!db || path != path_) {
        db = std::make_unique<SqliteDb>(path_, false);
        path = path_;
    }
    return db.get();
}

void SqliteStorage::enqueueRead(std::function<void(Db*, std::exception_ptr)> job) {
    try {
        job(inlineReader(), nullptr);
    } catch (...) {
        job(nullptr, std::current_exception());
    }
}

void SqliteStorage::enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Ending)> done) {
    Job job{std::move(work), std::move(executor), std::move(done)};
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    refuse(std::move(job));
}

void SqliteStorage::runBatch(std::vector<Job>& batch, std::vector<Outcome>& outcomes, bool alone) {
    // Prepared once and reused: these run for every job.
    db_->exec("BEGIN IMMEDIATE");
    for (auto& job : batch) {
        if (!alone) {
            // A failed statement undoes only itself, so the jobs share the transaction;
            // one that throws part-way sends the whole batch round again, job by job.
            outcomes.push_back(job.work(*db_));
            continue;
        }
        db_->exec("SAVEPOINT job");
        try {
            outcomes.push_back(job.work(*db_));
            db_->exec("RELEASE job");
        } catch (const std::exception& e) {
            std::cerr << "qor-server: storage error: " << e.what() << '\n';
            db_->execScript("ROLLBACK TO job; RELEASE job");
            outcomes.push_back({});
        }
    }
    db_->exec("COMMIT");
}

void SqliteStorage::run() {
    std::vector<Job> batch;
    std::vector<Outcome> outcomes;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            // Whatever queued up during the last commit goes into the next one.
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            metrics::writerBatch(batch.size(), queue_.size());
        }
        bool committed = false;
        for (bool alone = batch.size() == 1; !committed; alone = true) {
            try {
                const auto start = std::chrono::steady_clock::now();
                runBatch(batch, outcomes, alone);
                committed = true;
                metrics::committed();
                metrics::writerBusy(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            } catch (const std::exception& e) {
                outcomes.clear();
                try {
                    db_->execScript("ROLLBACK");
                } catch (const std::exception&) {
                }
                if (alone) {
                    std::cerr << "qor-server: commit failed: " << e.what() << '\n';
                    break;
                }
            }
        }
        if (!committed) {
            outcomes.resize(batch.size());
            for (Outcome& o : outcomes) o = {};
        }
        {
            std::lock_guard lock(committedMutex_);
            committed_.push_back({std::move(batch), std::move(outcomes)});
        }
        committedWake_.notify_one();
        batch.clear();
        outcomes.clear();
    }
}

void SqliteStorage::finishCommits() {
    std::vector<Ending> endings;
    for (;;) {
        Committed c;
        {
            std::unique_lock lock(committedMutex_);
            committedWake_.wait(lock, [this] { return finisherStopping_ || !committed_.empty(); });
            if (committed_.empty()) return;
            c = std::move(committed_.front());
            committed_.pop_front();
        }
        for (Outcome& o : c.outcomes) {
            if (o.afterCommit) o.afterCommit();
            endings.push_back(Ending::of(std::move(o.answer)));
        }
        complete(c.jobs, endings);
        endings.clear();
    }
}

}  // namespace backend
