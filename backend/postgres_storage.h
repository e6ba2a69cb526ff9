// PostgreSQL storage, for several server instances sharing one database: a pool of
// connections, each on a thread of its own, so that no blocking call of libpq runs on a
// network thread. Changes run in group commits as with SQLite; a group that fails (a
// refused row, a deadlock between instances) is rolled back and run again one change per
// transaction, so one bad change never costs the others theirs. Statements are prepared
// once per connection, and every value goes as a bound parameter. A round trip cost the
// database more than most statements: the transaction's start, its locks and what was
// sent ahead go in one pipeline with the next statement, and the commit with what is
// left.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "storage.h"

struct pg_conn;

namespace backend {

class PgDb final : public Db {
public:
    // Connects on first use, and again after the connection was lost.
    explicit PgDb(std::string conninfo);
    PgDb(const PgDb&) = delete;
    PgDb& operator=(const PgDb&) = delete;
    ~PgDb() override;

    void execScript(const char* sql) override;
    [[nodiscard]] int changes() const override { return changes_; }
    void lock(std::int64_t key, bool exclusive) override;

    // True when a statement failed inside the open transaction, which PostgreSQL then
    // refuses to go on with.
    [[nodiscard]] bool failed() const;
    // Ends the open transaction, if any, without its changes; never throws.
    void rollback() noexcept;
    // Notices, without a round trip, a connection that the database closed while it was
    // idle (a restart), so that the next statement opens a new one.
    void checkIdle() noexcept;
    [[nodiscard]] bool lost() const override;
    [[nodiscard]] bool remote() const override { return true; }
    // Creates the tables or brings them to this server's version, one instance at a time.
    void migrate();
    // A transaction's start, sent with its first statement. `shared`: several changes run
    // in it, and a long wait for a lock fails it (two such groups may each hold a lock the
    // other waits for, and the database's deadlock check waits a second).
    void begin(bool shared = false);
    // Commits with whatever was sent ahead, in one round trip.
    void commit();

protected:
    [[nodiscard]] std::unique_ptr<Rows> run(const char* sql, std::vector<SqlValue> values) override;
    [[nodiscard]] std::shared_ptr<std::unique_ptr<Rows>> runAhead(const char* sql, std::vector<SqlValue> values) override;
    void flush() override;

private:
    // A statement waiting for the next round trip, prepared on the connection that sends
    // it, with its values; the rows go where `rows` points, if anywhere.
    struct Ahead {
        const char* sql = nullptr;
        std::vector<std::string> values;
        std::shared_ptr<std::unique_ptr<Rows>> rows;
    };
    pg_conn* connection();
    // The statement's name on this connection, prepared on first use.
    const std::string& prepared(const char* sql);
    void queue(const char* sql, std::vector<SqlValue> values, std::shared_ptr<std::unique_ptr<Rows>> rows);

    std::string conninfo_;
    pg_conn* conn_ = nullptr;
    std::unordered_map<const char*, std::string> statements_;
    std::vector<Ahead> ahead_;
    // The last statement ahead takes one lock and nothing else: shared (0) or exclusive (1).
    int lastLock_ = -1;
    // A transaction was begun on the connection (its statements cannot move to another).
    bool begun_ = false;
    int changes_ = 0;
};

// "?" placeholders as PostgreSQL's "$1", "$2", ... (none inside quoted text).
[[nodiscard]] std::string numberedPlaceholders(std::string_view sql);

class PgStorage final : public Storage {
public:
    // Migrates the schema first; throws StorageError when the database cannot be reached.
    // At most `writers` of the connections run changes at once; the others read.
    PgStorage(std::string conninfo, int connections, int writers = 4, std::size_t maxBatch = 64);
    ~PgStorage() override;
    void stop() override;

protected:
    void enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Ending)> done) override;
    [[nodiscard]] Db* inlineReader() override { return nullptr; }
    void enqueueRead(std::function<void(Db*, std::exception_ptr)> job) override;

private:
    void worker();
    void runGroup(PgDb& db, std::vector<Job>& group);
    // The job in a transaction of its own; its reply.
    Ending runAlone(PgDb& db, Job& job);

    std::string conninfo_;
    std::size_t writers_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> writes_;
    // Groups being run now.
    std::size_t writing_ = 0;
    std::deque<std::function<void(Db*, std::exception_ptr)>> reads_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace backend
