// The game server's storage, one interface over two databases: SQLite (one process, the
// embedded default) and PostgreSQL (many instances sharing one database). Routes write
// SQL once, in the subset both understand: "?" placeholders, INSERT ... ON CONFLICT, no
// functions of one dialect only. Changes run as jobs that the storage commits in small
// groups and answers only once their commit is done; reads run on a connection of their
// own, never blocking the network threads on a remote database.
#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace backend {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A unique or primary key refused a row (two instances raced for the same name).
struct ConflictError : StorageError {
    using StorageError::StorageError;
};

using SqlValue = std::variant<std::int64_t, std::string>;

// The rows of one statement as one database hands them out.
class Rows {
public:
    virtual ~Rows() = default;
    // True while a row is ready; throws StorageError on failure.
    [[nodiscard]] virtual bool next() = 0;
    [[nodiscard]] virtual std::int64_t integer(int column) const = 0;
    [[nodiscard]] virtual std::string text(int column) const = 0;
};

// A statement in use: run with its values bound, stepped, and released when it goes
// out of scope.
class Query {
public:
    explicit Query(std::unique_ptr<Rows> rows) : rows_(std::move(rows)) {}
    [[nodiscard]] bool next() { return rows_->next(); }
    [[nodiscard]] std::int64_t integer(int column) const { return rows_->integer(column); }
    [[nodiscard]] std::string text(int column) const { return rows_->text(column); }

private:
    std::unique_ptr<Rows> rows_;
};

// A statement sent ahead by Db::send, whose rows are read after the statements that
// follow it.
class Sent {
public:
    Sent() = default;

private:
    friend class Db;
    explicit Sent(std::shared_ptr<std::unique_ptr<Rows>> rows) : rows_(std::move(rows)) {}
    std::shared_ptr<std::unique_ptr<Rows>> rows_;
};

// One connection. `sql` is a string literal: each database prepares it once and keeps
// it by its address.
class Db {
public:
    virtual ~Db() = default;

    template <typename... Args>
    [[nodiscard]] Query query(const char* sql, const Args&... args) {
        std::vector<SqlValue> values;
        values.reserve(sizeof...(Args));
        (values.push_back(value(args)), ...);
        return Query(run(sql, std::move(values)));
    }
    // Runs a statement to completion and returns the number of rows it changed.
    template <typename... Args>
    int exec(const char* sql, const Args&... args) {
        Query q = query(sql, args...);
        while (q.next()) {
        }
        return changes();
    }
    // Runs a statement before the next one: PostgreSQL sends it with that one (or with the
    // commit) in one round trip, and a failure of either surfaces there. Its rows, if
    // wanted, are read afterwards with rows(); a statement whose rows nobody reads is a
    // change run for its effect.
    template <typename... Args>
    Sent send(const char* sql, const Args&... args) {
        std::vector<SqlValue> values;
        values.reserve(sizeof...(Args));
        (values.push_back(value(args)), ...);
        return Sent(runAhead(sql, std::move(values)));
    }
    // The rows of a sent statement, once: what follows it runs first.
    [[nodiscard]] Query rows(Sent& sent) {
        if (!sent.rows_) throw StorageError("the rows of a statement read twice");
        if (!*sent.rows_) flush();
        if (!*sent.rows_) throw StorageError("a sent statement without rows");
        auto out = std::move(*sent.rows_);
        sent.rows_.reset();
        return Query(std::move(out));
    }
    // Statements without values, not prepared (schema, transaction control).
    virtual void execScript(const char* sql) = 0;
    // Rows changed by the last statement run to completion.
    [[nodiscard]] virtual int changes() const = 0;
    // Orders this transaction against others on the same key until it ends: shared
    // holders run side by side, an exclusive holder alone. Taken before the next
    // statement runs (sent with it, as send() does). A no-op where one writer runs every
    // change anyway.
    virtual void lock(std::int64_t key, bool exclusive) = 0;
    // True when the connection was lost (the database went away under it); the next
    // statement opens a new one.
    [[nodiscard]] virtual bool lost() const { return false; }
    // True where each statement is a round trip to another process (PostgreSQL): the
    // busiest changes are then one statement each. In process (SQLite), a few small
    // statements cost the one writer less.
    [[nodiscard]] virtual bool remote() const { return false; }

protected:
    [[nodiscard]] virtual std::unique_ptr<Rows> run(const char* sql, std::vector<SqlValue> values) = 0;
    // Where the rows of a sent statement will be. By default it runs at once: its first
    // row is stepped to, so that a change is done before the next statement.
    [[nodiscard]] virtual std::shared_ptr<std::unique_ptr<Rows>> runAhead(const char* sql, std::vector<SqlValue> values);
    // Runs what was sent and not run yet.
    virtual void flush() {}

private:
    static SqlValue value(std::int64_t v) { return v; }
    static SqlValue value(std::string_view v) { return std::string(v); }
    static SqlValue value(const std::string& v) { return v; }
    static SqlValue value(const char* v) { return std::string(v); }
};

// What a change hands back: the answer its caller reads (the storage only carries it; a
// change always answers, an empty answer marks one that failed), and work that must wait
// for the commit (updating the rank indexes from the committed rows).
struct Outcome {
    std::any answer;
    std::function<void()> afterCommit;
};

// How a queued change ended, as its caller hears it.
struct Ending {
    enum class Kind { Answered, Failed, Stopping };
    Kind kind = Kind::Answered;
    // The change's own answer when it ran to its end.
    std::any answer;
    [[nodiscard]] static Ending of(std::any answer) {
        return answer.has_value() ? Ending{Kind::Answered, std::move(answer)} : Ending{Kind::Failed, {}};
    }
};

class Storage {
public:
    // A change: it may run more than once (a group that fails is run again one by one),
    // so it touches nothing but the database; what follows from it goes in afterCommit.
    using Work = std::function<Outcome(Db&)>;

    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    virtual ~Storage() = default;

    // Queues a change; the completion gets its Ending after the commit that holds it,
    // on the executor associated with the completion handler. The completions of a
    // commit go to each executor at once, not one by one.
    template <typename CompletionToken>
    auto submit(Work work, CompletionToken&& token) {
        return boost::asio::async_initiate<CompletionToken, void(Ending)>(
            [this](auto handler, Work w) {
                auto ex = boost::asio::get_associated_executor(handler);
                auto h = std::make_shared<decltype(handler)>(std::move(handler));
                enqueue(std::move(w), std::move(ex), [h](Ending e) { (*h)(std::move(e)); });
            },
            token, std::move(work));
    }

    // Runs f(Db&) on a read connection and resumes with its result, or its exception.
    // Reads see every change whose reply has gone out.
    template <typename F>
    boost::asio::awaitable<std::invoke_result_t<F&, Db&>> read(F f) {
        using R = std::invoke_result_t<F&, Db&>;
        if (Db* db = inlineReader()) co_return f(*db);
        using Result = std::pair<std::optional<R>, std::exception_ptr>;
        Result r = co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Result)>(
            [this](auto handler, F work) {
                auto ex = boost::asio::get_associated_executor(handler);
                auto h = std::make_shared<decltype(handler)>(std::move(handler));
                enqueueRead([h, ex, work = std::move(work)](Db* db, std::exception_ptr failed) mutable {
                    Result out;
                    if (failed) {
                        out.second = failed;
                    } else {
                        // A read that found its connection dropped (the database restarted
                        // while it stood idle) is asked once more, on a new one.
                        for (int attempt = 0; attempt < 2; ++attempt) {
                            try {
                                out.first.emplace(work(*db));
                                out.second = nullptr;
                                break;
                            } catch (...) {
                                out.second = std::current_exception();
                                if (!db->lost()) break;
                            }
                        }
                    }
                    boost::asio::post(ex, [h, out = std::move(out)]() mutable { (*h)(std::move(out)); });
                });
            },
            boost::asio::use_awaitable, std::move(f));
        if (r.second) std::rethrow_exception(r.second);
        co_return std::move(*r.first);
    }

    // Lets the storage finish what is queued, then stops it.
    virtual void stop() = 0;

protected:
    // A queued change, whose completion runs on its executor.
    struct Job {
        Work work;
        boost::asio::any_io_executor executor;
        std::function<void(Ending)> done;
    };
    virtual void enqueue(Work work, boost::asio::any_io_executor executor, std::function<void(Ending)> done) = 0;
    // Hands each job its ending on its executor: a post wakes the executor's thread, so
    // once per thread and commit, not per request.
    static void complete(std::vector<Job>& jobs, std::vector<Ending>& endings);
    // The ending of a change queued while the storage stops.
    static void refuse(Job job);
    // A connection that reads on the caller's thread (a local file), or null when reads
    // go to the storage's own threads.
    [[nodiscard]] virtual Db* inlineReader() = 0;
    // Runs the job on a storage thread with a read connection, or with the reason none
    // could be had.
    virtual void enqueueRead(std::function<void(Db*, std::exception_ptr)> job) = 0;
};

}  // namespace backend
