// The server's pieces that need no process: schedule, periods, rank index, settings.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <stdexcept>

#include <sys/resource.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "config.h"
#include "ranking.h"
#include "round_review.h"
#include "change_reply.h"
#include "schedule.h"
#include "local_databases.h"
#include "postgres_storage.h"
#include "sqlite_storage.h"
#include "temp_dir.h"
#include "test_server.h"

namespace {

using namespace backend;

// The cases fix a cycle of 180 s: 150 s of play and a pause of 30 s. Game n starts at 1000 + 180n
// seconds, and timeLeft counts to the end of the game shown, rounded up to whole seconds. So
// 1'149'500 ms, half a second before the end, gives 1, and 900'000 ms gives 1150 - 900 = 250.
TEST(Schedule, GamesFollowEachOtherEvery180Seconds) {
    const Schedule s(1000);  // Game 0 plays from 1000 s to 1150 s
    const struct {
        const char* name;
        std::int64_t nowMs;
        std::int64_t gameId, timeLeft;
    } cases[] = {
        {"before the epoch", 900'000, 0, 250},
        {"at the start", 1'000'000, 0, 150},
        {"half a second in", 1'000'500, 0, 150},
        {"last half second", 1'149'500, 0, 1},
        {"at the end the next game is shown", 1'150'000, 1, 180},
        {"in the pause", 1'170'000, 1, 160},
        {"next game started", 1'180'000, 1, 150},
        {"much later", 1'000'000 + 180'000 * 1000 + 10'000, 1000, 140},
    };
    // A game stops being the active one when its play ends, not when its pause does. At 1'150'000
    // ms game 1 is shown, which ends at 1330 s, hence 180 left, more than the 150 s a game lasts.
    for (const auto& c : cases) {
        const ActiveGame g = s.active(c.nowMs);
        EXPECT_EQ(g.gameId, c.gameId) << c.name;
        EXPECT_EQ(g.timeLeft, c.timeLeft) << c.name;
    }
    // Game n has ended from 1'150'000 + 180'000n ms on, that moment included; -1 means that none
    // has ended yet.
    EXPECT_EQ(s.lastEnded(1'149'999), -1);
    EXPECT_EQ(s.lastEnded(1'150'000), 0);
    EXPECT_EQ(s.lastEnded(1'329'999), 0);
    EXPECT_EQ(s.lastEnded(1'330'000), 1);
}

// Server time is the anchor plus the wall time since it, multiplied by the rate: 15'000 ms at rate
// 10 become 150'000. wallSpanMs goes the other way and divides, so 180'000 server milliseconds
// take 18'000 of wall time.
TEST(ServerClockTest, RunsRTimesFasterFromItsAnchor) {
    const ServerClock tenfold{1'000'000, 10};
    EXPECT_EQ(tenfold.serverMs(1'000'000), 1'000'000) << "both clocks agree at the anchor";
    EXPECT_EQ(tenfold.serverMs(1'015'000), 1'150'000) << "15 s of wall time are a whole game";
    EXPECT_EQ(tenfold.wallSpanMs(180'000), 18'000);
    // 5 / 10 would be 0 in whole milliseconds; a result of 1 keeps a waiting loop from spinning
    // without a pause.
    EXPECT_EQ(tenfold.wallSpanMs(5), 1) << "a wait never shrinks to nothing";
    const ServerClock wall{1'000'000, 1};
    EXPECT_EQ(wall.serverMs(1'234'567), 1'234'567);
    EXPECT_EQ(wall.wallSpanMs(9'000), 9'000);
}

TEST(Periods, DaysWeeksAndMonthsInUtc) {
    // 2024-02-29 12:00 UTC was a Thursday; 2024-03-04 00:00 a Monday.
    const std::int64_t leapDay = 1'709'208'000'000;
    const std::int64_t monday = 1'709'510'400'000;
    // Days are counted from the Unix epoch: 1'709'208'000 s / 86'400 is 19782.5, cut to 19782.
    EXPECT_EQ(periodKey(Period::Day, leapDay), 19782);
    // The month key is year * 12 plus the month counted from 0, so February adds 1 and March 2,
    // and keys keep rising across a year's end.
    EXPECT_EQ(periodKey(Period::Month, leapDay), 2024 * 12 + 1);
    EXPECT_EQ(periodKey(Period::Month, monday), 2024 * 12 + 2);
    // One millisecond before Monday 00:00 UTC still belongs to the week of the Thursday before;
    // the next key begins exactly at midnight.
    EXPECT_EQ(periodKey(Period::Week, monday - 1), periodKey(Period::Week, leapDay)) << "Sunday ends the week";
    EXPECT_EQ(periodKey(Period::Week, monday), periodKey(Period::Week, leapDay) + 1);
    EXPECT_EQ(periodKey(Period::All, leapDay), periodKey(Period::All, 0));
}

// set() takes player, score and time. A higher score ranks first, and an earlier time breaks a
// tie; a player who was never set has no rank.
TEST(RankIndexTest, OrdersByScoreThenTime) {
    RankIndex idx;
    idx.set(1, 300, 10);
    idx.set(2, 500, 20);
    idx.set(3, 500, 15);  // Same score, earlier: ranked first
    idx.set(4, 100, 5);
    EXPECT_EQ(idx.rank(3), 1);
    EXPECT_EQ(idx.rank(2), 2);
    EXPECT_EQ(idx.rank(1), 3);
    EXPECT_EQ(idx.rank(4), 4);
    EXPECT_FALSE(idx.rank(9));
    idx.set(4, 900, 30);  // A new best moves the player up
    EXPECT_EQ(idx.rank(4), 1);
    EXPECT_EQ(idx.rank(3), 2);
    // The second set() for player 4 replaced the first entry, so there are still four players, and
    // player 3 moved from rank 1 to 2.
    EXPECT_EQ(idx.size(), 4u);
    const auto top = idx.top(2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].playerId, 4);
    EXPECT_EQ(top[1].score, 500);
}

// update() takes the period, its key, the player, the score and the time. A board holds one period
// key at a time, here day 10 and then day 11, and keeps each player's best score within it.
TEST(LeaderboardsTest, KeepBestOfTheCurrentPeriod) {
    Leaderboards b;
    b.update(Period::Day, 10, 1, 300, 1);
    b.update(Period::Day, 10, 1, 200, 2);  // Not better: kept at 300
    b.update(Period::Day, 10, 2, 250, 3);
    auto v = b.view(Period::Day, 10, 1, 10);
    EXPECT_EQ(v.rank, 1);
    EXPECT_EQ(v.rankScore, 300);
    EXPECT_EQ(v.top.size(), 2u);
    b.update(Period::Day, 9, 3, 999, 4);  // A late score of yesterday changes nothing
    EXPECT_EQ(b.view(Period::Day, 10, 3, 10).rank, -1);
    // Asking for day 11 while the board still holds day 10 must not show the old scores, even
    // before any update for day 11 arrives.
    EXPECT_TRUE(b.view(Period::Day, 11, 1, 10).top.empty()) << "a new day starts empty";
    // The first score of a newer day starts the board afresh: player 1's 300 is gone, which the
    // view reports as -1 for both rank and score.
    b.update(Period::Day, 11, 2, 50, 5);
    v = b.view(Period::Day, 11, 1, 10);
    EXPECT_EQ(v.rank, -1);
    EXPECT_EQ(v.rankScore, -1);
    EXPECT_EQ(v.top.size(), 1u);
}

TEST(ConfigTest, CommandLineOverridesTheFile) {
    testing_backend::TempDir dir;
    const auto file = dir.path() / "deployment.json";
    std::ofstream(file) << R"({"requestPassphrase":"pp","client":{},"server":{"port":1234,"database":"a.db",
        "scheduleEpoch":5,"rankingCap":7,"startingJokers":{"joker2x":9}}})";
    const std::string f = file.string();
    ConfigResult r = loadConfig({"--config", f});
    ASSERT_TRUE(r.config) << r.message;
    EXPECT_EQ(r.config->passphrase, "pp");
    EXPECT_EQ(r.config->port, 1234);
    EXPECT_EQ(r.config->rankingCap, 7);
    EXPECT_EQ(r.config->startingJokers.joker2x, 9);
    EXPECT_EQ(r.config->startingJokers.jokerLock, 3) << "defaults fill what the file leaves out";
    EXPECT_EQ(r.config->clockRate, 1);
    r = loadConfig({"--config", f, "--port", "99", "--db", "b.db", "--epoch", "77", "--clock-rate", "12.5",
                    "--max-connections-per-address", "5000"});
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->maxConnectionsPerAddress, 5000);
    EXPECT_EQ(r.config->clockRate, 12.5);
    EXPECT_EQ(r.config->port, 99);
    EXPECT_EQ(r.config->database, "b.db");
    EXPECT_EQ(r.config->scheduleEpoch, 77);

    // The clock a test moves is never served beyond this machine.
    const std::string testClock = (dir.path() / "test-clock.json").string();
    std::ofstream(testClock) << R"({"requestPassphrase":"pp","server":{"testClockStartMs":1000}})";
    r = loadConfig({"--config", testClock});
    ASSERT_TRUE(r.config) << r.message;
    EXPECT_EQ(r.config->testClockStartMs, 1000);

    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } errors[] = {
        {"help", {"--help"}, 0},
        {"unknown option", {"--config", f, "--colour"}, 2},
        {"missing value", {"--config", f, "--port"}, 2},
        {"bad port", {"--config", f, "--port", "70000"}, 2},
        {"clock rate of zero", {"--config", f, "--clock-rate", "0"}, 2},
        {"clock rate not a number", {"--config", f, "--clock-rate", "fast"}, 2},
        {"no connection per address", {"--config", f, "--max-connections-per-address", "0"}, 2},
        {"missing file", {"--config", (dir.path() / "none.json").string()}, 2},
        {"test clock beyond loopback", {"--config", testClock, "--bind", "0.0.0.0"}, 2},
    };
    for (const auto& e : errors) {
        const ConfigResult bad = loadConfig(e.args);
        EXPECT_FALSE(bad.config) << e.name;
        EXPECT_EQ(bad.exitCode, e.exitCode) << e.name;
        EXPECT_FALSE(bad.message.empty()) << e.name;
    }
    EXPECT_NE(loadConfig({"--help"}).message.find("--epoch"), std::string::npos);
}

enum class StoreKind { Sqlite, Postgres };

class GroupCommits : public testing::TestWithParam<StoreKind> {};

// Jobs committed together: one that throws after writing, or whose statement sent ahead
// is refused only at the commit, takes back only its own rows, and every job hears its
// own outcome, after the work that follows its commit.
TEST_P(GroupCommits, AFailedJobOfABatchUndoesOnlyItself) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = (dir.path() / "qor.sqlite").string();
    std::unique_ptr<test_support::LocalPostgres> pg;
    if (GetParam() == StoreKind::Postgres) pg = std::make_unique<test_support::LocalPostgres>();
    boost::asio::io_context io;
    auto guard = boost::asio::make_work_guard(io);
    std::thread net([&io] { io.run(); });
    std::vector<std::pair<std::string, int>> heard;  // Touched on the io thread only
    std::vector<std::string> followed;               // Touched after each commit
    {
        // PostgreSQL with one writer: the jobs queued behind the first share a commit.
        std::unique_ptr<Storage> storage;
        if (pg) storage = std::make_unique<PgStorage>(pg->conninfo(), 2, 1);
        else storage = std::make_unique<SqliteStorage>(path);
        std::promise<void> release, holding;
        std::shared_future<void> released = release.get_future().share();
        auto submit = [&](std::string name, Storage::Work work) {
            storage->submit(std::move(work), boost::asio::bind_executor(io, [&heard, name](Ending e) {
                heard.emplace_back(name, static_cast<int>(replyOf(std::move(e)).status));
            }));
        };
        // Holds the writer so that the next jobs queue up and share one commit.
        submit("hold", [released, &holding](Db&) -> Outcome {
            holding.set_value();
            released.wait();
            return {jsonReply(boost::beast::http::status::ok, "{}"), {}};
        });
        enum class Fails { No, Throws, AtTheCommit };
        auto insert = [&followed](std::string lang, Fails fails) -> Storage::Work {
            return [&followed, lang, fails](Db& db) -> Outcome {
                db.exec("INSERT INTO period_folds (lang, game_id) VALUES (?, 1) "
                        "ON CONFLICT (lang) DO UPDATE SET game_id = period_folds.game_id + 1",
                        lang);
                if (fails == Fails::Throws) throw std::runtime_error("a job failed part-way");
                // Refused by the column's NOT NULL; PostgreSQL hears of it with what follows.
                if (fails == Fails::AtTheCommit) db.send("UPDATE period_folds SET game_id = NULL WHERE lang = ?", lang);
                return {jsonReply(boost::beast::http::status::ok, "{}"), [&followed, lang] { followed.push_back(lang); }};
            };
        };
        holding.get_future().wait();
        submit("a", insert("a", Fails::No));
        submit("b", insert("b", Fails::Throws));
        submit("c", insert("c", Fails::No));
        submit("d", insert("d", Fails::AtTheCommit));
        submit("e", insert("e", Fails::No));
        release.set_value();
        storage->stop();
    }
    guard.reset();
    net.join();

    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{
                         {"hold", 200}, {"a", 200}, {"b", 500}, {"c", 200}, {"d", 500}, {"e", 200}}));
    EXPECT_EQ(followed, (std::vector<std::string>{"a", "c", "e"}));
    std::unique_ptr<Db> db;
    if (pg) db = std::make_unique<PgDb>(pg->conninfo());
    else db = std::make_unique<SqliteDb>(path, false);
    Query q = db->query("SELECT lang, game_id FROM period_folds ORDER BY lang");
    std::vector<std::pair<std::string, std::int64_t>> rows;
    while (q.next()) rows.emplace_back(q.text(0), q.integer(1));
    // Run again after the failure, each of the others still counts once.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::int64_t>>{{"a", 1}, {"c", 1}, {"e", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Storage, GroupCommits, testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const testing::TestParamInfo<StoreKind>& i) {
                             return i.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
                         });

// Two instances' groups of changes, each holding a lock that the other's next change
// waits for: both end (the groups are undone and their changes run one by one), every
// change is done once and each hears its success.
TEST(PgStorageTest, GroupsThatWaitForEachOthersLocksBothEndWithEveryChangeOnce) {
    test_support::LocalPostgres pg;
    boost::asio::io_context io;
    auto guard = boost::asio::make_work_guard(io);
    std::thread net([&io] { io.run(); });
    std::vector<std::pair<std::string, int>> heard;  // Touched on the io thread only
    {
        PgStorage one(pg.conninfo(), 2, 1), two(pg.conninfo(), 2, 1);
        std::promise<void> release, holdingOne, holdingTwo, oneHasFirst, twoHasFirst;
        std::shared_future<void> released = release.get_future().share();
        std::shared_future<void> oneLocked = oneHasFirst.get_future().share();
        std::shared_future<void> twoLocked = twoHasFirst.get_future().share();
        auto submit = [&](PgStorage& s, std::string name, Storage::Work work) {
            s.submit(std::move(work), boost::asio::bind_executor(io, [&heard, name](Ending e) {
                heard.emplace_back(name, static_cast<int>(replyOf(std::move(e)).status));
            }));
        };
        auto hold = [released](std::promise<void>& holding) -> Storage::Work {
            return [released, &holding](Db&) -> Outcome {
                holding.set_value();
                released.wait();
                return {jsonReply(boost::beast::http::status::ok, "{}"), {}};
            };
        };
        // Takes the key's lock and counts the change; the first time, it tells that it holds
        // it, or waits until the other instance holds its own (a bound only a fault reaches).
        auto change = [](std::string name, std::int64_t key, std::promise<void>* tell,
                         std::shared_future<void> waitFor) -> Storage::Work {
            auto first = std::make_shared<bool>(true);
            return [name, key, tell, waitFor, first](Db& db) -> Outcome {
                const bool firstTime = *first;
                *first = false;
                if (firstTime && waitFor.valid()) waitFor.wait_for(std::chrono::seconds(20));
                db.lock(key, true);
                db.exec("INSERT INTO period_folds (lang, game_id) VALUES (?, 1) "
                        "ON CONFLICT (lang) DO UPDATE SET game_id = period_folds.game_id + 1",
                        name);
                if (firstTime && tell) tell->set_value();
                return {jsonReply(boost::beast::http::status::ok, "{}"), {}};
            };
        };
        submit(one, "hold one", hold(holdingOne));
        submit(two, "hold two", hold(holdingTwo));
        holdingOne.get_future().wait();
        holdingTwo.get_future().wait();
        submit(one, "a", change("a", 1, &oneHasFirst, {}));
        submit(one, "b", change("b", 2, nullptr, twoLocked));
        submit(two, "c", change("c", 2, &twoHasFirst, {}));
        submit(two, "d", change("d", 1, nullptr, oneLocked));
        release.set_value();
        one.stop();
        two.stop();
    }
    guard.reset();
    net.join();

    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{
                         {"a", 200}, {"b", 200}, {"c", 200}, {"d", 200}, {"hold one", 200}, {"hold two", 200}}));
    EXPECT_EQ(pg.query("SELECT string_agg(lang || game_id, ',' ORDER BY lang) FROM period_folds"), "a1,b1,c1,d1");
}

// The review's players' words read in passes come out as one read of every log would,
// and a log whose lower id commits after a pass (PostgreSQL's ids may) is not lost: the
// next pass reads them all again.
TEST(RoundReviewTest, PassesReadEveryReplayedLogOnce) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.ok());
    SqliteDb db((dir.path() / "qor.sqlite").string(), true);
    const std::vector<std::string> words = test_support::wordsOfGame("en", 0, 4);
    ASSERT_EQ(words.size(), 4u);
    auto addLog = [&db](std::int64_t id, const std::string& user, const std::string& word, bool replayed) {
        db.exec("INSERT INTO players (user_id, name, joker_lock, joker_2x, joker_letter, last_gift_day, created_at) "
                "VALUES (?, ?, 0, 0, 0, 0, 0)",
                user, "name-" + user);
        const nlohmann::json log = test_support::playedLog(user, "en", 0, {word});
        if (replayed) {
            db.exec("INSERT INTO word_logs (id, at, user_id, game_id, lang, body, replay_score) VALUES (?, 0, ?, '0', 'en', ?, ?)",
                    id, user, log.dump(), std::int64_t{test_support::logScore(log)});
        } else {
            db.exec("INSERT INTO word_logs (id, at, user_id, game_id, lang, body) VALUES (?, 0, ?, '0', 'en', ?)", id, user,
                    log.dump());
        }
    };
    auto whole = [&db] {
        PlayersWords all;
        all.read(db, "en", 0);
        nlohmann::json j = nlohmann::json::object();
        all.addTo(j);
        return j;
    };
    auto of = [](const PlayersWords& p) {
        nlohmann::json j = nlohmann::json::object();
        p.addTo(j);
        return j;
    };

    PlayersWords passes;
    passes.read(db, "en", 0);
    EXPECT_EQ(of(passes), (nlohmann::json{{"players", "0"}}));
    addLog(10, "a", words[3], true);
    addLog(20, "b", words[2], true);
    addLog(25, "x", words[0], false);  // Did not replay: not the review's
    passes.read(db, "en", 0);
    addLog(30, "c", words[0], true);
    passes.read(db, "en", 0);
    EXPECT_EQ(of(passes), whole());
    EXPECT_EQ(of(passes)["players"], "3");
    EXPECT_EQ(of(passes)["top"]["userName"], "name-c");

    addLog(5, "d", words[1], true);
    passes.read(db, "en", 0);
    EXPECT_EQ(of(passes), whole());
    EXPECT_EQ(of(passes)["players"], "4");
}

// The writer's log frames are gathered and written at each commit's end: what a commit
// wrote is there for another connection the moment it returns, also when a large
// transaction spills pages into the log and rewrites them in place.
TEST(SqliteWalTest, ACommitIsWholeForOtherConnectionsAtOnce) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = (dir.path() / "qor.sqlite").string();
    SqliteDb writer(path, true);
    SqliteDb reader(path, false);
    const auto count = [&] {
        Query q = reader.query("SELECT count(*), coalesce(sum(length(body)), 0) FROM t");
        EXPECT_TRUE(q.next());
        return std::pair{q.integer(0), q.integer(1)};
    };
    writer.execScript("CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB)");
    writer.execScript(
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO t (body) SELECT randomblob(1000) FROM n; COMMIT");
    EXPECT_EQ(count(), (std::pair<std::int64_t, std::int64_t>{500, 500'000}));
    // A cache of a few pages: the transaction's pages go to the log before its end and
    // are written there again as it changes them.
    writer.execScript("PRAGMA cache_size=5");
    writer.execScript(
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO t (body) SELECT randomblob(3000) FROM n;"
        "UPDATE t SET body = randomblob(200) WHERE id % 3 = 0; COMMIT");
    const std::int64_t rows = 2500, thirds = rows / 3;
    EXPECT_EQ(count().first, rows);
    Query sums = reader.query("SELECT sum(length(body)) FROM t WHERE id % 3 = 0");
    ASSERT_TRUE(sums.next());
    EXPECT_EQ(sums.integer(0), thirds * 200);
    Query check = reader.query("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), "ok");
}

// A log write that fails (the disk full, here the file size limit) fails its commit, and
// the database keeps what was committed before it.
TEST(SqliteWalTest, AFailedLogWriteFailsTheCommit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        test_support::TempDir dir;
        if (!dir.ok()) return 2;
        const std::string path = (dir.path() / "qor.sqlite").string();
        {
            SqliteDb writer(path, true);
            writer.execScript("CREATE TABLE t (body BLOB); INSERT INTO t VALUES (randomblob(1000))");
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small{4u << 20, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 3;
            try {
                writer.execScript(
                    "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                    "INSERT INTO t SELECT randomblob(100000) FROM n; COMMIT");
                return 4;  // Reported as committed
            } catch (const StorageError& e) {
                if (std::string(e.what()).find("disk") == std::string::npos) return 7;
            }
            try {
                writer.execScript("ROLLBACK");
            } catch (const StorageError&) {
            }
            rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
            writer.execScript("INSERT INTO t VALUES (randomblob(10))");
        }
        SqliteDb reader(path, false);
        Query q = reader.query("SELECT count(*) FROM t");
        if (!q.next() || q.integer(0) != 2) return 5;
        Query check = reader.query("PRAGMA integrity_check");
        return check.next() && check.text(0) == "ok" ? 0 : 6;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
