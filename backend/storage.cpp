#include "storage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace backend {

Reply jsonReply(boost::beast::http::status status, std::string body) { return {status, std::move(body), nullptr, {}, {}, {}}; }

Reply errorReply(boost::beast::http::status status, std::string_view code, std::string_view message) {
    nlohmann::json j = {{"errorCode", code}, {"errorMessage", message}};
    return {status, j.dump(), nullptr, {}, {}, {}};
}

void Storage::complete(std::vector<Job>& jobs, std::vector<Reply>& replies) {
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

void Storage::refuse(Job job) {
    boost::asio::post(job.executor, [done = std::move(job.done)] {
        done(errorReply(boost::beast::http::status::service_unavailable, "EB13", "server is stopping"));
    });
}

Reply storageErrorReply() {
    return errorReply(boost::beast::http::status::internal_server_error, "EB13", "storage error");
}

}  // namespace backend
