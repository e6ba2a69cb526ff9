// The rank of a player in the middle of a million: from the rank index alone, and as
// a whole "game/topScores" request (decrypting the form, the lookup, the first 100
// names and the reply) against a real qor-server holding a million players.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "ranking.h"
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
    MillionServer() : server(dir.path(), nlohmann::json::object(), 0) {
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

void BM_TopScoresAtAMillionPlayers(benchmark::State& state) {
    static const auto fixture = std::make_unique<MillionServer>();
    const FormFields form = {{"userId", fixture->probe}, {"scoreType", "4"}};
    for (auto _ : state) {
        const auto r = fixture->server.post("en", "game/topScores", form);
        if (r.status != 200 || r.json.value("rank", "") != "500000") {
            state.SkipWithError(("unexpected reply: " + r.body.substr(0, 200)).c_str());
            break;
        }
    }
}
BENCHMARK(BM_TopScoresAtAMillionPlayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
