/*
 * Keeps period leaderboards and an online count in Redis sorted sets. RankCodec packs a score and
 * its tie order into one number, so Redis alone can sort a board; record writes these numbers and
 * view turns them back into scores. When a write fails, record sets missed_, which keepBoards
 * reads together with a ready key in Redis to decide on a rebuild from the database. Boards are
 * written with ZADD GT, so live scores and a rebuild may overlap in either order.
 */
#include "redis_ranking.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace backend {

namespace {

constexpr std::int64_t kExact = std::int64_t{1} << 53;
constexpr std::int64_t kMemberTop = 999'999'999'999;
constexpr const char* kReadyKey = "qor:boards:ready";
constexpr const char* kRebuildKey = "qor:boards:rebuilding";

// Rounds towards minus infinity, where C++ division rounds towards zero: -7 / 2 gives -3 with
// remainder -1, so the result is -4.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t parseInt(std::string_view text) {
    // Redis writes a sorted set's values as doubles ("1.5e+15" for large ones).
    double d = 0;
    const std::string s(text);
    if (std::sscanf(s.c_str(), "%lf", &d) != 1) return 0;
    return static_cast<std::int64_t>(d);
}

const char* periodName(Period p) {
    switch (p) {
        case Period::Day: return "day";
        case Period::Week: return "week";
        case Period::Month: return "month";
        case Period::All: return "all";
    }
    return "all";
}

// How long a board outlives its last score, in seconds of the wall clock.
std::string ttlSeconds(Period p) {
    switch (p) {
        case Period::Day: return std::to_string(2 * 86'400);
        case Period::Week: return std::to_string(9 * 86'400);
        case Period::Month: return std::to_string(33 * 86'400);
        case Period::All: return {};
    }
    return {};
}

}  // namespace

RankCodec::RankCodec(const Schedule& schedule, std::int64_t earlyMs, std::int64_t lateMs)
    : schedule_(schedule), earlyMs_(earlyMs), windowMs_(earlyMs + lateMs + 1) {}

RankCodec::Scale RankCodec::scale(Period p, std::int64_t key) const {
    // The games whose end lies in the period: a score counts for the period of its game's end.
    const auto firstEndingAtOrAfter = [&](std::int64_t ms) {
        // A ceiling division, as the negated floor of the negated value: one millisecond past the
        // end of game 0 gives game 1.
        return std::max<std::int64_t>(0, -floorDiv(-(ms - schedule_.endMs(0)), kCycleMs));
    };
    Scale s;
    constexpr std::int64_t kValues = kMaxScore + 1;
    if (p == Period::All) {
        s.firstGame = 0;
        s.games = kExact / kValues;
    } else {
        s.firstGame = firstEndingAtOrAfter(periodStartMs(p, key));
        // At least one game, even for a period that ended before the first game did, so that score
        // never divides by zero steps.
        s.games = std::max<std::int64_t>(1, firstEndingAtOrAfter(periodStartMs(p, key + 1)) - s.firstGame);
    }
    // The largest value is (kMaxScore + 1) x steps - 1, so steps may be at most kExact / kValues.
    // Milliseconds join the tie only if games x windowMs_ stays within that.
    if (p != Period::All && s.games <= kExact / kValues / windowMs_) {
        s.byMillisecond = true;
        s.steps = s.games * windowMs_;
    } else {
        s.steps = s.games;
    }
    return s;
}

std::int64_t RankCodec::encode(Period p, std::int64_t key, std::int64_t score, std::int64_t atMs) const {
    const Scale s = scale(p, key);
    // The game a score arrived for: its window runs from earlyMs before the end.
    const std::int64_t game = floorDiv(atMs - schedule_.endMs(0) + earlyMs_, kCycleMs);
    const std::int64_t inPeriod = std::clamp<std::int64_t>(game - s.firstGame, 0, s.games - 1);
    std::int64_t tie = inPeriod;
    if (s.byMillisecond) {
        const std::int64_t offset = std::clamp<std::int64_t>(atMs - (schedule_.endMs(game) - earlyMs_), 0, windowMs_ - 1);
        tie = inPeriod * windowMs_ + offset;
    }
    // An earlier arrival has a smaller tie and so a larger value. With 1000 steps, score 5 gives
    // 5999 at tie 0 and 5989 at tie 10, both below the 6000 that score 6 gets at the last tie.
    return std::clamp<std::int64_t>(score, 0, kMaxScore) * s.steps + (s.steps - 1 - tie);
}

// The tie part is below steps, so the division drops it: 5989 / 1000 is 5. Period and key must be
// those given to encode, as steps depends on them.
std::int64_t RankCodec::score(Period p, std::int64_t key, std::int64_t value) const {
    return value / scale(p, key).steps;
}

std::string RankCodec::member(std::int64_t playerId) {
    char buf[24];
    // Redis compares members as text, so padding to twelve digits makes text order match number
    // order. Player 42 becomes 999999999957 and player 43 becomes 999999999956, so a reversed
    // range puts 42 first.
    std::snprintf(buf, sizeof buf, "%012lld", static_cast<long long>(kMemberTop - playerId));
    return buf;
}

std::optional<std::int64_t> RankCodec::playerOf(std::string_view member) {
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(member.data(), member.data() + member.size(), v);
    if (ec != std::errc() || p != member.data() + member.size()) return std::nullopt;
    return kMemberTop - v;
}

RedisBoards::RedisBoards(std::string lang, RedisAddress address, RankCodec codec)
    : lang_(std::move(lang)), address_(std::move(address)), codec_(codec) {}

std::string RedisBoards::key(Period p, std::int64_t periodKey) const {
    return "qor:" + lang_ + ":" + periodName(p) + ":" + std::to_string(periodKey);
}

void RedisBoards::record(const ScoreRecord& s) {
    std::vector<RedisCommand> commands;
    const std::string member = RankCodec::member(s.playerId);
    for (const auto& [period, pkey] : s.periods) {
        const std::string k = key(period, pkey);
        // The boards' lifetimes are kept by keepBoards, not by every score.
        commands.push_back({"ZADD", k, "GT", std::to_string(codec_.encode(period, pkey, s.score, s.atMs)), member});
    }
    if (commands.empty()) return;
    try {
        for (const RedisReply& r : threadRedis(address_).pipeline(commands)) {
            if (r.type == RedisReply::Type::Error) throw RedisError(r.text);
        }
    } catch (const RedisError& e) {
        // The score is committed; the boards get it back at the next rebuild.
        if (!missed_.exchange(true)) std::cerr << "qor-server: " << e.what() << "; the boards will be rebuilt\n";
    }
}

Boards::View RedisBoards::view(Period p, std::int64_t pkey, std::optional<std::int64_t> playerId, std::size_t count) {
    const std::string k = key(p, pkey);
    // ZREVRANGE includes its end index, so a count of 10 ends at 9.
    std::vector<RedisCommand> commands = {
        {"ZREVRANGE", k, "0", std::to_string(static_cast<std::int64_t>(count) - 1), "WITHSCORES"}};
    if (playerId) {
        commands.push_back({"ZREVRANK", k, RankCodec::member(*playerId)});
        commands.push_back({"ZSCORE", k, RankCodec::member(*playerId)});
    }
    const std::vector<RedisReply> replies = threadRedis(address_).pipeline(commands);
    for (const RedisReply& r : replies) {
        if (r.type == RedisReply::Type::Error) throw RedisError("Redis: " + r.text);
    }
    View v;
    const auto& top = replies[0].elements;
    for (std::size_t i = 0; i + 1 < top.size(); i += 2) {
        if (const auto id = RankCodec::playerOf(top[i].text)) {
            v.top.push_back({*id, codec_.score(p, pkey, parseInt(top[i + 1].text))});
        }
    }
    // For a player without an entry Redis answers nil, and the View keeps its defaults. ZREVRANK
    // counts from 0, so the leader's 0 becomes rank 1.
    if (playerId && replies[1].type == RedisReply::Type::Integer && replies[2].type == RedisReply::Type::Text) {
        v.rank = replies[1].integer + 1;
        v.rankScore = codec_.score(p, pkey, parseInt(replies[2].text));
    }
    return v;
}

void RedisBoards::rebuild(Db& db, std::int64_t nowMs) {
    // Cleared before any row is read: a score that fails to reach Redis during the rebuild sets it
    // again and brings on another.
    missed_ = false;
    RedisConnection& redis = threadRedis(address_);
    for (int i = 0; i < kPeriodCount; ++i) {
        const auto p = static_cast<Period>(i);
        const std::int64_t pkey = periodKey(p, nowMs);
        const std::string k = key(p, pkey);
        std::vector<RedisCommand> batch;
        RedisCommand zadd = {"ZADD", k, "GT"};
        const auto flush = [&](bool last) {
            if (zadd.size() > 3) batch.push_back(std::exchange(zadd, RedisCommand{"ZADD", k, "GT"}));
            // A full command holds 1000 entries, so up to 16,000 travel in one round trip; the
            // last call sends whatever is left.
            if (batch.size() >= 16 || (last && !batch.empty())) {
                for (const RedisReply& r : redis.pipeline(batch)) {
                    if (r.type == RedisReply::Type::Error) throw RedisError("Redis: " + r.text);
                }
                batch.clear();
            }
        };
        const auto add = [&](std::int64_t player, std::int64_t score, std::int64_t atMs) {
            zadd.push_back(std::to_string(codec_.encode(p, pkey, score, atMs)));
            zadd.push_back(RankCodec::member(player));
            if (zadd.size() >= 3 + 2 * 1000) flush(false);
        };
        {
            Query q = db.query("SELECT player_id, score, at_ms FROM period_best WHERE lang = ? AND period = ? AND pkey = ?",
                               lang_, std::int64_t{i}, pkey);
            while (q.next()) add(q.integer(0), q.integer(1), q.integer(2));
        }
        // Ranked scores of the games not folded into the stored bests yet (the open one).
        Query q = db.query("SELECT game_id, player_id, score, at_ms FROM scores WHERE lang = ? AND replay = ? AND game_id > "
                           "COALESCE((SELECT game_id FROM period_folds WHERE lang = ?), -1)",
                           lang_, std::int64_t{kReplayed}, lang_);
        while (q.next()) {
            // The game's end decides the period, not the score's arrival: a game that ended
            // yesterday stays out of today's day board.
            if (periodKey(p, codec_.schedule().endMs(q.integer(0))) == pkey) add(q.integer(1), q.integer(2), q.integer(3));
        }
        flush(true);
        // Comes after the entries, since EXPIRE does nothing to a key that does not exist yet.
        if (const std::string ttl = ttlSeconds(p); !ttl.empty()) (void)redis.command({"EXPIRE", k, ttl});
    }
}

std::vector<RedisCommand> RedisBoards::lifetimes(std::int64_t nowMs) const {
    std::vector<RedisCommand> out;
    for (const Period p : {Period::Day, Period::Week, Period::Month}) {
        // The last period too: late scores of a game that ended in it still come.
        const std::int64_t current = periodKey(p, nowMs);
        // Renewal starts the full time again, so a day board is renewed until the following day
        // ends and goes two days after its last renewal.
        for (const std::int64_t k : {current - 1, current}) out.push_back({"EXPIRE", key(p, k), ttlSeconds(p)});
    }
    return out;
}

bool keepBoards(Db& db, const RedisAddress& address, const std::vector<RedisBoards*>& boards, std::int64_t nowMs) {
    RedisConnection& redis = threadRedis(address);
    std::vector<RedisCommand> lifetimes;
    for (const RedisBoards* b : boards) {
        for (RedisCommand& c : b->lifetimes(nowMs)) lifetimes.push_back(std::move(c));
    }
    for (const RedisReply& r : redis.pipeline(lifetimes)) {
        if (r.type == RedisReply::Type::Error) throw RedisError("Redis: " + r.text);
    }
    bool missed = false;
    for (const RedisBoards* b : boards) missed = missed || b->missedScores();
    // The ready key is set without an expiry and lives beside the boards, so a flushed Redis loses
    // both together.
    if (!missed && redis.command({"EXISTS", kReadyKey}).integer == 1) return false;
    // One instance rebuilds; the lock expires should it die on the way.
    if (redis.command({"SET", kRebuildKey, "1", "NX", "PX", "120000"}).type == RedisReply::Type::Nil) return false;
    try {
        for (RedisBoards* b : boards) b->rebuild(db, nowMs);
        (void)redis.pipeline({{"SET", kReadyKey, "1"}, {"DEL", kRebuildKey}});
    } catch (...) {
        // Frees the lock for the next attempt. A failure here is swallowed so that the first
        // exception is the one passed on.
        try {
            (void)redis.command({"DEL", kRebuildKey});
        } catch (const RedisError&) {
        }
        throw;
    }
    return true;
}

// A sorted set per language maps user ids to the time they were last seen. GT keeps the latest
// sighting from any instance, and a player seen by several counts once. With nobody in seen, old
// entries are still removed and the rest counted.
std::int64_t countOnline(const RedisAddress& address, const std::string& lang,
                         const std::vector<std::pair<std::string, std::int64_t>>& seen, std::int64_t nowMs,
                         std::int64_t windowMs) {
    const std::string k = "qor:" + lang + ":online";
    std::vector<RedisCommand> commands;
    for (std::size_t i = 0; i < seen.size(); i += 1000) {
        RedisCommand zadd = {"ZADD", k, "GT"};
        for (std::size_t j = i; j < std::min(seen.size(), i + 1000); ++j) {
            zadd.push_back(std::to_string(seen[j].second));
            zadd.push_back(seen[j].first);
        }
        commands.push_back(std::move(zadd));
    }
    // The "(" leaves out the bound itself: at 100000 with a window of 60000, entries below 40000
    // go and 40000 stays. ZCARD follows, so it counts what remains.
    commands.push_back({"ZREMRANGEBYSCORE", k, "-inf", "(" + std::to_string(nowMs - windowMs)});
    commands.push_back({"ZCARD", k});
    const std::vector<RedisReply> replies = threadRedis(address).pipeline(commands);
    for (const RedisReply& r : replies) {
        if (r.type == RedisReply::Type::Error) throw RedisError("Redis: " + r.text);
    }
    return replies.back().integer;
}

}  // namespace backend
