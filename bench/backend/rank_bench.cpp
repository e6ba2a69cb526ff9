// The rank of a player in the middle of a million: from the rank index alone, from
// Redis's sorted set, and as a whole "game/topScores" request (decrypting the form, the
// lookup, the first 100 names and the reply) against a real qor-server holding a million
// players: on SQLite with the index in the process, and on PostgreSQL with Redis.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "local_databases.h"
#include "ranking.h"
#include "redis_ranking.h"
#include "test_server.h"

namespace {

constexpr std::int64_t kPlayers = 1'000'000;
constexpr std::int64_t kProbe = 499'999;  // Ranked 500,000th

void BM_RankIndexLookup(benchmark::State& state) {
    backend::RankIndex index;
    for (std::int64_t i = 0; i < kPlayers; ++i) index.set(i, kPlayers - i, i);
    for (auto _ : state) benchmark::DoNotOptimize(index.rank(kProbe));
    if (index.rank(kProbe) != 500'000) state.SkipWithError("wrong rank");
}
BENCHMARK(BM_RankIndexLookup);

void BM_RankIndexUpdate(benchmark::State& state) {
    backend::RankIndex index;
    for (std::int64_t i = 0; i < kPlayers; ++i) index.set(i, kPlayers - i, i);
    std::int64_t score = kPlayers;
    for (auto _ : state) index.set(kProbe, ++score, 0);
}
BENCHMARK(BM_RankIndexUpdate);

// A server over a database of a million players, each with an all-time best.
struct MillionServer {
    MillionServer() : server(dir.path(), nlohmann::json::object(), {0, testing_backend::nowSeconds() * 1000}) {
        server.start();  // Creates the schema
        server.stop();
        sqlite3* db = nullptr;
        sqlite3_open(server.database().c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* player = nullptr;
        sqlite3_stmt* best = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO players (id, user_id, name, joker_lock, joker_2x, joker_letter, created_at) "
                               "VALUES (?, ?, ?, 3, 3, 3, 0)", -1, &player, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO period_best (lang, period, pkey, player_id, score, at_ms) "
                               "VALUES ('en', 3, 0, ?, ?, ?)", -1, &best, nullptr);
        for (std::int64_t i = 0; i < kPlayers; ++i) {
            const std::string user = "bench" + std::to_string(i);
            const std::string name = "Bench" + std::to_string(i);
            sqlite3_bind_int64(player, 1, i + 1);
            sqlite3_bind_text(player, 2, user.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(player, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(player);
            sqlite3_reset(player);
            sqlite3_bind_int64(best, 1, i + 1);
            sqlite3_bind_int64(best, 2, kPlayers - i);
            sqlite3_bind_int64(best, 3, i);
            sqlite3_step(best);
            sqlite3_reset(best);
        }
        sqlite3_finalize(player);
        sqlite3_finalize(best);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        server.start();
        // The probe is a player of the authentication service, whose ID token the request
        // carries.
        probe = server.newUserId();
        sqlite3_stmt* own = nullptr;
        sqlite3_prepare_v2(db, "UPDATE players SET user_id = ? WHERE id = ?", -1, &own, nullptr);
        sqlite3_bind_text(own, 1, probe.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(own, 2, kProbe + 1);
        sqlite3_step(own);
        sqlite3_finalize(own);
        sqlite3_close(db);
    }
    testing_backend::TempDir dir;
    testing_backend::ServerProcess server;
    std::string probe;
};

// The probe's all-time rank, as the client asks for it.
void topScoresOfTheProbe(benchmark::State& state, const testing_backend::ServerProcess& server, const std::string& probe) {
    const FormFields form = {{"userId", probe}, {"scoreType", "4"}};
    for (auto _ : state) {
        const auto r = server.post("en", "game/topScores", form);
        if (r.status != 200 || r.json.value("rank", "") != "500000") {
            state.SkipWithError(("unexpected reply: " + r.body.substr(0, 200)).c_str());
            break;
        }
    }
}

void BM_TopScoresAtAMillionPlayers(benchmark::State& state) {
    static const auto fixture = std::make_unique<MillionServer>();
    topScoresOfTheProbe(state, fixture->server, fixture->probe);
}
BENCHMARK(BM_TopScoresAtAMillionPlayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The all-time board's value of player i (ranked i + 1st), as the server stores it.
backend::RankCodec benchCodec() { return backend::RankCodec(backend::Schedule(0), 5000, 9000); }

void BM_RedisBoardView(benchmark::State& state) {
    static const auto redis = [] {
        auto r = std::make_unique<test_support::LocalRedis>();
        backend::RedisConnection c(*backend::parseRedisAddress(r->address()));
        const auto codec = benchCodec();
        std::vector<backend::RedisCommand> batch;
        for (std::int64_t i = 0; i < kPlayers; i += 1000) {
            backend::RedisCommand zadd = {"ZADD", "qor:en:all:0"};
            for (std::int64_t j = i; j < i + 1000; ++j) {
                zadd.push_back(std::to_string(codec.encode(backend::Period::All, 0, kPlayers - j, j)));
                zadd.push_back(backend::RankCodec::member(j + 1));
            }
            batch.push_back(std::move(zadd));
            if (batch.size() == 20) (void)c.pipeline(std::exchange(batch, {}));
        }
        return r;
    }();
    backend::RedisBoards boards("en", *backend::parseRedisAddress(redis->address()), benchCodec());
    for (auto _ : state) {
        const auto v = boards.view(backend::Period::All, 0, kProbe + 1, 100);
        if (v.rank != 500'000 || v.top.size() != 100) {
            state.SkipWithError("wrong rank");
            break;
        }
    }
}
BENCHMARK(BM_RedisBoardView)->Unit(benchmark::kMicrosecond);

// The same million in PostgreSQL; the server puts the board into Redis when it starts.
struct MillionOnPostgres {
    MillionOnPostgres() : db(testing_backend::Store::Postgres), server(dir.path(), db.settings(), {0, testing_backend::nowSeconds() * 1000}) {
        server.start();  // Creates the schema
        server.stop();
        const std::string n = std::to_string(kPlayers);
        db.postgres->query("INSERT INTO players (id, user_id, name, joker_lock, joker_2x, joker_letter, created_at) "
                           "SELECT g, 'bench' || (g - 1), 'Bench' || (g - 1), 3, 3, 3, 0 FROM generate_series(1, " + n + ") g");
        db.postgres->query("INSERT INTO period_best (lang, period, pkey, player_id, score, at_ms) "
                           "SELECT 'en', 3, 0, g, " + n + " - g + 1, g - 1 FROM generate_series(1, " + n + ") g");
        // The first start marked Redis's boards ready while the database was empty.
        (void)db.redis->command({"FLUSHALL"});
        server.start();
        for (int i = 0; i < 600 && db.redis->command({"EXISTS", "qor:boards:ready"}) != "1"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The probe is a player of the authentication service, as on SQLite.
        probe = server.newUserId();
        db.postgres->query("UPDATE players SET user_id = '" + probe + "' WHERE id = " + std::to_string(kProbe + 1));
    }
    testing_backend::Databases db;
    testing_backend::TempDir dir;
    testing_backend::ServerProcess server;
    std::string probe;
};

void BM_TopScoresAtAMillionPlayersOnRedis(benchmark::State& state) {
    static const auto fixture = std::make_unique<MillionOnPostgres>();
    topScoresOfTheProbe(state, fixture->server, fixture->probe);
}
BENCHMARK(BM_TopScoresAtAMillionPlayersOnRedis)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
