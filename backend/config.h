// Settings of the game server: the "server" object of the deployment settings file
// (with the shared request passphrase at its top level) and the command line over it.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "ads/settings.h"
#include "auth/settings.h"
#include "links/settings.h"

namespace backend {

struct JokerCounts {
    int jokerLock = 0;
    int joker2x = 0;
    int jokerLetter = 0;
};

// SQLite: one process with its file. PostgreSQL: any number of instances sharing the
// database, with the leaderboards and the online count in Redis.
enum class StorageKind { Sqlite, Postgres };

struct Config {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 8470;
    StorageKind storage = StorageKind::Sqlite;
    std::string database = "qor-server.sqlite";
    // A libpq connection string; its password belongs in a password file (PGPASSFILE).
    std::string postgres;
    int postgresConnections = 8;
    // Of those, the most that write at once: changes queued meanwhile share the next
    // commit, and fewer, larger commits cost the database less.
    int postgresWriters = 4;
    std::string redis;          // "host:port" or "unix:/path"
    std::string redisPassword;  // Read from the file the settings name, never from the settings
    std::string redisPasswordFile;
    std::string passphrase;
    std::int64_t scheduleEpoch = 1767225600;  // Unix seconds at which game 0 starts
    double clockRate = 1;  // The server's clock runs this many times faster than the wall clock
    // Unix ms at which the test clock stands at start (0: off). Tests move it through
    // /test/clock; only on a loopback address.
    std::int64_t testClockStartMs = 0;
    int minBuildVersion = 1;
    JokerCounts startingJokers{3, 3, 3};
    int dailyGift = 1;        // Jokers of each kind, once a day at registration
    int videoPackReward = 1;  // Jokers of each kind per watched video
    int videoPacksPerDay = 10;  // Video packs a player can have in a day
    int referralReward = 2;   // Jokers of each kind per referred friend
    int rankingCap = 1000;    // Entries of a game's ranking
    int leaderboardLength = 100;
    bool maintenance = false;  // Registration answers "EP26" while set
    std::string errorMessageEP26 = "The server is under maintenance.";
    std::string errorMessageEP27 = "This account has been suspended.";
    // The share message of each language's players; a plain string in the settings is
    // every language's.
    std::map<std::string, std::string> shareMessages = {{"tr", "{{score}} puan yaptım! Beni geçebilir misin?"},
                                                        {"en", "I scored {{score}} points! Can you beat me?"}};
    int finishEarlySeconds = 5;   // Clock difference allowed before a game's end
    int finishWindowSeconds = 9;  // Scores are taken until this long after the end
    int onlineWindowSeconds = 300;
    int threads = 0;  // 0: one per core, at most 8
    // Connections: 0 overall is as many as the file limit leaves after the database's
    // reserve; beyond either cap a connection is answered 503.
    int maxConnections = 0;
    int maxConnectionsPerAddress = 512;
    int keepAliveSeconds = 5;  // Idle time of a kept-alive connection between requests
    // Loopback port of the metrics in the Prometheus text format (0: none).
    int metricsPort = 0;
    // Reverse proxies (their addresses) whose X-Forwarded-For names the client: the limits
    // per client address count that one. Empty: every peer is the client.
    std::vector<std::string> trustedProxies;
    int wordLogDays = 30;      // Word logs older than this are deleted
    // Players counted online at most (the count's memory is bounded by it).
    int onlineMaxPlayers = 1'000'000;
    std::string resourcesDir;
    // The plain word lists (words_tr.txt, words_en.txt) the round's review finds the best
    // words in; without them a game's review lists no best words.
    std::string wordListsDir;
    // The browser build's output, served under /play/ (scripts/build-web makes it).
    std::string webDir;
    auth::Settings auth;
    links::Settings links;
    ads::Settings ads;
};

[[nodiscard]] Config defaultConfig();

struct ConfigResult {
    std::optional<Config> config;  // None: exit with `exitCode` after printing `message`
    int exitCode = 0;
    std::string message;
};

// Reads the settings file named by --config (or the shipped one) and applies the
// command-line options over it.
[[nodiscard]] ConfigResult loadConfig(const std::vector<std::string>& args);

[[nodiscard]] std::string usage();

}  // namespace backend
