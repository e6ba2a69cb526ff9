/*
 * Takes a query's first step ahead of its reader, and hands finished or refused jobs back on the
 * executors they came with.
 */
#include "storage.h"

#include <algorithm>

namespace backend {

namespace {

// Rows whose first step was taken already.
class SteppedRows final : public Rows {
public:
    explicit SteppedRows(std::unique_ptr<Rows> rows) : rows_(std::move(rows)), first_(rows_->next()) {}
    bool next() override {
        if (!stepped_) {
            stepped_ = true;
            return first_;
        }
        // SQLite starts a finished statement over when it is stepped again, so after an empty
        // result it is left alone.
        return first_ && rows_->next();
    }
    std::int64_t integer(int column) const override { return rows_->integer(column); }
    std::string text(int column) const override { return rows_->text(column); }

private:
    // Must stay declared above first_, whose initializer steps it.
    std::unique_ptr<Rows> rows_;
    bool first_;
    bool stepped_ = false;
};

}  // namespace

// The first step runs here, so its errors are thrown here and not at the reader's first next().
std::shared_ptr<std::unique_ptr<Rows>> Db::runAhead(const char* sql, std::vector<SqlValue> values) {
    return std::make_shared<std::unique_ptr<Rows>>(std::make_unique<SteppedRows>(run(sql, std::move(values))));
}

// endings[i] answers jobs[i], so there must be an ending for each job. Jobs on executors A, B, A
// make two posts, the first running the handlers of jobs 0 and 2 in that order. Handlers and
// endings are moved out of both vectors.
void Storage::complete(std::vector<Job>& jobs, std::vector<Ending>& endings) {
    struct Group {
        boost::asio::any_io_executor executor;
        std::vector<std::pair<std::function<void(Ending)>, Ending>> done;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.executor == jobs[i].executor; });
        if (it == groups.end()) it = groups.insert(groups.end(), Group{jobs[i].executor, {}});
        it->done.emplace_back(std::move(jobs[i].done), std::move(endings[i]));
    }
    for (Group& g : groups) {
        auto done = std::make_shared<decltype(g.done)>(std::move(g.done));
        boost::asio::post(g.executor, [done] {
            for (auto& [handler, ending] : *done) handler(std::move(ending));
        });
    }
}

void Storage::refuse(Job job) {
    boost::asio::post(job.executor, [done = std::move(job.done)] { done(Ending{Ending::Kind::Stopping, {}}); });
}

}  // namespace backend
