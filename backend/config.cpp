/*
 * Builds the server's configuration from three layers: built-in defaults, the JSON settings file,
 * then the command line, each overriding the one before. loadConfig() drives it: it collects the
 * options, applies the file, applies the options over it, reads the Redis password and validates
 * the merged result last, so a limit holds whichever layer a value came from. Problems travel as
 * text, where an empty string means success, and the first one found ends the load.
 */
#include "config.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json.hpp>

#include "platform/json_parse.h"

#ifndef QOR_RESOURCES_DIR
// Used when the build names no folder; being relative, it is resolved against the working
// directory.
#define QOR_RESOURCES_DIR "resources"
#endif

namespace backend {

namespace {

bool loopback(const std::string& address) {
    boost::system::error_code ec;
    const auto a = boost::asio::ip::make_address(address, ec);
    return !ec && a.is_loopback();
}

// The whole text must be the number: "80x" stops at the x and is refused, as are an empty text, a
// leading space or "+", and a value out of T's range. After a false result `out` may already have
// been written, as with the 80 here.
template <typename T>
bool parseNumber(const std::string& text, T& out) {
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// Copies a member when present; a member of the wrong type is an error.
template <typename T>
void take(const nlohmann::json& obj, const char* key, T& field, std::string& error) {
    // Once an error is set, later calls do nothing. That lets applyFile() make a long run of calls
    // without checking each one, and still report the first problem.
    const auto it = obj.find(key);
    if (it == obj.end() || !error.empty()) return;
    try {
        // If the conversion throws, nothing has been assigned and the field keeps its earlier
        // value.
        field = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        error = std::string("setting \"") + key + "\" has the wrong type";
    }
}

// The match is exact and in lower case; for any other text `out` is left alone.
bool parseStorage(const std::string& text, StorageKind& out) {
    if (text == "sqlite") out = StorageKind::Sqlite;
    else if (text == "postgres") out = StorageKind::Postgres;
    else return false;
    return true;
}

// The first line of the file; a password kept apart from the settings.
std::string readSecret(const std::string& path, std::string& error) {
    std::ifstream in(path);
    std::string line;
    // An empty file counts as unreadable too, since it has no line to give.
    if (!in || !std::getline(in, line)) error = "cannot read the password file " + path;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // std::getline has dropped the newline, and the loop above cuts a carriage return and trailing
    // spaces, so a file with Windows line ends gives the same password. A password cannot itself
    // end in a space.
    return line;
}

// Overwrites only the members the file names, so `c` must already hold the defaults. Unknown names
// are ignored. After an error `c` may be partly filled, and loadConfig() then drops it.
std::string applyFile(const std::string& path, Config& c) {
    std::ifstream in(path);
    if (!in) return "cannot read settings file " + path;
    std::stringstream text;
    text << in.rdbuf();
    const engine::JsonParse parsed = engine::parseJson(text.str(), engine::JsonShape::Object);
    if (!parsed) return "settings file " + path + " is unusable: " + parsed.problem;
    const nlohmann::json& root = parsed.value;
    std::string error;
    // The passphrase sits at the top level of the file, while the other settings read here are
    // inside "server".
    take(root, "requestPassphrase", c.passphrase, error);
    const auto s = root.find("server");
    if (s != root.end() && s->is_object()) {
        take(*s, "bindAddress", c.bindAddress, error);
        take(*s, "port", c.port, error);
        // The kind is read as text first because take() cannot check the permitted names. An empty
        // text means the member was absent, or empty, and the default stays.
        std::string storage;
        take(*s, "storage", storage, error);
        if (error.empty() && !storage.empty() && !parseStorage(storage, c.storage)) {
            error = "setting \"storage\" is \"sqlite\" or \"postgres\"";
        }
        take(*s, "database", c.database, error);
        take(*s, "webDir", c.webDir, error);
        take(*s, "postgres", c.postgres, error);
        take(*s, "postgresConnections", c.postgresConnections, error);
        take(*s, "postgresWriters", c.postgresWriters, error);
        take(*s, "redis", c.redis, error);
        take(*s, "redisPasswordFile", c.redisPasswordFile, error);
        take(*s, "scheduleEpoch", c.scheduleEpoch, error);
        take(*s, "clockRate", c.clockRate, error);
        take(*s, "testClockStartMs", c.testClockStartMs, error);
        take(*s, "minBuildVersion", c.minBuildVersion, error);
        take(*s, "dailyGift", c.dailyGift, error);
        take(*s, "videoPackReward", c.videoPackReward, error);
        take(*s, "videoPacksPerDay", c.videoPacksPerDay, error);
        take(*s, "referralReward", c.referralReward, error);
        take(*s, "rankingCap", c.rankingCap, error);
        take(*s, "leaderboardLength", c.leaderboardLength, error);
        take(*s, "maintenance", c.maintenance, error);
        take(*s, "errorMessageEP26", c.errorMessageEP26, error);
        take(*s, "errorMessageEP27", c.errorMessageEP27, error);
        // One text for every language, or an object of texts by language code.
        if (const auto it = s->find("shareMessage"); it != s->end() && error.empty()) {
            // The loop runs over the languages already in the defaults, so a code in the file that
            // is not among them has no effect. A plain string is given to every language;
            // {"en":"Hi"} changes only "en".
            for (auto& [code, text] : c.shareMessages) {
                const auto given = it->is_object() ? it->find(code) : it;
                // A language the object leaves out keeps its default text instead of raising an
                // error.
                if (it->is_object() && given == it->end()) continue;
                if (given->is_string()) text = given->get<std::string>();
                else error = "setting \"shareMessage\" has the wrong type";
            }
        }
        take(*s, "finishEarlySeconds", c.finishEarlySeconds, error);
        take(*s, "finishWindowSeconds", c.finishWindowSeconds, error);
        take(*s, "onlineWindowSeconds", c.onlineWindowSeconds, error);
        take(*s, "threads", c.threads, error);
        take(*s, "maxConnections", c.maxConnections, error);
        take(*s, "maxConnectionsPerAddress", c.maxConnectionsPerAddress, error);
        take(*s, "keepAliveSeconds", c.keepAliveSeconds, error);
        take(*s, "metricsPort", c.metricsPort, error);
        take(*s, "trustedProxies", c.trustedProxies, error);
        take(*s, "wordLogDays", c.wordLogDays, error);
        take(*s, "wordLists", c.wordListsDir, error);
        take(*s, "onlineMaxPlayers", c.onlineMaxPlayers, error);
        // This section and the ones below are optional: when one is absent or not an object, its
        // defaults stay.
        const auto j = s->find("startingJokers");
        if (j != s->end() && j->is_object()) {
            take(*j, "jokerLock", c.startingJokers.jokerLock, error);
            take(*j, "joker2x", c.startingJokers.joker2x, error);
            take(*j, "jokerLetter", c.startingJokers.jokerLetter, error);
        }
        const auto l = s->find("links");
        if (l != s->end() && l->is_object()) {
            take(*l, "deepLinkPrefixes", c.links.deepLinkPrefixes, error);
            take(*l, "referralDailyLimit", c.links.referralDailyLimit, error);
            take(*l, "referralWindowSeconds", c.links.referralWindowSeconds, error);
            take(*l, "referralMinRankedGames", c.links.referralMinRankedGames, error);
            take(*l, "referralsPerAddressPerDay", c.links.referralsPerAddressPerDay, error);
            take(*l, "storeAddresses", c.links.storeAddresses, error);
            take(*l, "imageAddresses", c.links.imageAddresses, error);
            take(*l, "shortLinksPerHour", c.links.shortLinksPerHour, error);
        }
        const auto a = s->find("auth");
        if (a != s->end() && a->is_object()) {
            // A member added to auth::Settings can be set from the file only once it has a line
            // here; its limits belong in auth::validate().
            auth::Settings& t = c.auth;
            take(*a, "keyFile", t.keyFile, error);
            take(*a, "idTokenSeconds", t.idTokenSeconds, error);
            take(*a, "signInFailureLimit", t.signInFailureLimit, error);
            take(*a, "signInFailureWindowSeconds", t.signInFailureWindowSeconds, error);
            take(*a, "signInBlockSeconds", t.signInBlockSeconds, error);
            take(*a, "signInAddressFailureLimit", t.signInAddressFailureLimit, error);
            take(*a, "signInAddressWindowSeconds", t.signInAddressWindowSeconds, error);
            take(*a, "signUpLimit", t.signUpLimit, error);
            take(*a, "signUpWindowSeconds", t.signUpWindowSeconds, error);
            take(*a, "resetMailAddressLimit", t.resetMailAddressLimit, error);
            take(*a, "resetMailEmailLimit", t.resetMailEmailLimit, error);
            take(*a, "resetMailWindowSeconds", t.resetMailWindowSeconds, error);
            take(*a, "refreshTokenIdleSeconds", t.refreshTokenIdleSeconds, error);
            take(*a, "resetCodeSeconds", t.resetCodeSeconds, error);
            take(*a, "outbox", t.outbox, error);
            take(*a, "mailFrom", t.mailFrom, error);
            take(*a, "publicAddress", t.publicAddress, error);
            take(*a, "developmentProvider", t.developmentProvider, error);
            take(*a, "providerTokenSeconds", t.providerTokenSeconds, error);
            take(*a, "passwordHashOps", t.passwordHashOps, error);
            take(*a, "passwordHashMemoryKiB", t.passwordHashMemoryKiB, error);
        }
        const auto v = s->find("ads");
        if (v != s->end() && v->is_object()) {
            take(*v, "keyFile", c.ads.keyFile, error);
            take(*v, "videoSeconds", c.ads.videoSeconds, error);
            take(*v, "ticketSeconds", c.ads.ticketSeconds, error);
            take(*v, "receiptSeconds", c.ads.receiptSeconds, error);
        }
    }
    return error;
}

// Returns the first problem found, or an empty text. It expects the file and the options to be
// merged already, because some checks compare settings that can come from either.
std::string validate(const Config& c) {
    if (c.passphrase.empty()) return "the request passphrase is not set";
    if (c.rankingCap < 1 || c.leaderboardLength < 1) return "rankingCap and leaderboardLength must be positive";
    if (c.finishEarlySeconds < 0 || c.finishWindowSeconds < 1 || c.finishWindowSeconds > 29) {
        return "finishWindowSeconds must lie in 1..29 (inside the pause) and finishEarlySeconds be >= 0";
    }
    if (c.threads < 0 || c.threads > 256) return "threads must lie in 0..256";
    // These settings matter only for PostgreSQL, so with SQLite they may stay empty or out of
    // range.
    if (c.storage == StorageKind::Postgres) {
        if (c.postgres.empty()) return "storage \"postgres\" needs the connection string \"postgres\"";
        if (c.redis.empty()) return "storage \"postgres\" needs the Redis address \"redis\" (host:port or unix:path)";
        if (c.postgresConnections < 1 || c.postgresConnections > 256) return "postgresConnections must lie in 1..256";
        // The upper bound is the connection count, which was checked just above: with 8
        // connections, 1 to 8 writers are accepted.
        if (c.postgresWriters < 1 || c.postgresWriters > c.postgresConnections) {
            return "postgresWriters must lie in 1..postgresConnections";
        }
    }
    // Written as a negated range so that NaN is refused: it fails both comparisons, whereas a test
    // for "below 0.01 or above 1000" would let it through.
    if (!(c.clockRate >= 0.01 && c.clockRate <= 1000)) return "the clock rate must lie in 0.01..1000";
    if (c.testClockStartMs < 0) return "testClockStartMs must not be negative (0: the test clock is off)";
    // loopback() takes literal addresses only, so with the test clock on, a bind address of
    // "localhost" is refused as well.
    if (c.testClockStartMs > 0 && !loopback(c.bindAddress)) {
        return "the test clock (testClockStartMs) listens only on a loopback address";
    }
    if (c.links.referralDailyLimit < 0 || c.links.referralWindowSeconds < 60) {
        return "links: referralDailyLimit must be >= 0 and referralWindowSeconds at least 60";
    }
    if (c.links.referralMinRankedGames < 0 || c.links.referralsPerAddressPerDay < 0 || c.links.shortLinksPerHour < 1) {
        return "links: referralMinRankedGames and referralsPerAddressPerDay must be >= 0 and shortLinksPerHour >= 1";
    }
    for (const auto* list : {&c.links.storeAddresses, &c.links.imageAddresses}) {
        for (const std::string& a : *list) {
            if (!a.starts_with("https://") && !a.starts_with("http://")) {
                return "links: storeAddresses and imageAddresses hold http(s) addresses";
            }
        }
    }
    if (c.videoPacksPerDay < 0) return "videoPacksPerDay must not be negative";
    // The ads and auth settings have their own checks, whose messages are passed on unchanged.
    if (std::string error = ads::validate(c.ads); !error.empty()) return error;
    if (c.maxConnections < 0 || c.maxConnectionsPerAddress < 1) {
        return "maxConnections must be >= 0 (0: what the file limit allows) and maxConnectionsPerAddress >= 1";
    }
    if (c.keepAliveSeconds < 1 || c.keepAliveSeconds > 300) return "keepAliveSeconds must lie in 1..300";
    if (c.metricsPort < 0 || c.metricsPort > 65535) return "metricsPort must lie in 0..65535 (0: no metrics)";
    if (c.wordLogDays < 1) return "wordLogDays must be at least 1";
    if (c.onlineMaxPlayers < 1) return "onlineMaxPlayers must be at least 1";
    return auth::validate(c.auth);
}

}  // namespace

// Paths fixed at build time. loadConfig() starts from these values, and looks for the default
// settings file in this resourcesDir.
Config defaultConfig() {
    Config c;
    c.resourcesDir = QOR_RESOURCES_DIR;
#ifdef QOR_WORDLISTS_DIR
    c.wordListsDir = QOR_WORDLISTS_DIR;
#endif
    c.webDir = QOR_WEB_DIR;
    return c;
}

// Also printed after an unknown option. An option added to loadConfig() needs its entry here by
// hand, as nothing ties the two together.
std::string usage() {
    return "Usage: qor-server [options]\n"
           "The reference game server: one entry /<lang>/index.php?r=<route> per language\n"
           "(tr, en), the word log at /log/words, the authentication service at /auth/v1/ and\n"
           "the dynamic-link service at /links/v1/, with the short links' pages at /l/, and the\n"
           "advertising network at /ads/v1/.\n\n"
           "Options:\n"
           "  --config FILE     deployment settings file (default: the shipped deployment.json)\n"
           "  --port P          TCP port; 0 picks a free one (printed at start)\n"
           "  --bind ADDR       address to listen on (default 127.0.0.1)\n"
           "  --storage KIND    sqlite (one process, the default) or postgres (many instances\n"
           "                    sharing PostgreSQL, with the leaderboards in Redis)\n"
           "  --db FILE         SQLite database file, created if missing\n"
           "  --postgres CONN   PostgreSQL connection string (libpq; password in PGPASSFILE)\n"
           "  --redis ADDR      Redis address, host:port or unix:/path\n"
           "  --redis-password-file FILE  Redis's password, the file's first line\n"
           "  --public-address URL  the address players reach the server at (behind a proxy),\n"
           "                    for the links it makes\n"
           "  --epoch SECONDS   Unix time at which game 0 starts (the schedule's epoch)\n"
           "  --clock-rate R    run the server's clock R times faster than the wall clock,\n"
           "                    from the wall clock's time at start (tests and demos; default 1)\n"
           "  --resources DIR   folder of the word info files\n"
           "  --web-dir DIR     the browser build served under /play/ (default: build-web/play)\n"
           "  --threads N       network threads (0: one per core, at most 8)\n"
           "  --max-connections-per-address N  connections one address may hold (behind a\n"
           "                    proxy all come from the proxy's)\n"
           "  --trusted-proxy ADDR  a reverse proxy whose X-Forwarded-For names the client\n"
           "                    (may be given more than once)\n"
           "  --metrics-port P  serve the metrics (Prometheus text format) at\n"
           "                    http://127.0.0.1:P/metrics\n"
           "  --help            show this text\n";
}

// The number in the result is 0 for success and for --help, and 2 for a usage or settings error. A
// config is present only on success, and the text is then empty.
ConfigResult loadConfig(const std::vector<std::string>& args) {
    Config c = defaultConfig();
    // Settled before the options are read, so --resources moves the word info files but not the
    // settings file; --config does that.
    std::string configPath = c.resourcesDir + "/deployment.json";
    // Options are held back as text until the file has been applied, so they win over it wherever
    // --config stands on the command line.
    std::vector<std::pair<std::string, std::string>> overrides;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns before any file is read, so help works even with a broken settings file.
        // Directly after an option that takes a value, "--help" is consumed as that value.
        if (a == "--help" || a == "-h") return {std::nullopt, 0, usage()};
        // Each option except --config needs a branch in the chain below as well; a name listed
        // only here would be accepted and then ignored.
        static const char* const kValued[] = {"--config", "--port",       "--bind",      "--db",
                                              "--epoch",  "--clock-rate", "--resources", "--threads",
                                              "--storage", "--postgres",  "--redis",
                                              "--redis-password-file", "--public-address",
                                              "--max-connections-per-address", "--trusted-proxy", "--metrics-port",
                                              "--web-dir"};
        bool known = false;
        for (const char* k : kValued) known = known || a == k;
        if (!known) return {std::nullopt, 2, "unknown option " + a + "\n\n" + usage()};
        // Guards the args[++i] below, which also steps over the value so that the loop does not
        // read it as an option.
        if (i + 1 >= args.size()) return {std::nullopt, 2, "option " + a + " needs a value"};
        if (a == "--config") {
            configPath = args[++i];
        } else {
            overrides.emplace_back(a, args[++i]);
        }
    }
    if (std::string error = applyFile(configPath, c); !error.empty()) return {std::nullopt, 2, error};
    for (const auto& [key, value] : overrides) {
        bool ok = true;
        // `ok` stays true for options that take any text. When an option is repeated the last one
        // wins, except --trusted-proxy, which adds to the list that the file may have begun.
        if (key == "--port") ok = parseNumber(value, c.port);
        else if (key == "--bind") c.bindAddress = value;
        else if (key == "--db") c.database = value;
        else if (key == "--epoch") ok = parseNumber(value, c.scheduleEpoch);
        else if (key == "--clock-rate") ok = parseNumber(value, c.clockRate);
        else if (key == "--resources") c.resourcesDir = value;
        else if (key == "--web-dir") c.webDir = value;
        else if (key == "--threads") ok = parseNumber(value, c.threads);
        else if (key == "--storage") ok = parseStorage(value, c.storage);
        else if (key == "--postgres") c.postgres = value;
        else if (key == "--redis") c.redis = value;
        else if (key == "--redis-password-file") c.redisPasswordFile = value;
        else if (key == "--public-address") c.auth.publicAddress = value;
        else if (key == "--max-connections-per-address") ok = parseNumber(value, c.maxConnectionsPerAddress);
        else if (key == "--metrics-port") ok = parseNumber(value, c.metricsPort);
        else if (key == "--trusted-proxy") c.trustedProxies.push_back(value);
        if (!ok) return {std::nullopt, 2, "bad value for " + key + ": " + value};
    }
    // Has to follow the loop above, since either the file or an option can name the password file.
    if (!c.redisPasswordFile.empty()) {
        std::string error;
        c.redisPassword = readSecret(c.redisPasswordFile, error);
        if (!error.empty()) return {std::nullopt, 2, error};
    }
    if (std::string error = validate(c); !error.empty()) return {std::nullopt, 2, error};
    return {std::move(c), 0, {}};
}

}  // namespace backend
