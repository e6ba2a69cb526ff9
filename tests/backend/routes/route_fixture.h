// The fixture of the route tests: a real qor-server process on a loopback port, on the
// storage under test, with a temporary database.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_server.h"

namespace testing_backend {

using nlohmann::json;

inline std::int64_t num(const json& v) { return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<std::int64_t>(); }

inline json merged(json server, const Databases& db) {
    server.update(db.settings(), true);
    return server;
}

// A server on the storage under test whose game 0 ends `secondsToEnd` from now.
struct Running {
    explicit Running(Store store, json server = json::object(), std::int64_t secondsToEnd = 2)
        : db(store), server(dir.path(), merged(std::move(server), db), gameZeroEndsIn(secondsToEnd)) {
        this->server.start();
    }
    Databases db;
    TempDir dir;
    ServerProcess server;

    // The user id the authentication service issued for a name the test gives a player.
    std::string user(const std::string& name) const {
        auto [it, added] = users.try_emplace(name);
        if (added) it->second = server.newUserId();
        return it->second;
    }
    json registerUser(const std::string& name, const std::string& lang = "en") const {
        const HttpResult r = server.post(lang, "profile/register", {{"userId", user(name)}, {"buildVersion", "7"}});
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json;
    }
    HttpResult finish(const std::string& name, const std::string& score, const std::string& game = "0") const {
        return server.post("en", "game/finish", {{"userId", user(name)}, {"score", score}, {"gameId", game}});
    }
    // A game played as the client plays it: its word log, then its score; the score.
    int play(const std::string& name, const std::vector<std::string>& words, std::int64_t game = 0) const {
        const json log = playedLog(user(name), "en", game, words);
        EXPECT_EQ(server.wordLog(log).status, 200);
        const HttpResult r = finish(name, std::to_string(logScore(log)), std::to_string(game));
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_GE(num(r.json["onlineUsers"]), 1);
        return logScore(log);
    }
    // Runs SQL on the server's database; the first column of the first row, "" when none.
    std::string execSql(const std::string& sql) const;

private:
    mutable std::map<std::string, std::string> users;
};

// Issued user ids are letters and digits only, so they stand in SQL text as they are.
inline std::string Running::execSql(const std::string& sql) const {
    if (!db.postgres) return queryText(server.database(), sql);
    std::string first;
    EXPECT_NO_THROW(first = db.postgres->query(sql)) << sql;
    return first;
}

}  // namespace testing_backend

// Every route test runs against each storage: what one SQLite process does, the
// PostgreSQL and Redis form does the same.
#define QOR_ROUTE_SUITE(name)                                                                   \
    class name : public testing::TestWithParam<testing_backend::Store> {};                      \
    INSTANTIATE_TEST_SUITE_P(Storage, name,                                                     \
                             testing::Values(testing_backend::Store::Sqlite, testing_backend::Store::Postgres), \
                             [](const testing::TestParamInfo<testing_backend::Store>& i) {     \
                                 return testing_backend::storeName(i.param);                    \
                             })
