/*
 * Runs the server's storage on PostgreSQL through libpq. PgDb is one connection: it collects
 * statements in ahead_ and flush() sends them together in pipeline mode, so a transaction costs
 * few round trips. PgStorage keeps a pool of worker threads, each with its own PgDb, fed by a
 * queue of reads and a queue of changes. Changes that wait are committed as one group; if the
 * group fails, each job runs again in a transaction of its own. The PgStorage mutex guards the
 * queues and counters, while a PgDb belongs to one thread and has no lock.
 */
#include "postgres_storage.h"

#include <charconv>
#include <cstring>
#include <iostream>

#include <libpq-fe.h>

#include "metrics.h"
#include "schema.h"

namespace backend {

namespace {

// Each instance must use the same key, or the lock would not keep their migrations apart.
constexpr std::int64_t kMigrationLock = 0x716f72;  // "qor": one instance migrates at a time

// Deadlocks and serialization failures between instances: the transaction is tried again.
struct RetryError : StorageError {
    using StorageError::StorageError;
};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The SQLSTATE picks the exception: a unique key violation becomes ConflictError, failures worth
// another try become RetryError, the rest StorageError. Without a result the text comes from the
// connection. It is copied into msg, so the result may be freed while the exception travels.
[[noreturn]] void fail(pg_conn* conn, const PGresult* res, const char* what) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = std::string(what) + ": ";
    const char* text = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    msg += (text && *text) ? text : "no answer from the database";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    if (state && std::strcmp(state, "23505") == 0) throw ConflictError(msg);
    // A lock waited for too long in a group of changes (55P03) counts as a deadlock.
    if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0 || std::strcmp(state, "55P03") == 0)) {
        throw RetryError(msg);
    }
    throw StorageError(msg);
}

// Takes ownership of raw first, so the result is freed even when fail() throws. A null result
// counts as a fatal error.
Result check(pg_conn* conn, PGresult* raw, const char* what) {
    Result res(raw, &PQclear);
    const auto st = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(conn, res.get(), what);
    return res;
}

class PgRows final : public Rows {
public:
    // count_ reads res_, which is declared before it and so is initialized first. The whole result
    // is held in memory and stays valid when the connection runs other statements.
    explicit PgRows(Result res) : res_(std::move(res)), count_(PQntuples(res_.get())) {}
    bool next() override { return ++row_ < count_; }
    std::int64_t integer(int column) const override {
        const char* v = PQgetvalue(res_.get(), row_, column);
        std::int64_t n = 0;
        // A NULL column arrives as empty text and leaves n at 0.
        std::from_chars(v, v + std::strlen(v), n);
        return n;
    }
    std::string text(int column) const override {
        return {PQgetvalue(res_.get(), row_, column), static_cast<std::size_t>(PQgetlength(res_.get(), row_, column))};
    }

private:
    Result res_;
    int count_;
    // One before the first row, so next() has to be called before a column is read.
    int row_ = -1;
};

}  // namespace

// Turns each ? into $1, $2 and so on, leaving quoted text alone: "a = ? AND b = '?' AND c = ?"
// becomes "a = $1 AND b = '?' AND c = $2". A doubled quote inside a string flips the flag twice
// and so changes nothing.
std::string numberedPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    bool quoted = false;
    for (const char c : sql) {
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted) {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

PgDb::PgDb(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PgDb::~PgDb() {
    if (conn_) PQfinish(conn_);
}

// Gives the open connection, or opens one on first use and after a loss. A loss inside a
// transaction throws instead, since a new connection knows nothing of the statements already run.
pg_conn* PgDb::connection() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return conn_;
    if (conn_ && begun_) {
        // The transaction went with the connection: what is left of it must not run
        // outside it on a new one. The connection stays marked lost for the caller.
        begun_ = false;
        ahead_.clear();
        throw StorageError("the PostgreSQL connection was lost in a transaction");
    }
    if (conn_) {
        // Lost (the database restarted): its prepared statements went with it.
        PQfinish(conn_);
        conn_ = nullptr;
        statements_.clear();
    }
    pg_conn* c = PQconnectdb(conninfo_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq's text names host and port, never the password.
        std::string msg = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(c);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        PQfinish(c);
        throw StorageError(msg);
    }
    conn_ = c;
    return conn_;
}

// True once a statement was refused inside the transaction: PostgreSQL then turns down everything
// up to the rollback. Statements still waiting in ahead_ have not run and do not show here.
bool PgDb::failed() const { return conn_ && PQtransactionStatus(conn_) == PQTRANS_INERROR; }

bool PgDb::lost() const { return conn_ && PQstatus(conn_) == CONNECTION_BAD; }

// Called by a worker before each piece of work, so that a connection closed while idle is noticed
// here and reopened by connection(), rather than failing the job's first statement.
void PgDb::checkIdle() noexcept {
    if (!conn_ || !ahead_.empty() || PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        return;
    }
    // Reads what the server sent meanwhile: a closing notice or the end of the stream
    // marks the connection bad.
    if (PQconsumeInput(conn_) == 0) return;
    while (PGresult* r = PQgetResult(conn_)) PQclear(r);
}

void PgDb::rollback() noexcept {
    // Statements not yet sent are simply dropped. If BEGIN was among them, the server has no
    // transaction open and the idle test below returns early.
    ahead_.clear();
    const bool begun = begun_;
    begun_ = false;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;
    if (!begun && PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    PQclear(PQexec(conn_, "ROLLBACK"));
}

void PgDb::execScript(const char* sql) {
    // Whatever was queued earlier must reach the server before the script.
    flush();
    pg_conn* c = connection();
    // PQexec takes several statements in one string, which a prepared statement cannot; the script
    // can have no parameters.
    Result res(PQexec(c, sql), &PQclear);
    // Recorded before check(), which may throw; connection() and rollback() rely on begun_.
    begun_ = PQtransactionStatus(c) == PQTRANS_INTRANS || PQtransactionStatus(c) == PQTRANS_INERROR;
    check(c, res.release(), "statement");
}

// Transaction control is prepared as any statement: not parsed again each time.
void PgDb::begin(bool shared) {
    queue("BEGIN", {}, nullptr);
    // For a group of changes: a lock waited for longer than 50 ms fails with 55P03, and runGroup()
    // falls back to running the jobs alone, without this limit. SET LOCAL ends with the
    // transaction.
    if (shared) queue("SET LOCAL lock_timeout = 50", {}, nullptr);
}

// Sends COMMIT together with all that is still queued, so the failure of an earlier queued
// statement is thrown from here. The server skips COMMIT in that case, as it does the rest of the
// pipeline.
void PgDb::commit() {
    queue("COMMIT", {}, nullptr);
    flush();
}

const std::string& PgDb::prepared(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        pg_conn* c = connection();
        // Built by append: g++ 12 warns falsely (-Wrestrict) on "q" + std::to_string() at -O3.
        std::string name = "q";
        // Entries are only removed all at once, for a new connection, so the count gives a name
        // not yet in use: q0, q1, q2.
        name += std::to_string(statements_.size());
        check(c, PQprepare(c, name.c_str(), numberedPlaceholders(sql).c_str(), 0, nullptr), "prepare");
        it = statements_.emplace(sql, std::move(name)).first;
    }
    return it->second;
}

void PgDb::queue(const char* sql, std::vector<SqlValue> values, std::shared_ptr<std::unique_ptr<Rows>> rows) {
    // Any statement queued after a lock ends the chance to merge a second lock into it; lock()
    // sets this again after its own.
    lastLock_ = -1;
    Ahead a{sql, {}, std::move(rows)};
    a.values.reserve(values.size());
    for (SqlValue& v : values) {
        // Numbers go out as decimal text, like all parameters; the server works out their types
        // from the statement.
        if (const auto* n = std::get_if<std::int64_t>(&v)) a.values.push_back(std::to_string(*n));
        else a.values.push_back(std::move(std::get<std::string>(v)));
    }
    ahead_.push_back(std::move(a));
}

std::unique_ptr<Rows> PgDb::run(const char* sql, std::vector<SqlValue> values) {
    auto rows = std::make_shared<std::unique_ptr<Rows>>();
    queue(sql, std::move(values), rows);
    flush();
    // flush() has filled the slot, or thrown before this line.
    return std::move(*rows);
}

// Returns a slot that stays empty until the next flush. A caller that does not want the rows can
// let go of it, and the result is then discarded.
std::shared_ptr<std::unique_ptr<Rows>> PgDb::runAhead(const char* sql, std::vector<SqlValue> values) {
    auto rows = std::make_shared<std::unique_ptr<Rows>>();
    queue(sql, std::move(values), rows);
    return rows;
}

void PgDb::flush() {
    if (ahead_.empty()) return;
    pg_conn* c = connection();
    // Taken out of the member first, so statements that fail are not sent a second time by a later
    // flush.
    std::vector<Ahead> items = std::move(ahead_);
    ahead_.clear();
    lastLock_ = -1;
    // Named on this connection: one opened anew has none of the old one's statements.
    std::vector<const std::string*> names;
    names.reserve(items.size());
    // All are prepared before the first is sent, since PQprepare cannot be used in pipeline mode.
    // The pointers must stay valid while further names are added to statements_.
    for (const Ahead& a : items) names.push_back(&prepared(a.sql));
    struct Params {
        std::vector<const char*> values;
        std::vector<int> lengths;
    };
    const auto params = [](const Ahead& a) {
        Params p;
        for (const std::string& v : a.values) {
            p.values.push_back(v.c_str());
            p.lengths.push_back(static_cast<int>(v.size()));
        }
        return p;
    };
    // The result of one statement: its rows where they are wanted, and the rows it changed.
    const auto take = [this](Ahead& a, Result res) {
        const char* tuples = PQcmdTuples(res.get());
        // Holds the count of the statement taken last, which after run() is the one it was called
        // for. Commands without a count leave 0.
        changes_ = 0;
        if (tuples && *tuples) std::from_chars(tuples, tuples + std::strlen(tuples), changes_);
        // A count of 1 means only this item still holds the slot, so nobody can read the rows and
        // they are not kept.
        if (a.rows && a.rows.use_count() > 1) *a.rows = std::make_unique<PgRows>(std::move(res));
    };
    const auto inTransaction = [c] {
        const auto st = PQtransactionStatus(c);
        return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
    };
    // A lone statement needs one round trip anyway, so the pipeline is skipped.
    if (items.size() == 1) {
        Ahead& a = items.front();
        const Params p = params(a);
        PGresult* raw = PQexecPrepared(c, names.front()->c_str(), static_cast<int>(p.values.size()), p.values.data(),
                                       p.lengths.data(), nullptr, 0);
        // Set before check() may throw, so that rollback() knows the true state.
        begun_ = inTransaction();
        take(a, check(c, raw, "query"));
        return;
    }
    if (PQenterPipelineMode(c) != 1) fail(c, nullptr, "pipeline");
    bool whole = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Ahead& a = items[i];
        const Params p = params(a);
        const int sent = PQsendQueryPrepared(c, names[i]->c_str(), static_cast<int>(p.values.size()), p.values.data(),
                                             p.lengths.data(), nullptr, 0);
        // Sending failed, so no results are awaited; the code below leaves pipeline mode and then
        // reports it.
        if (sent != 1) {
            whole = false;
            break;
        }
    }
    if (whole) whole = PQpipelineSync(c) == 1;
    // Each statement's result, then the end of its results; after a failure the rest are
    // marked aborted, up to the sync.
    Result error(nullptr, &PQclear);
    for (std::size_t i = 0; whole && i < items.size(); ++i) {
        PGresult* raw = PQgetResult(c);
        if (!raw) {
            whole = false;
            break;
        }
        Result res(raw, &PQclear);
        while (PGresult* more = PQgetResult(c)) PQclear(more);
        const auto st = PQresultStatus(res.get());
        // Only the first failure is kept, as it is the cause; the statements after it merely come
        // back as aborted.
        if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) take(items[i], std::move(res));
        else if (st != PGRES_PIPELINE_ABORTED && !error) error = std::move(res);
    }
    for (int i = 0; whole && i < 8; ++i) {
        Result res(PQgetResult(c), &PQclear);
        if (!res) whole = PQstatus(c) == CONNECTION_OK;
        if (!res || PQresultStatus(res.get()) == PGRES_PIPELINE_SYNC) break;
    }
    // Out of pipeline mode again, whatever was left unread.
    for (int i = 0; i < 64 && PQpipelineStatus(c) != PQ_PIPELINE_OFF && PQexitPipelineMode(c) != 1; ++i) {
        PGresult* rest = PQgetResult(c);
        if (!rest && PQstatus(c) != CONNECTION_OK) break;
        PQclear(rest);
    }
    begun_ = PQstatus(c) == CONNECTION_OK && inTransaction();
    // Thrown only after pipeline mode has been left, because the PQexec in rollback() is not
    // allowed inside it.
    if (error) fail(c, error.get(), "query");
    if (!whole || PQpipelineStatus(c) != PQ_PIPELINE_OFF) fail(c, nullptr, "query");
}

// Takes a lock that the server releases at commit or rollback, so there is no unlock. lastLock_
// remembers the mode of a lock just queued: 0 shared, 1 exclusive, -1 none. lock(7, false)
// followed by lock(9, true) becomes the one statement kTwo[0][1] with the values 7 and 9.
void PgDb::lock(std::int64_t key, bool exclusive) {
    static const char* const kOne[2] = {"SELECT pg_advisory_xact_lock_shared(?)", "SELECT pg_advisory_xact_lock(?)"};
    // Two locks in a row (a score takes its game's and its player's) are one statement,
    // which takes them in their order.
    static const char* const kTwo[2][2] = {
        {"SELECT pg_advisory_xact_lock_shared(?), pg_advisory_xact_lock_shared(?)",
         "SELECT pg_advisory_xact_lock_shared(?), pg_advisory_xact_lock(?)"},
        {"SELECT pg_advisory_xact_lock(?), pg_advisory_xact_lock_shared(?)",
         "SELECT pg_advisory_xact_lock(?), pg_advisory_xact_lock(?)"}};
    if (lastLock_ >= 0 && !ahead_.empty()) {
        Ahead& a = ahead_.back();
        a.sql = kTwo[lastLock_][exclusive ? 1 : 0];
        a.values.push_back(std::to_string(key));
        // The statement now has two locks; a third starts one of its own.
        lastLock_ = -1;
        return;
    }
    send(kOne[exclusive ? 1 : 0], key);
    // Has to follow the send, since queueing a statement sets lastLock_ back to -1.
    lastLock_ = exclusive ? 1 : 0;
}

// Runs as one transaction, so a step that fails leaves schema and version as they were. Other
// instances wait at the advisory lock and then read the version already raised.
void PgDb::migrate() {
    execScript("BEGIN");
    try {
        exec("SELECT pg_advisory_xact_lock(?)", kMigrationLock);
        execScript("CREATE EXTENSION IF NOT EXISTS citext;"
                   "CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
        std::int64_t version = 0;
        bool found = false;
        {
            Query q = query("SELECT version FROM schema_version");
            if (q.next()) {
                version = q.integer(0);
                found = true;
            }
        }
        if (!found) exec("INSERT INTO schema_version (version) VALUES (0)");
        const auto all = migrations();
        // A version above the number of known steps means that a newer server has been here;
        // starting is refused.
        if (version > static_cast<std::int64_t>(all.size())) throw StorageError("database is newer than this server");
        // The version is the count of steps done: at version 3 with 5 steps, entries 3 and 4 run
        // and 5 is stored.
        for (; version < static_cast<std::int64_t>(all.size()); ++version) {
            execScript(postgresSchema(all[static_cast<std::size_t>(version)]).c_str());
        }
        exec("UPDATE schema_version SET version = ?", version);
        execScript("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
}

PgStorage::PgStorage(std::string conninfo, int connections, int writers, std::size_t maxBatch)
    : conninfo_(std::move(conninfo)), writers_(static_cast<std::size_t>(std::max(1, writers))), maxBatch_(maxBatch) {
    // Done on a temporary connection before any worker starts, so no job meets an old schema. A
    // failure throws out of the constructor.
    PgDb(conninfo_).migrate();
    for (int i = 0; i < std::max(1, connections); ++i) threads_.emplace_back([this] { worker(); });
}

PgStorage::~PgStorage() { stop(); }

// Jobs already queued are still run before the workers leave; new ones are refused. A second call
// finds no thread to join. It must not be called from a worker, which would then wait for itself.
void PgStorage::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
}

// done is not called under the mutex here: a job that comes too late is refused after the lock is
// released.
void PgStorage::enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Ending)> done) {
    Job job{std::move(work), std::move(executor), std::move(done)};
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            writes_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    refuse(std::move(job));
}

void PgStorage::enqueueRead(std::function<void(Db*, std::exception_ptr)> job) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            reads_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    // Runs on the caller's thread with a null Db, so the job has to look at the exception before
    // using the database.
    job(nullptr, std::make_exception_ptr(StorageError("server is stopping")));
}

void PgStorage::worker() {
    PgDb db(conninfo_);
    std::vector<Job> group;
    for (;;) {
        std::function<void(Db*, std::exception_ptr)> read;
        {
            std::unique_lock lock(mutex_);
            // Changes wait while the writers are busy, and whatever queued up meanwhile
            // goes into the next commit.
            const auto canWrite = [this] { return !writes_.empty() && writing_ < writers_; };
            wake_.wait(lock, [&] {
                return !reads_.empty() || canWrite() || (stopping_ && writes_.empty());
            });
            // Reached with both queues empty only when stopping. The others are woken so that they
            // see it too.
            if (writes_.empty() && reads_.empty()) {
                wake_.notify_all();
                return;
            }
            // Reads first: they are short, and a reply waits on each.
            if (!reads_.empty()) {
                read = std::move(reads_.front());
                reads_.pop_front();
            } else {
                // The wait ended with no reads queued, so canWrite() held, and the mutex has not
                // been released since: there is at least one change and a free writer place.
                while (!writes_.empty() && group.size() < maxBatch_) {
                    group.push_back(std::move(writes_.front()));
                    writes_.pop_front();
                }
                ++writing_;
                metrics::writerBatch(group.size(), writes_.size());
            }
        }
        db.checkIdle();
        if (read) {
            // The job catches what its own work throws.
            read(&db, nullptr);
            continue;
        }
        runGroup(db, group);
        group.clear();
        {
            std::lock_guard lock(mutex_);
            --writing_;
        }
        // Changes that came while all writers were busy had their wake-up spent on a thread that
        // could not take them, so a free place has to be announced.
        wake_.notify_one();
    }
}

// Answers and afterCommit calls wait until the commit has succeeded. When the group fails, its
// outcomes are thrown away and each job's work is called again, so effects outside the database
// belong in afterCommit, not in work.
void PgStorage::runGroup(PgDb& db, std::vector<Job>& group) {
    std::vector<Ending> endings;
    endings.reserve(group.size());
    // A single job skips the shared attempt, and with it the short lock timeout.
    if (group.size() > 1) {
        std::vector<Outcome> outcomes;
        outcomes.reserve(group.size());
        try {
            db.begin(true);
            for (Job& job : group) {
                outcomes.push_back(job.work(db));
                // A job that caught a refused statement: the group cannot commit.
                if (db.failed()) throw RetryError("a change of the group failed");
            }
            db.commit();
            metrics::committed();
            for (Outcome& o : outcomes) {
                if (o.afterCommit) o.afterCommit();
                endings.push_back(Ending::of(std::move(o.answer)));
            }
            complete(group, endings);
            return;
        } catch (const std::exception&) {
            db.rollback();
        }
    }
    // One ending per job in the group's order, as in the shared path above.
    for (Job& job : group) endings.push_back(runAlone(db, job));
    complete(group, endings);
}

// Runs one job in its own transaction. Deadlocks and the like are tried again up to three times,
// four runs in all, before the job is answered as failed.
Ending PgStorage::runAlone(PgDb& db, Job& job) {
    bool reopened = false;
    for (int attempt = 0;; ++attempt) {
        bool committing = false;
        try {
            db.begin();
            Outcome o = job.work(db);
            // Checked before the commit, because PostgreSQL answers COMMIT in a failed transaction
            // with a rollback and no error, which would look like success.
            if (db.failed()) {
                // The job caught the failure and answered for it; its changes go.
                db.rollback();
                return Ending::of(std::move(o.answer));
            }
            // From here on a lost connection leaves the outcome unknown; the handler below reads
            // this flag.
            committing = true;
            db.commit();
            metrics::committed();
            if (o.afterCommit) o.afterCommit();
            return Ending::of(std::move(o.answer));
        } catch (const RetryError& e) {
            db.rollback();
            if (attempt < 3) continue;
            std::cerr << "qor-server: storage error: " << e.what() << '\n';
        } catch (const std::exception& e) {
            // A connection found dropped before the commit was sent took nothing of the
            // job with it: once more on a new one. A commit that got no answer may have
            // been done, so it is not repeated.
            if (db.lost() && !committing && !reopened) {
                reopened = true;
                std::cerr << "qor-server: the PostgreSQL connection was lost; the change runs again on a new one\n";
                continue;
            }
            db.rollback();
            std::cerr << "qor-server: storage error: " << e.what() << '\n';
        }
        return Ending{Ending::Kind::Failed, {}};
    }
}

}  // namespace backend
