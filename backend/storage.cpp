#include "storage.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "auth/schema.h"
#include "links.h"

namespace backend {

namespace {

// Each entry moves the schema one version up; the database records its version in
// user_version, so a newer server migrates an older file in place.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    joker_lock INTEGER NOT NULL,
    joker_2x INTEGER NOT NULL,
    joker_letter INTEGER NOT NULL,
    jokers_used INTEGER NOT NULL DEFAULT 0,
    inf_joker_until INTEGER NOT NULL DEFAULT 0,
    ads INTEGER NOT NULL DEFAULT 1,
    suspended INTEGER NOT NULL DEFAULT 0,
    last_gift_day INTEGER NOT NULL DEFAULT -1,
    referrals_pending INTEGER NOT NULL DEFAULT 0,
    referral_gift_pending INTEGER NOT NULL DEFAULT 0,
    games_played INTEGER NOT NULL DEFAULT 0,
    total_score INTEGER NOT NULL DEFAULT 0,
    top_score INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE scores (
    lang TEXT NOT NULL,
    game_id INTEGER NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    at_ms INTEGER NOT NULL,
    PRIMARY KEY (lang, game_id, player_id)
) WITHOUT ROWID;
CREATE INDEX scores_by_rank ON scores (lang, game_id, score DESC, at_ms, player_id);
CREATE TABLE period_best (
    lang TEXT NOT NULL,
    period INTEGER NOT NULL,
    pkey INTEGER NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    at_ms INTEGER NOT NULL,
    PRIMARY KEY (lang, period, pkey, player_id)
) WITHOUT ROWID;
CREATE TABLE joker_packs (
    trans_id TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    kind INTEGER NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE word_logs (
    id INTEGER PRIMARY KEY,
    at INTEGER NOT NULL,
    user_id TEXT NOT NULL,
    game_id TEXT NOT NULL,
    lang TEXT NOT NULL,
    body TEXT NOT NULL
);
)sql",
    auth::kSchema,
    links::kSchema,
    // A score is ranked once its word log replays to it; scores ranked before the check
    // keep their place. Video packs are counted per player and day.
    R"sql(
ALTER TABLE scores ADD COLUMN replay INTEGER NOT NULL DEFAULT 1;
ALTER TABLE word_logs ADD COLUMN replay_score INTEGER;
CREATE INDEX word_logs_by_player ON word_logs (lang, game_id, user_id);
CREATE INDEX joker_packs_by_player ON joker_packs (player_id, kind, at);
)sql",
    // One word log per player and game (the first kept), found by age for the clean-up;
    // the unique index finds a player's log as the one before it did.
    R"sql(
DELETE FROM word_logs WHERE id NOT IN (SELECT min(id) FROM word_logs GROUP BY lang, game_id, user_id);
DROP INDEX word_logs_by_player;
CREATE UNIQUE INDEX word_logs_once ON word_logs (lang, game_id, user_id);
CREATE INDEX word_logs_by_age ON word_logs (at);
)sql",
    // The stored period bests take each game's ranked scores when its window closes;
    // the last game taken, per language, tells a restart where to go on. Bests stored so
    // far hold every game scored.
    R"sql(
CREATE TABLE period_folds (lang TEXT PRIMARY KEY, game_id INTEGER NOT NULL);
INSERT INTO period_folds SELECT lang, max(game_id) FROM scores GROUP BY lang;
)sql",
};

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw SqliteError(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

}  // namespace

Query::~Query() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Query& Query::bind(int index, std::int64_t value) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Query& Query::bind(int index, std::string_view value) {
    check(sqlite3_db_handle(stmt_),
          sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

bool Query::next() {
    const int rc = sqlite3_step(stmt_);
    check(sqlite3_db_handle(stmt_), rc, "step");
    return rc == SQLITE_ROW;
}

std::int64_t Query::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Query::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

Db::Db(const std::string& path, bool writer) {
    // SQLite's count of its memory takes a lock shared by every connection at each
    // allocation; nothing here reads the count.
    static const int unused = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)unused;
    const int flags = writer ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError("cannot open database: " + msg);
    }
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

Db::~Db() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void Db::execScript(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw SqliteError(msg);
    }
}

int Db::changes() const { return sqlite3_changes(db_); }

void Db::onCommit(std::function<void(int walPages)> hook) {
    commitHook_ = std::move(hook);
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            if (const auto& h = static_cast<Db*>(self)->commitHook_) h(pages);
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
        throw SqliteError("cannot open database for checkpoints: " + msg);
    }
    sqlite3_busy_timeout(db_, 1000);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    thread_ = std::thread([this] { run(); });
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

sqlite3_stmt* Db::prepare(const char* sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    check(db_, sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), "prepare");
    statements_.emplace(sql, stmt);
    return stmt;
}

void Db::migrate() {
    std::int64_t version = 0;
    {
        Query q = query("PRAGMA user_version");
        if (q.next()) version = q.integer(0);
    }
    constexpr auto count = static_cast<std::int64_t>(std::size(kMigrations));
    if (version > count) throw SqliteError("database is newer than this server");
    for (; version < count; ++version) {
        execScript("BEGIN IMMEDIATE");
        try {
            execScript(kMigrations[version]);
            execScript(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
            execScript("COMMIT");
        } catch (...) {
            execScript("ROLLBACK");
            throw;
        }
    }
}

Writer::Writer(const std::string& path, std::size_t maxBatch)
    : db_(std::make_unique<Db>(path, true)),
      checkpointer_(std::make_unique<Checkpointer>(path)),
      maxBatch_(maxBatch),
      thread_([this] { run(); }) {
    db_->onCommit([c = checkpointer_.get()](int pages) {
        if (pages >= kCheckpointPages) c->nudge();
    });
}

Writer::~Writer() { stop(); }

void Writer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void Writer::enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Reply)> done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back({std::move(work), std::move(executor), std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    boost::asio::post(executor, [done = std::move(done)] {
        done(errorReply(boost::beast::http::status::service_unavailable, "EB13", "server is stopping"));
    });
}

void Writer::complete(std::vector<Job>& jobs, std::vector<Reply>& replies) {
    // A post wakes the executor's thread: once per thread and commit, not per request.
    struct Group {
        boost::asio::any_io_executor executor;
        std::vector<std::pair<std::function<void(Reply)>, Reply>> done;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.executor == jobs[i].executor; });
        if (it == groups.end()) it = groups.insert(groups.end(), Group{jobs[i].executor, {}});
        it->done.emplace_back(std::move(jobs[i].done), std::move(replies[i]));
    }
    for (Group& g : groups) {
        auto done = std::make_shared<decltype(g.done)>(std::move(g.done));
        boost::asio::post(g.executor, [done] {
            for (auto& [handler, reply] : *done) handler(std::move(reply));
        });
    }
}

void Writer::run() {
    std::vector<Job> batch;
    std::vector<Outcome> outcomes;
    std::vector<Reply> replies;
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
        }
        bool committed = false;
        try {
            // Prepared once and reused: these run for every job.
            db_->exec("BEGIN IMMEDIATE");
            for (auto& job : batch) {
                db_->exec("SAVEPOINT job");
                try {
                    outcomes.push_back(job.work(*db_));
                    db_->exec("RELEASE job");
                } catch (const std::exception& e) {
                    std::cerr << "qor-server: storage error: " << e.what() << '\n';
                    db_->execScript("ROLLBACK TO job; RELEASE job");
                    outcomes.push_back({errorReply(boost::beast::http::status::internal_server_error, "EB13",
                                                   "storage error"),
                                        {}});
                }
            }
            db_->exec("COMMIT");
            committed = true;
        } catch (const std::exception& e) {
            std::cerr << "qor-server: commit failed: " << e.what() << '\n';
            try {
                db_->execScript("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (committed && i < outcomes.size()) {
                if (outcomes[i].afterCommit) outcomes[i].afterCommit();
                replies.push_back(std::move(outcomes[i].reply));
            } else {
                replies.push_back(errorReply(boost::beast::http::status::internal_server_error, "EB13", "storage error"));
            }
        }
        complete(batch, replies);
        batch.clear();
        outcomes.clear();
        replies.clear();
    }
}

Reply jsonReply(boost::beast::http::status status, std::string body) { return {status, std::move(body), nullptr, {}}; }

Reply errorReply(boost::beast::http::status status, std::string_view code, std::string_view message) {
    nlohmann::json j = {{"errorCode", code}, {"errorMessage", message}};
    return {status, j.dump(), nullptr, {}};
}

}  // namespace backend
