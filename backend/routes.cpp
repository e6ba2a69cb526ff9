// Sections: envelope and dispatch (with the authentication service's prefix); game routes (schedule, scores, leaderboards);
// profile routes (registration, statistics, names, jokers); word log; background
// loops (closing games, online count).
#include "routes.h"

#include "form_fields.h"
#include "player_stats.h"
#include "round_review.h"
#include "word_log_decode.h"

#include "metrics.h"
#include "name_rule.h"
#include "play_files.h"
#include "platform/json_parse.h"
#include "postgres_storage.h"
#include "sqlite_storage.h"
#include "words/log_replay.h"
#include "words/play_pace.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace backend {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;

namespace {

constexpr std::size_t kMaxField = 256;
constexpr std::size_t kMaxWordLogField = 200 * 1024;
// Old word logs deleted per storage job.
constexpr int kForgetSlice = 5000;
// Ranked scores a writer job folds into the stored period bests.
constexpr std::int64_t kFoldSlice = 10'000;

std::string dec(std::int64_t v) { return std::to_string(v); }

Reply ok(const json& j) { return jsonReply(status::ok, j.dump()); }

// A form field as a string: missing, not a string, or too long gives an error reply.
struct Field {
    std::string value;
    std::optional<Reply> error;
};

Field field(const json& form, const char* name, std::size_t maxLen = kMaxField) {
    const auto it = form.find(name);
    if (it == form.end() || !it->is_string()) {
        return {{}, errorReply(status::bad_request, "EB6", std::string("missing field ") + name)};
    }
    std::string v = it->get<std::string>();
    if (v.empty()) return {{}, errorReply(status::bad_request, "EB6", std::string("empty field ") + name)};
    if (v.size() > maxLen) return {{}, errorReply(status::bad_request, "EB7", std::string("field too long: ") + name)};
    return {std::move(v), std::nullopt};
}

// The same for a member decoded without a JSON tree.
Field field(FormText&& text, const char* name, std::size_t maxLen = kMaxField) {
    if (!text.present) return {{}, errorReply(status::bad_request, "EB6", std::string("missing field ") + name)};
    if (text.value.empty()) return {{}, errorReply(status::bad_request, "EB6", std::string("empty field ") + name)};
    if (text.value.size() > maxLen) return {{}, errorReply(status::bad_request, "EB7", std::string("field too long: ") + name)};
    return {std::move(text.value), std::nullopt};
}

// The refusal of a form that does not decode, for the routes of the entry script.
Reply formRefused(FormError e) {
    const char* code = e == FormError::NotForm      ? "EB1"
                       : e == FormError::BadBase64  ? "EB2"
                       : e == FormError::BadLength  ? "EB3"
                       : e == FormError::BadPadding ? "EB4"
                                                    : "EB5";
    return errorReply(status::bad_request, code, formErrorText(e));
}

std::optional<std::int64_t> decimal(std::string_view text, std::int64_t max) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < 0 || v > max) return std::nullopt;
    return v;
}

Reply malformed(const char* name) {
    return errorReply(status::bad_request, "EB8", std::string("malformed field ") + name);
}

// The refusal of a request that acts for a player without that player's ID token, in
// the error member of its route ("errCode" on the joker routes).
Reply unauthorized(bool jokerRoute, const char* code, const char* message) {
    if (!jokerRoute) return errorReply(status::unauthorized, code, message);
    return jsonReply(status::unauthorized, json({{"errCode", code}, {"errorMessage", message}}).dump());
}

// None when the request's ID token is the player's whose id it acts for.
std::optional<Reply> refuseStranger(const std::optional<std::string>& caller, const std::string& userId,
                                    bool jokerRoute) {
    if (!caller) return unauthorized(jokerRoute, "EA1", "the request carries no valid ID token of the player");
    if (*caller != userId) return unauthorized(jokerRoute, "EA2", "the ID token is another player's");
    return std::nullopt;
}

// The same for a form whose "userId" names the player.
std::optional<Reply> refuseUnlessPlayer(const json& form, const std::optional<std::string>& caller, bool jokerRoute) {
    Field userId = field(form, "userId");
    if (userId.error) return userId.error;
    return refuseStranger(caller, userId.value, jokerRoute);
}

// Letters a chosen name may use besides ASCII letters and digits.
bool nameCodePointAllowed(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case U'_': case U'.': case U'-': case U' ':
        case U'ç': case U'Ç': case U'ğ': case U'Ğ': case U'ı': case U'İ':
        case U'ö': case U'Ö': case U'ş': case U'Ş': case U'ü': case U'Ü':
            return true;
        default:
            return false;
    }
}

// Strict UTF-8 to code points; nothing for invalid text.
std::optional<std::u32string> codePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return std::nullopt;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (n & 0x3F);
        }
        out += c;
        i += len;
    }
    return out;
}

const std::string kNameLengthMessage =
    "a name has " + std::to_string(kMinNameLength) + " to " + std::to_string(kMaxNameLength) + " characters";

// Name rules: kMinNameLength to kMaxNameLength characters ("EP20"); letters, digits, "_",
// ".", "-" and single inner spaces ("EP21").
std::optional<Reply> checkName(const std::string& name) {
    const auto cps = codePoints(name);
    if (!cps) return errorReply(status::bad_request, "EP21", "the name has characters that are not allowed");
    if (cps->size() < std::size_t{kMinNameLength} || cps->size() > std::size_t{kMaxNameLength}) {
        return errorReply(status::bad_request, "EP20", kNameLengthMessage);
    }
    for (std::size_t i = 0; i < cps->size(); ++i) {
        const char32_t c = (*cps)[i];
        const bool badSpace = c == U' ' && (i == 0 || i + 1 == cps->size() || (*cps)[i - 1] == U' ');
        if (!nameCodePointAllowed(c) || badSpace) {
            return errorReply(status::bad_request, "EP21", "the name has characters that are not allowed");
        }
    }
    return std::nullopt;
}

bool printableAscii(std::string_view s) {
    for (const char c : s) {
        if (c < 33 || c > 126) return false;
    }
    return true;
}

struct PlayerRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t jokerLock = 0, joker2x = 0, jokerLetter = 0;
    std::int64_t infUntil = 0;
    bool ads = true;
    bool suspended = false;
    std::int64_t lastGiftDay = -1;
    std::int64_t referralsPending = 0, referralGiftPending = 0;
};

std::optional<PlayerRow> loadPlayer(Db& db, const std::string& userId) {
    Query q = db.query(
        "SELECT id, name, joker_lock, joker_2x, joker_letter, inf_joker_until, ads, suspended, last_gift_day, "
        "referrals_pending, referral_gift_pending FROM players WHERE user_id = ?",
        userId);
    if (!q.next()) return std::nullopt;
    return PlayerRow{q.integer(0), q.text(1), q.integer(2), q.integer(3), q.integer(4), q.integer(5),
                     q.integer(6) != 0, q.integer(7) != 0, q.integer(8), q.integer(9), q.integer(10)};
}

// The player's lock: other instances' changes of the same player wait until this
// transaction ends.
void lockPlayerKey(Db& db, const std::string& userId) {
    // FNV-1a: the same key in every instance; the top bits keep it apart from games' keys.
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : userId) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    db.lock(static_cast<std::int64_t>((h >> 2) | (std::uint64_t{1} << 61)), true);
}

// The player's row for a change of it, under the player's lock, so that no count read
// here is overwritten by another instance's.
std::optional<PlayerRow> lockPlayer(Db& db, const std::string& userId) {
    lockPlayerKey(db, userId);
    return loadPlayer(db, userId);
}

std::optional<std::int64_t> playerId(Db& db, const std::string& userId) {
    Query q = db.query("SELECT id FROM players WHERE user_id = ?", userId);
    if (!q.next()) return std::nullopt;
    return q.integer(0);
}

// The names of the players, in a few statements of a fixed number of values.
std::unordered_map<std::int64_t, std::string> playerNames(Db& db, const std::vector<std::int64_t>& ids) {
    constexpr std::size_t kChunk = 25;
    static const std::string sql = [] {
        std::string s = "SELECT id, name FROM players WHERE id IN (?";
        for (std::size_t i = 1; i < kChunk; ++i) s += ", ?";
        return s + ")";
    }();
    std::unordered_map<std::int64_t, std::string> out;
    for (std::size_t i = 0; i < ids.size(); i += kChunk) {
        std::array<std::int64_t, kChunk> v;
        v.fill(-1);
        std::copy(ids.begin() + static_cast<std::ptrdiff_t>(i),
                  ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), i + kChunk)), v.begin());
        Query q = std::apply([&](const auto&... x) { return db.query(sql.c_str(), x...); }, v);
        while (q.next()) out.emplace(q.integer(0), q.text(1));
    }
    return out;
}

json jokerInfo(const PlayerRow& p, std::int64_t nowSeconds) {
    return {{"jokerLock", p.jokerLock},
            {"joker2x", p.joker2x},
            {"jokerLetter", p.jokerLetter},
            {"infJokerTimeLeft", std::max<std::int64_t>(0, p.infUntil - nowSeconds)}};
}

void saveJokers(Db& db, const PlayerRow& p) {
    db.exec("UPDATE players SET joker_lock = ?, joker_2x = ?, joker_letter = ? WHERE id = ?", p.jokerLock,
            p.joker2x, p.jokerLetter, p.id);
}

void addEach(PlayerRow& p, std::int64_t n) {
    p.jokerLock += n;
    p.joker2x += n;
    p.jokerLetter += n;
}

// The work that puts a ranked score into the period boards (the process's index or
// Redis) once its commit is done. The stored period bests take a game's ranked scores when
// its window closes (foldGame), in player order: one by one here, each score dirtied four
// pages of its own in every commit.
std::function<void()> boardsTake(Language* l, std::int64_t gameId, std::int64_t id, std::int64_t s, std::int64_t atMs) {
    const std::int64_t endMs = l->schedule.endMs(gameId);
    ScoreRecord record{gameId, id, s, atMs, {}};
    for (int p = 0; p < kPeriodCount; ++p) {
        const auto period = static_cast<Period>(p);
        record.periods.emplace_back(period, periodKey(period, endMs));
    }
    return [l, record = std::move(record)] { l->boards->record(record); };
}

// A repeat of a score or log already ranked: the first reply may have been lost with an
// instance that died between the commit and the boards, so the score goes to the boards
// again (they only ever raise an entry).
std::function<void()> boardsAgain(Db& db, Language* l, std::int64_t gameId, std::int64_t id) {
    Query q = db.query("SELECT score, at_ms FROM scores WHERE lang = ? AND game_id = ? AND player_id = ? AND replay = ?",
                       l->code, gameId, id, std::int64_t{kReplayed});
    if (!q.next()) return {};
    return boardsTake(l, gameId, id, q.integer(0), q.integer(1));
}

// The last game whose ranked scores are in the stored period bests; -1 for none.
std::int64_t foldedThrough(Db& db, const std::string& lang) {
    Query q = db.query("SELECT game_id FROM period_folds WHERE lang = ?", lang);
    return q.next() ? q.integer(0) : -1;
}

// The game's other language. Named in a query by its code, not as "not this one": only
// an equal language finds a score by its key.
std::string otherLanguage(std::string_view lang) { return lang == "tr" ? "en" : "tr"; }

// Whether the player's score of this game slot is ranked in the other language: a player
// is ranked in one language per slot. Asked under the player's lock.
bool rankedElsewhere(Db& db, const std::string& lang, std::int64_t gameId, std::int64_t playerId) {
    Query q = db.query("SELECT 1 FROM scores WHERE lang = ? AND game_id = ? AND player_id = ? AND replay = ?",
                       otherLanguage(lang), gameId, playerId, std::int64_t{kReplayed});
    return q.next();
}

// Adds one to the player's ranked games: the only scores their statistics take.
void countRankedGame(Db& db, std::int64_t playerId, std::int64_t score) {
    db.exec("UPDATE players SET games_played = games_played + 1, total_score = total_score + ?, "
            "top_score = CASE WHEN top_score < ? THEN ? ELSE top_score END WHERE id = ?",
            score, score, score, playerId);
}

// The jokers the player spent in the language while the game ran, as useJoker noted them.
words::JokersHeld jokersUsed(Db& db, std::int64_t playerId, const Language& l, std::int64_t gameId,
                             std::int64_t slackMs) {
    const std::int64_t end = l.schedule.endMs(gameId);
    words::JokersHeld held{0, 0};
    Query q = db.query("SELECT kind, count(*) FROM joker_uses WHERE player_id = ? AND lang = ? AND at_ms >= ? "
                       "AND at_ms <= ? GROUP BY kind",
                       playerId, l.code, end - kPlayMs - slackMs, end + slackMs);
    while (q.next()) {
        if (q.integer(0) == 1) held.doubled = static_cast<int>(q.integer(1));
        if (q.integer(0) == 2) held.letter = static_cast<int>(q.integer(1));
    }
    return held;
}

// Credits the referrer with a friend's referral: the jokers, and the count shown to the
// referrer at the next start.
void creditReferral(Db& db, PlayerRow& p, const std::string& friendUid, const std::string& device, std::int64_t reward,
                    std::int64_t now, std::int64_t today) {
    links::recordReferral(db, friendUid, p.id, device, now, today);
    addEach(p, reward);
    saveJokers(db, p);
    db.exec("UPDATE players SET referrals_pending = referrals_pending + 1, "
            "referral_gift_pending = referral_gift_pending + ? WHERE id = ?",
            reward, p.id);
}

// The referral reported for this player, once they have the ranked games it waits for:
// credited if the rules still allow it, and settled either way.
void settleReferral(Db& db, const Config& c, std::int64_t friendId) {
    std::string friendUid, device, referrer;
    {
        Query q = db.query("SELECT r.friend_uid, r.device, p.user_id FROM referral_reports r "
                           "JOIN players f ON f.user_id = r.friend_uid JOIN players p ON p.id = r.referrer_id "
                           "WHERE f.id = ? AND r.settled = 0 AND f.games_played >= ?",
                           friendId, std::int64_t{c.links.referralMinRankedGames});
        if (!q.next()) return;
        friendUid = q.text(0);
        device = q.text(1);
        referrer = q.text(2);
    }
    auto p = lockPlayer(db, referrer);
    if (!p) return;
    const std::int64_t now = nowMs() / 1000;
    const std::int64_t today = periodKey(Period::Day, now * 1000);
    const bool credited = !links::referralRefusal(db, c.links, referrer, p->id, friendUid, device, today);
    if (credited) creditReferral(db, *p, friendUid, device, c.referralReward, now, today);
    db.exec("UPDATE referral_reports SET settled = ? WHERE friend_uid = ?", std::int64_t{credited ? 1 : 2}, friendUid);
}

// A score of the player has just been ranked: their statistics take it, and a referral
// waiting for their ranked games may be credited.
void scoreRanked(Db& db, const Config& c, std::int64_t playerId, std::int64_t score) {
    countRankedGame(db, playerId, score);
    settleReferral(db, c, playerId);
}

// The key under which a video pack's receipt is kept once redeemed, or why the pack is
// refused: the request is not the player's, or the advertising network signed no receipt
// of a video that this player watched to its end.
struct VideoReceipt {
    std::string key;
    std::optional<Reply> refused;
};

VideoReceipt videoReceipt(const ads::Network& network, const std::optional<std::string>& caller,
                          const std::string& userId, const std::string& transId) {
    if (auto refused = refuseStranger(caller, userId, true)) return {{}, std::move(refused)};
    const auto receipt = network.verifyReceipt(transId);
    if (!receipt || receipt->uid != userId) {
        return {{}, jsonReply(status::forbidden,
                              json({{"errCode", "EJ3"}, {"errorMessage", "no receipt of a video this player watched"}}).dump())};
    }
    return {"video:" + receipt->videoId, std::nullopt};
}

bool packTaken(Db& db, const std::string& trans) {
    Query q = db.query("SELECT 1 FROM joker_packs WHERE trans_id = ?", trans);
    return q.next();
}

// Video packs granted to the player on the server's day of `nowSeconds`.
std::int64_t videoPacksToday(Db& db, std::int64_t playerId, std::int64_t nowSeconds) {
    const std::int64_t dayStart = periodKey(Period::Day, nowSeconds * 1000) * 86'400;
    Query q = db.query("SELECT count(*) FROM joker_packs WHERE player_id = ? AND kind = 1 AND at >= ?", playerId, dayStart);
    return q.next() ? q.integer(0) : 0;
}

std::string logLine(std::string_view text) {
    // Only printable ASCII reaches the log, so no input can forge log lines.
    std::string out;
    for (const char c : text.substr(0, 200)) out += (c >= 32 && c <= 126) ? c : '?';
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Online count

void OnlineCounter::touch(const std::string& userId, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (const auto it = seen_.find(userId); it != seen_.end()) {
        it->second = now;
        return;
    }
    if (seen_.size() >= limit_) return;
    seen_.emplace(userId, now);
    ++count_;
}

std::int64_t OnlineCounter::valueWith(const std::string& userId) {
    std::lock_guard lock(mutex_);
    const bool counted = seen_.contains(userId) || seen_.size() >= limit_;
    return count_.load() + (counted ? 0 : 1);
}

std::vector<std::pair<std::string, std::int64_t>> OnlineCounter::takeSeen() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::int64_t>> out(seen_.begin(), seen_.end());
    seen_.clear();
    return out;
}

void OnlineCounter::set(std::int64_t count) {
    std::lock_guard lock(mutex_);
    count_ = std::min(std::max(count, static_cast<std::int64_t>(seen_.size())), static_cast<std::int64_t>(limit_));
}

void OnlineCounter::recount(std::int64_t now, std::int64_t windowMs) {
    std::lock_guard lock(mutex_);
    std::erase_if(seen_, [&](const auto& e) { return e.second < now - windowMs; });
    count_ = static_cast<std::int64_t>(seen_.size());
}

std::optional<std::int64_t> PlayerIds::find(const std::string& userId) {
    Stripe& s = stripe(userId);
    std::lock_guard lock(s.mutex);
    const auto it = s.ids.find(userId);
    if (it == s.ids.end()) return std::nullopt;
    return it->second;
}

void PlayerIds::keep(const std::string& userId, std::int64_t id) {
    Stripe& s = stripe(userId);
    std::lock_guard lock(s.mutex);
    if (s.ids.size() >= kPerStripe) s.ids.clear();
    s.ids.emplace(userId, id);
}

// ---------------------------------------------------------------------------------
// Envelope and dispatch

App::App(Config config, std::array<GameContent, 2> contents)
    : config_(std::move(config)), key_(formKey(config_.passphrase)) {
    const Schedule schedule(config_.scheduleEpoch);
    languages_[0] = std::make_unique<Language>("tr", schedule, std::move(contents[0]));
    languages_[1] = std::make_unique<Language>("en", schedule, std::move(contents[1]));
    for (auto& l : languages_) {
        l->online.setLimit(static_cast<std::size_t>(config_.onlineMaxPlayers));
        const int version = l->code == "tr" ? words::kWordFileVersionTR : words::kWordFileVersionEN;
        const std::string path = config_.resourcesDir + "/words_v" + std::to_string(version) + "_" + l->code;
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        l->dictionary = words::DigestSet::fromText(text.str());
        if (l->dictionary.empty()) {
            std::cerr << "qor-server: no words in " << path << "; no score of \"" << l->code
                      << "\" can be ranked\n";
        }
    }
    if (config_.storage == StorageKind::Postgres) {
        storage_ = std::make_unique<PgStorage>(config_.postgres, config_.postgresConnections);
        const auto redis = parseRedisAddress(config_.redis);
        if (!redis) throw std::runtime_error("the Redis address is not host:port or unix:path");
        redis_ = *redis;
        redis_.password = config_.redisPassword;
        const RankCodec codec(schedule, config_.finishEarlySeconds * 1000LL, config_.finishWindowSeconds * 1000LL);
        for (auto& l : languages_) {
            auto boards = std::make_unique<RedisBoards>(l->code, redis_, codec);
            l->redisBoards = boards.get();
            l->boards = std::move(boards);
        }
    } else {
        storage_ = std::make_unique<SqliteStorage>(config_.database);
        for (auto& l : languages_) l->boards = std::make_unique<Leaderboards>();
    }
    auth_ = std::make_unique<auth::Service>(config_, *storage_);
    links_ = std::make_unique<links::Service>(config_.links, *storage_, [this] { return auth_->publicBase(); });
    ads_ = std::make_unique<ads::Network>(config_.ads, config_.database);
    playFiles_ = std::make_unique<play::Files>(config_.webDir);
}

App::~App() = default;

std::int64_t gameLockKey(std::string_view lang, std::int64_t gameId) {
    return (std::int64_t{lang == "tr" ? 1 : 2} << 32) | gameId;
}

std::size_t App::bodyLimit(std::string_view target) {
    return target.substr(0, target.find('?')) == kWordLogPath ? kMaxWordLogBody : kMaxBody;
}

Reply App::tooLarge(std::string_view target) {
    if (target.starts_with(auth::kRoutePrefix)) return auth::failure(status::payload_too_large, engine::AuthErrorKind::General, "body too large");
    return errorReply(status::payload_too_large, "EB12", "body too large");
}

Language* App::language(std::string_view code) {
    for (auto& l : languages_) {
        if (l->code == code) return l.get();
    }
    return nullptr;
}

asio::awaitable<Reply> App::handle(verb method, std::string_view target, std::string body, std::string remote,
                                   std::string authorization) {
    const auto arrived = std::chrono::steady_clock::now();
    Reply r;
    try {
        Caller caller;
        if (const auto token = auth::bearerToken(authorization)) {
            if (const auto claims = auth_->verifyIdToken(*token)) caller = claims->uid;
        }
        const std::string_view path = target.substr(0, target.find('?'));
        if (links::Service::owns(path)) r = co_await links_->handle(method, path, std::move(body), caller, remote);
        else r = co_await dispatch(method, target, std::move(body), caller, remote);
    } catch (const std::exception& e) {
        std::cerr << "qor-server: internal error: " << logLine(e.what()) << '\n';
        r = errorReply(status::internal_server_error, "EB13", "internal error");
    }
    if (static_cast<unsigned>(r.status) >= 400) {
        // The route and the error code only: never the body or what it decrypts to.
        std::string code;
        if (const json j = json::parse(r.text(), nullptr, false); j.is_object()) {
            code = j.value("errorCode", j.value("errCode", ""));
        }
        // The authentication service's queries may carry a reset code: its path only.
        const std::string_view shown = target.starts_with(auth::kRoutePrefix) ? target.substr(0, target.find('?')) : target;
        std::cerr << "qor-server: " << static_cast<unsigned>(r.status) << ' ' << logLine(code) << ' '
                  << boost::beast::http::to_string(method) << ' ' << logLine(shown) << " from " << logLine(remote)
                  << '\n';
    }
    metrics::request(target, static_cast<unsigned>(r.status),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count());
    co_return r;
}

void App::writeOnlineCounts(std::string& out) const {
    out += "# HELP qor_online_players Players counted online, by language.\n# TYPE qor_online_players gauge\n";
    for (const auto& l : languages_) out += "qor_online_players{lang=\"" + l->code + "\"} " + std::to_string(l->online.value()) + "\n";
}

Reply App::testClock(verb method, std::string_view body) {
    if (method == verb::post) {
        const json j = json::parse(body, nullptr, false);
        const json* advance = j.is_object() ? &j["advanceMs"] : nullptr;
        constexpr std::int64_t kYearMs = 366LL * 86'400'000;
        if (advance == nullptr || !advance->is_number_integer() || advance->get<std::int64_t>() < 0 ||
            advance->get<std::int64_t>() > kYearMs) {
            return errorReply(status::bad_request, "EB5", "send {\"advanceMs\": N}, N from 0 to a year");
        }
        return ok({{"nowMs", advanceTestClock(advance->get<std::int64_t>())}});
    }
    if (method != verb::get) return errorReply(status::method_not_allowed, "EB11", "use GET or POST");
    return ok({{"nowMs", nowMs()}});
}

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::dispatch(verb method, std::string_view target, std::string body, const Caller& caller,
                                     const std::string& remote) {
    const auto q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);

    if (path.starts_with(auth::kRoutePrefix)) {
        co_return co_await auth_->handle(method, path.substr(auth::kRoutePrefix.size()), query, std::move(body), remote);
    }
    if (path.starts_with(ads::kRoutePrefix)) {
        co_return ads_->handle(method, path.substr(ads::kRoutePrefix.size()), body, caller);
    }

    if (path == kTestClockPath && testClockOn()) co_return testClock(method, body);

    if (path == kWordLogPath) {
        if (method != verb::post) co_return errorReply(status::method_not_allowed, "EB11", "use POST");
        co_return co_await wordLog(body, caller);
    }

    // "/<lang>/index.php"
    Language* lang = nullptr;
    if (path.size() > 11 && path.front() == '/' && path.substr(path.size() - 10) == "/index.php") {
        lang = language(path.substr(1, path.size() - 11));
    }
    if (lang == nullptr) co_return errorReply(status::not_found, "EB10", "unknown language or address");

    std::optional<std::string> route;
    for (std::string_view rest = query; !rest.empty();) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.substr(0, 2) == "r=") route = urlDecode(pair.substr(2));
    }
    // A route that acts for a player (changes or reveals the data of the form's "userId")
    // runs only for that player's ID token. The joker pack route decides by the pack.
    enum class Acting { No, ForPlayer, ForPlayerJoker };
    struct RouteEntry {
        std::string_view name;
        verb method;
        Handler handler;
        Acting acting;
        // Its success means the form's "userId" is a registered player, who is online.
        bool countsOnline = false;
    };
    static const RouteEntry kRoutes[] = {
        {"game/getActiveGame", verb::get, &App::getActiveGame, Acting::No},
        {"game/getGameServerInfo", verb::get, &App::getGameServerInfo, Acting::No},
        // Reads its own form and checks its player itself, below.
        {"game/finish", verb::post, nullptr, Acting::ForPlayer, true},
        {"game/scores", verb::post, &App::scores, Acting::No},
        {"game/topScores", verb::post, &App::topScores, Acting::ForPlayer},
        {"profile/register", verb::post, &App::registerUser, Acting::ForPlayer, true},
        {"profile/getUser", verb::post, &App::getUser, Acting::ForPlayer, true},
        {"profile/getStats", verb::post, &App::getStats, Acting::ForPlayer},
        {"profile/updateUser", verb::post, &App::updateUser, Acting::ForPlayer, true},
        {"profile/useJoker", verb::post, &App::useJoker, Acting::ForPlayerJoker, true},
        {"profile/getJokerPack", verb::post, &App::getJokerPack, Acting::No},
    };
    const RouteEntry* entry = nullptr;
    for (const auto& e : kRoutes) {
        if (route && e.name == *route) entry = &e;
    }
    if (entry == nullptr) co_return errorReply(status::not_found, "EB9", "unknown route");
    if (method != entry->method) {
        co_return errorReply(status::method_not_allowed, "EB11",
                             entry->method == verb::get ? "use GET" : "use POST");
    }
    if (method == verb::get) co_return co_await (this->*entry->handler)(*lang, json::object(), caller, remote);
    if (entry->name == "game/finish") co_return co_await finish(*lang, body, caller);

    const DecodedForm form = decodeForm(body, key_);
    if (!form) co_return formRefused(form.error);
    Reply reply = co_await runRoute(entry->handler, entry->acting != Acting::No, entry->acting == Acting::ForPlayerJoker,
                                    *lang, form.fields, caller, remote);
    if (entry->countsOnline) countOnline(*lang, form.fields, reply);
    co_return reply;
}
#pragma GCC diagnostic pop

asio::awaitable<Reply> App::runRoute(Handler handler, bool actsForPlayer, bool jokerRoute, Language& lang,
                                     const Form& form, const Caller& caller, const std::string& remote) {
    // Checked before the route: one that acts for a player runs only for their ID token.
    std::optional<Reply> refused;
    if (actsForPlayer) refused = refuseUnlessPlayer(form, caller, jokerRoute);
    if (refused) co_return *refused;
    co_return co_await (this->*handler)(lang, form, caller, remote);
}

void App::countOnline(Language& lang, const Form& form, const Reply& reply) {
    if (const auto it = form.find("userId"); it != form.end() && it->is_string()) {
        countOnline(lang, it->get_ref<const std::string&>(), reply);
    }
}

void App::countOnline(Language& lang, const std::string& userId, const Reply& reply) {
    // Any id in a form is not a player: only a success of the player's own route counts.
    const std::string_view text = reply.text();
    if (reply.status != status::ok || text.starts_with(R"({"errorCode")") || text.starts_with(R"({"errCode")")) return;
    lang.online.touch(userId, nowMs());
}

// ---------------------------------------------------------------------------------
// Game routes

asio::awaitable<Reply> App::getActiveGame(Language& lang, const Form&, const Caller&, const std::string&) {
    const ActiveGame g = lang.schedule.active(nowMs());
    const auto data = lang.content.game(g.gameId);
    const json j = {{"gameInfo", {{"gameId", dec(g.gameId)}, {"timeLeft", dec(g.timeLeft)}, {"data", data->letters}}},
                    {"wordInfo", data->wordInfo}};
    co_return ok(j);
}

asio::awaitable<Reply> App::getGameServerInfo(Language& lang, const Form&, const Caller&, const std::string&) {
    const json j = json::array({{{"onlineUsers", dec(lang.online.value())},
                                 {"lang", lang.code},
                                 {"gameTime", dec(kPlayMs / 1000)},
                                 {"pauseTime", dec((kCycleMs - kPlayMs) / 1000)}}});
    co_return ok(j);
}

// g++ 12 takes the frame of an awaitable, recycled by Asio, for a mismatched new and
// delete here (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::finish(Language& lang, std::string_view body, const Caller& caller) {
    const std::int64_t arrival = nowMs();
    static constexpr std::string_view kNames[] = {"userId", "score", "gameId"};
    std::array<FormText, 3> texts;
    if (const FormError e = decodeFormTexts(body, key_, kNames, texts); e != FormError::None) co_return formRefused(e);
    Field userId = field(std::move(texts[0]), "userId");
    if (userId.error) co_return *userId.error;
    // The route acts for the player of the form's "userId", for that player's ID token only.
    if (auto refused = refuseStranger(caller, userId.value, false)) co_return *refused;
    Field scoreText = field(std::move(texts[1]), "score");
    Field gameText = field(std::move(texts[2]), "gameId");
    for (Field* f : {&scoreText, &gameText}) {
        if (f->error) co_return *f->error;
    }

    const auto score = decimal(scoreText.value, kMaxScore);
    if (!score) co_return malformed("score");
    const auto gameId = decimal(gameText.value, std::numeric_limits<std::int32_t>::max());
    if (!gameId) co_return malformed("gameId");

    const std::int64_t end = lang.schedule.endMs(*gameId);
    if (arrival < end - config_.finishEarlySeconds * 1000LL) {
        co_return errorReply(status::conflict, "EG2", "the game has not ended");
    }
    if (arrival > end + config_.finishWindowSeconds * 1000LL) {
        co_return errorReply(status::conflict, "EG1", "the game's scores are closed");
    }
    Language* l = &lang;
    const std::string online = dec(lang.online.valueWith(userId.value));
    // The work is a named local, not a temporary inside the co_await expression: g++ 12
    // destroys such temporaries twice.
    if (*gameId <= lang.closedThrough.load()) co_return errorReply(status::conflict, "EG1", "the game's scores are closed");
    // Looked up and built here, beside the other network threads, not in the one writer:
    // a player's id never changes once the player exists.
    const std::optional<std::int64_t> id = co_await findPlayer(userId.value);
    // Written out, not dumped from a tree: the busiest reply.
    const Reply done = jsonReply(status::ok, R"({"okMessage":"score recorded","onlineUsers":")" + online + "\"}");
    Storage::Work work = [l, &c = config_, user = userId.value, s = *score, g = *gameId, arrival, done,
                          id](Db& db) -> Outcome {
            // Held until the commit: the game's closing, on any instance, waits for this
            // score and then ranks it, or this one sees the game closed.
            db.lock(gameLockKey(l->code, g), false);
            // Whether the game is closed (its ranking fixed, by any instance: no score is taken
            // then), the player's score there and a log that replays to it, in one statement:
            // a round trip each was most of a score's cost to the database. Asked under the
            // lock, so that it sees the closing's commit.
            std::int64_t closed = 0, scored = 0, logged = 0;
            {
                Query q = db.query("SELECT (SELECT count(*) FROM game_rankings WHERE lang = ? AND game_id = ?), "
                                   "(SELECT count(*) FROM scores WHERE lang = ? AND game_id = ? AND player_id = ?), "
                                   "(SELECT count(*) FROM word_logs WHERE lang = ? AND game_id = ? AND user_id = ? "
                                   "AND replay_score = ?)",
                                   l->code, g, l->code, g, id.value_or(-1), l->code, dec(g), user, s);
                if (q.next()) {
                    closed = q.integer(0);
                    scored = q.integer(1);
                    logged = q.integer(2);
                }
            }
            if (closed > 0) return {errorReply(status::conflict, "EG1", "the game's scores are closed"), {}};
            if (!id) return {errorReply(status::not_found, "EG3", "unknown player"), {}};
            // Ranked once a word log of the player's game replays to it; the log may come
            // first or after. One score per player and game: a repeated send is answered
            // like the first.
            if (scored > 0) return {done, boardsAgain(db, l, g, *id)};
            std::int64_t mark = kWaiting;
            if (logged > 0) {
                // One ranking per game slot: the player's other language may have it already.
                lockPlayerKey(db, user);
                mark = rankedElsewhere(db, l->code, g, *id) ? kRankedElsewhere : kReplayed;
            }
            if (db.exec("INSERT INTO scores (lang, game_id, player_id, score, at_ms, replay) VALUES (?, ?, ?, ?, ?, ?) "
                        "ON CONFLICT DO NOTHING",
                        l->code, g, *id, s, arrival, mark) == 0) {
                return {done, boardsAgain(db, l, g, *id)};
            }
            if (mark != kReplayed) return {done, {}};
            scoreRanked(db, c, *id, s);
            return {done, boardsTake(l, g, *id, s, arrival)};
    };
    Reply reply = co_await storage_->submit(std::move(work), asio::use_awaitable);
    countOnline(lang, userId.value, reply);
    co_return reply;
}
#pragma GCC diagnostic pop

asio::awaitable<std::optional<std::int64_t>> App::findPlayer(const std::string& userId) {
    if (const auto known = playerIds_.find(userId)) co_return known;
    auto lookup = [userId](Db& db) { return playerId(db, userId); };
    const std::optional<std::int64_t> id = co_await storage_->read(std::move(lookup));
    if (id) playerIds_.keep(userId, *id);
    co_return id;
}

std::string App::rankingJson(Db& db, const Language& lang, std::int64_t gameId) const {
    std::string out = "[";
    Query q = db.query(
        "SELECT p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
        "WHERE s.lang = ? AND s.game_id = ? AND s.replay = ? ORDER BY s.score DESC, s.at_ms, s.player_id LIMIT ?",
        lang.code, gameId, std::int64_t{kReplayed}, std::int64_t{config_.rankingCap});
    std::int64_t pos = 0;
    while (q.next()) {
        if (pos > 0) out += ',';
        ++pos;
        out += R"({"pos":")" + dec(pos) + R"(","userName":)" + json(q.text(0)).dump() + R"(,"score":")" +
               dec(q.integer(1)) + "\"}";
    }
    out += ']';
    return out;
}

asio::awaitable<Reply> App::scores(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field gameText = field(form, "gameId");
    if (gameText.error) co_return *gameText.error;
    const auto gameId = decimal(gameText.value, std::numeric_limits<std::int32_t>::max());
    if (!gameId) co_return malformed("gameId");
    const std::int64_t end = lang.schedule.endMs(*gameId);
    if (nowMs() < end - config_.finishEarlySeconds * 1000LL) {
        co_return errorReply(status::conflict, "EG2", "the game has not ended");
    }
    // Waits for the closing of the submission window when asked early.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(serverClock().wallDeadlineMs(end + config_.finishWindowSeconds * 1000LL + 5000 - nowMs()));
    for (;;) {
        if (auto body = lang.rankings.reply(*gameId, lang.schedule.active(nowMs()).timeLeft)) {
            Reply r;
            r.shared = std::move(body);
            co_return r;
        }
        if (*gameId <= lang.closedThrough.load()) {
            // Closed before this server started, or dropped from the cache: no more
            // scores can come, so a read connection computes it.
            if (lang.rankings.claim(*gameId)) {
                std::string text;
                try {
                    // As it was fixed, when an instance closed the game.
                    auto fixed = [this, l = &lang, g = *gameId](Db& db) {
                        Query q = db.query("SELECT scores FROM game_rankings WHERE lang = ? AND game_id = ?", l->code, g);
                        return q.next() ? q.text(0) : rankingJson(db, *l, g);
                    };
                    text = co_await storage_->read(std::move(fixed));
                } catch (const std::exception&) {
                    lang.rankings.release(*gameId);
                    throw;
                }
                lang.rankings.publish(*gameId, std::move(text));
                continue;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            co_return errorReply(status::service_unavailable, "EG4", "the ranking is not ready");
        }
        auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor);
        timer->expires_at(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
        if (!lang.rankings.wait(*gameId, timer)) continue;
        boost::system::error_code ec;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
}

asio::awaitable<Reply> App::topScores(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    Field type = field(form, "scoreType");
    for (Field* f : {&userId, &type}) {
        if (f->error) co_return *f->error;
    }
    const auto code = decimal(type.value, 4);
    if (!code || *code < 1) co_return malformed("scoreType");
    const auto period = static_cast<Period>(*code - 1);
    auto board = [l = &lang, user = userId.value, period, count = static_cast<std::size_t>(config_.leaderboardLength)](Db& db) {
        const auto id = playerId(db, user);
        const auto view = l->boards->view(period, periodKey(period, nowMs()), id, count);
        std::string out = R"({"scores":[)";
        std::vector<std::int64_t> ids;
        for (const RankEntry& e : view.top) ids.push_back(e.playerId);
        const auto names = playerNames(db, ids);
        std::int64_t pos = 0;
        for (const RankEntry& e : view.top) {
            const auto it = names.find(e.playerId);
            const std::string name = it != names.end() ? it->second : std::string();
            if (pos > 0) out += ',';
            ++pos;
            out += R"({"pos":")" + dec(pos) + R"(","userName":)" + json(name).dump() + R"(,"score":")" + dec(e.score) + "\"}";
        }
        out += R"(],"rank":")" + dec(view.rank) + R"(","rankScore":")" + dec(view.rankScore) + "\"}";
        return out;
    };
    std::string out = co_await storage_->read(std::move(board));
    co_return jsonReply(status::ok, std::move(out));
}

// ---------------------------------------------------------------------------------
// Profile routes

asio::awaitable<Reply> App::registerUser(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    if (userId.error) co_return *userId.error;
    if (!printableAscii(userId.value)) co_return malformed("userId");
    // Every registration is held to the minimum version: one without a version is an
    // app too old to send it.
    if (!form.contains("buildVersion")) {
        co_return errorReply(status::forbidden, "EP25", "a newer version of the app is required");
    }
    Field build = field(form, "buildVersion");
    if (build.error) co_return *build.error;
    const auto version = decimal(build.value, std::numeric_limits<std::int32_t>::max());
    if (!version) co_return malformed("buildVersion");
    if (*version < config_.minBuildVersion) {
        co_return errorReply(status::forbidden, "EP25", "a newer version of the app is required");
    }
    if (config_.maintenance) co_return errorReply(status::service_unavailable, "EP26", config_.errorMessageEP26);

    const Config& c = config_;
    const std::string prefix = lang.code == "tr" ? "Oyuncu" : "Player";
    const std::string online = dec(lang.online.valueWith(userId.value));
    const auto share = c.shareMessages.find(lang.code);
    const std::string shareMessage = share != c.shareMessages.end() ? share->second : c.shareMessages.at("en");
    Storage::Work work = [&c, user = userId.value, prefix, online, shareMessage](Db& db) -> Outcome {
            // Only the authentication service makes user ids; a made-up one (or the
            // settings' default id) creates no player.
            if (!auth::issuedUserId(db, user)) {
                return {errorReply(status::forbidden, "EP28", "the user id was not issued by the authentication service"), {}};
            }
            const std::int64_t now = nowMs() / 1000;
            const std::int64_t today = periodKey(Period::Day, now * 1000);
            auto player = lockPlayer(db, user);
            if (!player) {
                // Default names use digits only after the prefix. A name or user id taken
                // meanwhile (by another instance) inserts nothing: the user id's row is
                // read again, and a name drawn again.
                thread_local std::mt19937_64 rng{std::random_device{}()};
                for (int attempt = 0; attempt < 50 && !player; ++attempt) {
                    const std::string name = prefix + dec(static_cast<std::int64_t>(rng() % 9'000'000) + 1'000'000);
                    if (Query q = db.query("SELECT 1 FROM players WHERE name = ?", name); q.next()) continue;
                    // A new player starts with the starting stock; the daily gift begins tomorrow.
                    db.exec("INSERT INTO players (user_id, name, joker_lock, joker_2x, joker_letter, last_gift_day, created_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                            user, name, std::int64_t{c.startingJokers.jokerLock}, std::int64_t{c.startingJokers.joker2x},
                            std::int64_t{c.startingJokers.jokerLetter}, today, now);
                    player = loadPlayer(db, user);
                }
                if (!player) throw StorageError("no free default name");
            }
            if (player->suspended) return {errorReply(status::forbidden, "EP27", c.errorMessageEP27), {}};
            std::int64_t gift = -1;
            if (player->lastGiftDay != today && c.dailyGift > 0) {
                gift = c.dailyGift;
                addEach(*player, c.dailyGift);
            }
            const std::int64_t referrerCount = player->referralsPending > 0 ? player->referralsPending : -1;
            const std::int64_t referrerGift = player->referralsPending > 0 ? player->referralGiftPending : -1;
            db.exec("UPDATE players SET joker_lock = ?, joker_2x = ?, joker_letter = ?, last_gift_day = ?, "
                    "referrals_pending = 0, referral_gift_pending = 0 WHERE id = ?",
                    player->jokerLock, player->joker2x, player->jokerLetter, today, player->id);
            json info = jokerInfo(*player, now);
            info["userName"] = player->name;
            info["ads"] = player->ads;
            info["gift"] = gift;
            info["shareMsg"] = shareMessage;
            return {ok({{"okMessage", "registered"},
                        {"onlineUsers", online},
                        {"referrerCount", referrerCount},
                        {"referrerGift", referrerGift},
                        {"userInfo", info}}),
                    {}};
    };
    Reply reply = co_await storage_->submit(std::move(work), asio::use_awaitable);
    co_return reply;
}

asio::awaitable<Reply> App::getUser(Language&, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    if (userId.error) co_return *userId.error;
    // "EP3" and "EP5" come with status 200: the sign-in shows their own texts only for
    // a reply that arrives as a success.
    try {
        auto stats = [user = userId.value](Db& db) -> json {
            Query q = db.query("SELECT games_played, total_score, top_score, name FROM players WHERE user_id = ?", user);
            if (!q.next()) return {{"errorCode", "EP3"}, {"errorMessage", "unknown player"}};
            return {{"totalPlayed", dec(q.integer(0))},
                    {"totalScore", dec(q.integer(1))},
                    {"topScore", dec(q.integer(2))},
                    {"userName", q.text(3)}};
        };
        const json j = co_await storage_->read(std::move(stats));
        co_return ok(j);
    } catch (const StorageError& e) {
        std::cerr << "qor-server: storage error: " << logLine(e.what()) << '\n';
    }
    co_return ok({{"errorCode", "EP5"}, {"errorMessage", "statistics are not available"}});
}

asio::awaitable<Reply> App::getStats(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    if (userId.error) co_return *userId.error;
    try {
        auto stats = [user = userId.value, code = lang.code](Db& db) { return playerStats(db, code, user); };
        const json j = co_await storage_->read(std::move(stats));
        co_return ok(j);
    } catch (const StorageError& e) {
        std::cerr << "qor-server: storage error: " << logLine(e.what()) << '\n';
    }
    co_return ok({{"errorCode", "EP5"}, {"errorMessage", "statistics are not available"}});
}

asio::awaitable<Reply> App::updateUser(Language&, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    if (userId.error) co_return *userId.error;
    const auto nameIt = form.find("userName");
    if (nameIt == form.end() || !nameIt->is_string()) co_return *field(form, "userName").error;
    const std::string name = nameIt->get<std::string>();
    if (name.size() > kMaxField) co_return errorReply(status::bad_request, "EP20", kNameLengthMessage);
    if (auto bad = checkName(name)) co_return *bad;
    Storage::Work work = [user = userId.value, name](Db& db) -> Outcome {
            const Reply taken = errorReply(status::conflict, "EP4", "the name is taken");
            const auto id = playerId(db, user);
            if (!id) return {errorReply(status::not_found, "EP3", "unknown player"), {}};
            if (Query q = db.query("SELECT 1 FROM players WHERE name = ? AND id <> ?", name, *id); q.next()) return {taken, {}};
            try {
                db.exec("UPDATE players SET name = ? WHERE id = ?", name, *id);
            } catch (const ConflictError&) {
                // Taken by another instance since the look above.
                return {taken, {}};
            }
            return {ok({{"okMessage", "name changed"}, {"userName", name}}), {}};
    };
    Reply reply = co_await storage_->submit(std::move(work), asio::use_awaitable);
    co_return reply;
}

asio::awaitable<Reply> App::useJoker(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    Field type = field(form, "type");
    for (Field* f : {&userId, &type}) {
        if (f->error) co_return *f->error;
    }
    int kind = -1;
    if (type.value == "jokerLock") kind = 0;
    else if (type.value == "joker2x") kind = 1;
    else if (type.value == "jokerLetter") kind = 2;
    if (kind < 0) co_return malformed("type");
    Storage::Work work = [user = userId.value, kind, lang = lang.code](Db& db) -> Outcome {
            auto p = lockPlayer(db, user);
            if (!p) return {jsonReply(status::not_found, json({{"errCode", "EJ1"}, {"errorMessage", "unknown player"}}).dump()), {}};
            const std::int64_t now = nowMs() / 1000;
            std::int64_t* count = kind == 0 ? &p->jokerLock : kind == 1 ? &p->joker2x : &p->jokerLetter;
            if (p->infUntil <= now) {
                if (*count <= 0) {
                    return {jsonReply(status::forbidden, json({{"errCode", "asdfg"}, {"errorMessage", "no joker left"}}).dump()), {}};
                }
                --*count;
                saveJokers(db, *p);
            }
            db.exec("UPDATE players SET jokers_used = jokers_used + 1 WHERE id = ?", p->id);
            // Noted for the replay of the game's word log, which may show no more of them.
            db.exec("INSERT INTO joker_uses (player_id, lang, kind, at_ms) VALUES (?, ?, ?, ?)", p->id, lang,
                    std::int64_t{kind}, nowMs());
            return {ok({{"okMessage", "joker used"}, {"userInfo", jokerInfo(*p, now)}}), {}};
    };
    Reply reply = co_await storage_->submit(std::move(work), asio::use_awaitable);
    co_return reply;
}

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::getJokerPack(Language&, const Form& form, const Caller& caller,
                                         const std::string& remote) {
    Field userId = field(form, "userId");
    Field kindText = field(form, "enum");
    Field transId = field(form, "transId");
    for (Field* f : {&userId, &kindText, &transId}) {
        if (f->error) co_return *f->error;
    }
    const auto kind = decimal(kindText.value, 99);
    if (!kind || (*kind != 1 && *kind != 8)) {
        co_return jsonReply(status::bad_request, json({{"errCode", "EJ2"}, {"errorMessage", "unknown pack"}}).dump());
    }
    std::string friendUid;
    if (*kind == 8)
        if (auto bad = tokenOwner(form, friendUid)) co_return *bad;
    Storage::Work work = *kind == 8 ? referralWork(userId.value, transId.value, friendUid, remote)
                                   : videoPackWork(userId.value, transId.value, caller);
    Reply reply = co_await storage_->submit(std::move(work), asio::use_awaitable);
    co_return reply;
}
#pragma GCC diagnostic pop

std::optional<Reply> App::tokenOwner(const Form& form, std::string& uid) const {
    Field token = field(form, "idToken", 4096);
    if (token.error) return token.error;
    const auto claims = auth_->verifyIdToken(token.value);
    if (!claims) return errorReply(status::unauthorized, "EJ3", "the ID token is not valid");
    uid = claims->uid;
    return std::nullopt;
}

// A video pack is the player's own, against the advertising network's receipt, at most
// videoPacksPerDay a day.
Storage::Work App::videoPackWork(std::string user, std::string trans, Caller caller) const {
    return [user = std::move(user), trans = std::move(trans), caller = std::move(caller), network = ads_.get(),
            reward = std::int64_t{config_.videoPackReward},
            perDay = std::int64_t{config_.videoPacksPerDay}](Db& db) -> Outcome {
            const std::int64_t kind = 1;
            VideoReceipt receipt = videoReceipt(*network, caller, user, trans);
            if (receipt.refused) return {std::move(*receipt.refused), {}};
            // The work may run again (its group failed): the receipt stays as it came.
            const std::string key = std::move(receipt.key);
            // Locked: two instances granting this player's packs count the day's one after the other.
            auto p = lockPlayer(db, user);
            if (!p) return {jsonReply(status::not_found, json({{"errCode", "EJ1"}, {"errorMessage", "unknown player"}}).dump()), {}};
            const std::int64_t now = nowMs() / 1000;
            if (!packTaken(db, key) && videoPacksToday(db, p->id, now) >= perDay) {
                return {jsonReply(status::too_many_requests,
                                  json({{"errCode", "EJ4"}, {"errorMessage", "no more video packs today"}}).dump()),
                        {}};
            }
            // A receipt is granted once; a repeat (a retried request) answers without
            // granting.
            const bool fresh = db.exec("INSERT INTO joker_packs (trans_id, player_id, kind, at) VALUES (?, ?, ?, ?) "
                                       "ON CONFLICT DO NOTHING",
                                       key, p->id, kind, now) > 0;
            if (fresh) {
                addEach(*p, reward);
                saveJokers(db, *p);
            }
            return {ok({{"okMessage", fresh ? "pack granted" : "already granted"}, {"userInfo", jokerInfo(*p, now)}}), {}};
    };
}

// A friend's device reports that it was opened through the referrer's invitation link;
// friendUid is the account on that device. The referrer is credited only as
// links::referralRefusal allows: once per new account made through the link's first
// opening on that device, within the day's limit. The reply is the same kind of success
// either way, so the device does not try again; the friend learns nothing of the
// referrer's stock.
Storage::Work App::referralWork(std::string referrer, std::string device, std::string friendUid,
                                std::string address) const {
    return [referrer = std::move(referrer), device = std::move(device), friendUid = std::move(friendUid),
            address = std::move(address), &c = config_](Db& db) -> Outcome {
            auto p = lockPlayer(db, referrer);
            if (!p) return {jsonReply(status::not_found, json({{"errCode", "EJ1"}, {"errorMessage", "unknown player"}}).dump()), {}};
            const std::int64_t now = nowMs() / 1000;
            const std::int64_t today = periodKey(Period::Day, now * 1000);
            const auto notCounted = [](const std::string& why) {
                return Outcome{ok({{"okMessage", "referral not counted"}, {"counted", false}, {"reason", why}}), {}};
            };
            if (const auto refusal = links::referralRefusal(db, c.links, referrer, p->id, friendUid, device, today)) {
                return notCounted(*refusal);
            }
            if (Query q = db.query("SELECT 1 FROM referral_reports WHERE friend_uid = ? OR device = ?", friendUid, device);
                q.next()) {
                return notCounted("already reported");
            }
            // New accounts made in bulk from one address do not farm referrals.
            if (Query q = db.query("SELECT count(*) FROM referral_reports WHERE address = ? AND at > ?", address,
                                   now - 86'400);
                q.next() && q.integer(0) >= c.links.referralsPerAddressPerDay) {
                return notCounted("too many referrals from this address today");
            }
            db.exec("INSERT INTO referral_reports (friend_uid, referrer_id, device, address, at) VALUES (?, ?, ?, ?, ?)",
                    friendUid, p->id, device, address, now);
            // Credited once the friend has played enough ranked games: now, when they have.
            std::int64_t ranked = 0;
            if (Query q = db.query("SELECT games_played FROM players WHERE user_id = ?", friendUid); q.next()) {
                ranked = q.integer(0);
            }
            if (ranked < c.links.referralMinRankedGames) {
                return {ok({{"okMessage", "referral waiting"}, {"counted", false},
                            {"reason", "it counts once the friend has played a ranked game"}}),
                        {}};
            }
            creditReferral(db, *p, friendUid, device, c.referralReward, now, today);
            db.exec("UPDATE referral_reports SET settled = 1 WHERE friend_uid = ?", friendUid);
            return {ok({{"okMessage", "referral counted"}, {"counted", true}}), {}};
    };
}

// ---------------------------------------------------------------------------------
// Word log

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::wordLog(std::string_view body, const Caller& caller) {
    static constexpr std::string_view kNames[] = {"data"};
    std::array<FormText, 1> texts;
    if (const FormError e = decodeFormTexts(body, key_, kNames, texts); e != FormError::None) {
        co_return errorReply(status::bad_request, e == FormError::NotForm ? "EB1" : e == FormError::NotJsonObject ? "EB5" : "EB2",
                             formErrorText(e));
    }
    Field data = field(std::move(texts[0]), "data", kMaxWordLogField);
    if (data.error) co_return *data.error;
    std::optional<DecodedWordLog> log = decodeWordLog(data.value);
    if (!log) co_return malformed("data");
    // The log speaks for the player it names: it decides whether their score is ranked.
    if (auto refused = refuseStranger(caller, log->userId, false)) co_return *refused;
    const std::string user = logLine(log->userId);
    const std::string game = logLine(log->gameId);
    const std::string code = logLine(log->lang);

    // Replayed here, off the writer: what the log sums to when it replays. Only a log of
    // a game whose window is open counts.
    Language* l = language(code);
    const auto gameId = decimal(game, std::numeric_limits<std::int32_t>::max());
    std::optional<std::int64_t> replayed;
    const std::optional<std::int64_t> id = co_await findPlayer(user);
    if (l != nullptr && gameId && dec(*gameId) == game) {
        const std::int64_t now = nowMs();
        const std::int64_t end = l->schedule.endMs(*gameId);
        if (now >= end - config_.finishEarlySeconds * 1000LL && now <= end + config_.finishWindowSeconds * 1000LL) {
            const auto& words = log->words;
            const auto replay = [&](words::JokersHeld held) {
                return words ? words::replayWordLog(words::letterTable(l->code), l->content.game(*gameId)->letters,
                                                    [l](std::string_view w) { return l->dictionary.containsWord(w); },
                                                    *words, held)
                             : words::Replay{false, 0, "records that are not the word log's"};
            };
            // Most logs show no joker: one that replays without any needs no read of the
            // jokers spent (a joker only lets a log replay that would not otherwise).
            words::Replay r = replay({0, 0});
            if (!r.ok && id && words) {
                // The jokers the log shows were spent, as the server noted them, while the game ran.
                const std::int64_t slack = (config_.finishEarlySeconds + config_.finishWindowSeconds) * 1000LL;
                auto uses = [l, p = *id, g = *gameId, slack](Db& db) { return jokersUsed(db, p, *l, g, slack); };
                const words::JokersHeld held = co_await storage_->read(std::move(uses));
                if (held.doubled > 0 || held.letter > 0) r = replay(held);
            }
            if (r.ok) {
                replayed = r.score;
            } else {
                std::cerr << "qor-server: a word log of game " << *gameId << " (" << l->code
                          << ") does not replay: " << logLine(r.why) << '\n';
            }
        }
    }
    static const auto kLogged = std::make_shared<const std::string>(json({{"okMessage", "logged"}}).dump());
    Reply done;
    done.shared = kLogged;
    Storage::Work work = [l, &c = config_, user, game, code, gameId, replayed, done, id,
                          body = std::move(data.value)](Db& db) -> Outcome {
            const std::int64_t at = nowMs() / 1000;
            // One log per player and game: the first stays, a repeat is answered like it
            // and decides nothing.
            if (!replayed) {
                db.exec("INSERT INTO word_logs (at, user_id, game_id, lang, body) VALUES (?, ?, ?, ?, ?) "
                        "ON CONFLICT DO NOTHING",
                        at, user, game, code, body);
                return {done, {}};
            }
            const int added = db.exec("INSERT INTO word_logs (at, user_id, game_id, lang, body, replay_score) "
                                      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                                      at, user, game, code, body, *replayed);
            if (added == 0) {
                // A repeat whose first reply may have been lost with its instance.
                return {done, id ? boardsAgain(db, l, *gameId, *id) : std::function<void()>{}};
            }
            // As a score's taking: ordered against the game's closing on any instance.
            db.lock(gameLockKey(l->code, *gameId), false);
            if (!id) return {done, {}};
            // The player's score, sent before its log, is ranked now, unless the game has
            // closed or the player's other language has this game slot: both asked in one
            // statement, under both locks.
            lockPlayerKey(db, user);
            std::int64_t closed = 0, elsewhere = 0;
            {
                Query q = db.query("SELECT (SELECT count(*) FROM game_rankings WHERE lang = ? AND game_id = ?), "
                                   "(SELECT count(*) FROM scores WHERE lang = ? AND game_id = ? AND player_id = ? "
                                   "AND replay = ?)",
                                   l->code, *gameId, otherLanguage(l->code), *gameId, *id, std::int64_t{kReplayed});
                if (q.next()) {
                    closed = q.integer(0);
                    elsewhere = q.integer(1);
                }
            }
            if (closed > 0) return {done, {}};
            if (elsewhere > 0) {
                db.exec("UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND player_id = ? AND replay = ?",
                        std::int64_t{kRankedElsewhere}, l->code, *gameId, *id, std::int64_t{kWaiting});
                return {done, {}};
            }
            std::int64_t scoredAt = 0;
            {
                Query q = db.query("UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND player_id = ? "
                                   "AND score = ? AND replay = ? RETURNING at_ms",
                                   std::int64_t{kReplayed}, l->code, *gameId, *id, *replayed, std::int64_t{kWaiting});
                if (!q.next()) return {done, {}};
                scoredAt = q.integer(0);
            }
            scoreRanked(db, c, *id, *replayed);
            return {done, boardsTake(l, *gameId, *id, *replayed, scoredAt)};
    };
    Reply reply = co_await storage_->submit(std::move(work), asio::use_awaitable);
    co_return reply;
}
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------------
// Background loops

void App::start(asio::io_context& io) {
    const std::int64_t now = nowMs();
    if (config_.storage == StorageKind::Sqlite) {
        SqliteDb db(config_.database, false);
        for (auto& l : languages_) {
            auto& boards = static_cast<Leaderboards&>(*l->boards);
            for (int p = 0; p < kPeriodCount; ++p) {
                const auto period = static_cast<Period>(p);
                const std::int64_t key = periodKey(period, now);
                std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> rows;
                Query q = db.query("SELECT player_id, score, at_ms FROM period_best WHERE lang = ? AND period = ? AND pkey = ?",
                                   l->code, std::int64_t{p}, key);
                while (q.next()) rows.emplace_back(q.integer(0), q.integer(1), q.integer(2));
                boards.load(period, key, rows);
            }
        }
        // Ranked scores of games not yet folded into the stored bests (the open one, and
        // any whose window closed while the server was down) join the boards here.
        for (auto& l : languages_) {
            Query q = db.query("SELECT game_id, player_id, score, at_ms FROM scores WHERE lang = ? AND game_id > ? "
                               "AND replay = ?",
                               l->code, foldedThrough(db, l->code), std::int64_t{kReplayed});
            while (q.next()) boardsTake(l.get(), q.integer(0), q.integer(1), q.integer(2), q.integer(3))();
        }
    }
    for (auto& l : languages_) {
        // Games whose window closed while no server ran take no more scores either.
        l->closedThrough = l->schedule.lastEnded(now - config_.finishWindowSeconds * 1000LL);
        l->reviewWords = std::async(std::launch::async, loadReviewWords, config_.wordListsDir, l->code).share();
        asio::co_spawn(io, closeGames(*l), asio::detached);
    }
    asio::co_spawn(io, countOnline(), asio::detached);
    asio::co_spawn(io, forgetWordLogs(), asio::detached);
}

void App::stop() {
    auth_->stop();
    storage_->stop();
}

asio::awaitable<void> App::closeGames(Language& lang) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // Games closed while no server ran, whose ranked scores are not in the stored period
    // bests yet.
    co_await foldClosedGames(lang, lang.closedThrough.load());
    for (;;) {
        const std::int64_t gameId = lang.closedThrough.load() + 1;
        const std::int64_t closeAt = lang.schedule.endMs(gameId) + config_.finishWindowSeconds * 1000LL;
        const std::int64_t wait = closeAt - nowMs();
        if (wait > 0) {
            timer.expires_after(std::chrono::milliseconds(std::min<std::int64_t>(serverClock().wallSpanMs(wait), 60'000)));
            boost::system::error_code ec;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            continue;
        }
        co_await reviewGame(lang, gameId);
        // Every instance closes every game; the first fixes the ranking and the others
        // take it as fixed. The lock waits for the scores being taken, on any instance:
        // the ranking holds each acknowledged score of the game, and none comes after it.
        Language* l = &lang;
        auto fixedHere = std::make_shared<bool>(false);
        Storage::Work work = [this, l, gameId, fixedHere](Db& db) -> Outcome {
                db.lock(gameLockKey(l->code, gameId), true);
                *fixedHere = false;
                std::string text;
                int noLog = 0;
                int noReplay = 0;
                std::vector<std::function<void()>> crossed;
                if (Query q = db.query("SELECT scores FROM game_rankings WHERE lang = ? AND game_id = ?", l->code, gameId);
                    q.next()) {
                    text = q.text(0);
                } else {
                    // A score and its replaying log taken at the same moment on two connections
                    // can each commit without seeing the other; nothing of the game passes
                    // this lock now, so such a score is ranked here.
                    std::vector<std::pair<std::int64_t, std::int64_t>> ranked;
                    {
                        Query q = db.query(
                            "UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND replay = ? AND EXISTS ("
                            "SELECT 1 FROM word_logs w JOIN players p ON p.user_id = w.user_id "
                            "WHERE p.id = scores.player_id AND w.lang = scores.lang AND w.game_id = ? "
                            "AND w.replay_score = scores.score) AND NOT EXISTS (SELECT 1 FROM scores o WHERE "
                            "o.game_id = scores.game_id AND o.player_id = scores.player_id AND o.lang <> scores.lang "
                            "AND o.replay = ?) RETURNING player_id, score, at_ms",
                            std::int64_t{kReplayed}, l->code, gameId, std::int64_t{kWaiting}, dec(gameId),
                            std::int64_t{kReplayed});
                        while (q.next()) {
                            crossed.push_back(boardsTake(l, gameId, q.integer(0), q.integer(1), q.integer(2)));
                            ranked.emplace_back(q.integer(0), q.integer(1));
                        }
                    }
                    for (const auto& [player, score] : ranked) scoreRanked(db, config_, player, score);
                    // Scores still waiting for a word log that replays are left out, marked by why.
                    noReplay = db.exec(
                        "UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND replay = ? AND EXISTS ("
                        "SELECT 1 FROM word_logs w JOIN players p ON p.user_id = w.user_id "
                        "WHERE p.id = scores.player_id AND w.lang = scores.lang AND w.game_id = ?)",
                        std::int64_t{kNoReplay}, l->code, gameId, std::int64_t{kWaiting}, dec(gameId));
                    noLog = db.exec("UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND replay = ?",
                                    std::int64_t{kNoWordLog}, l->code, gameId, std::int64_t{kWaiting});
                    text = rankingJson(db, *l, gameId);
                    db.exec("INSERT INTO game_rankings (lang, game_id, scores, closed_at) VALUES (?, ?, ?, ?)", l->code,
                            gameId, text, nowMs());
                    *fixedHere = true;
                }
                return {ok(json::object()), [l, gameId, noLog, noReplay, crossed = std::move(crossed),
                                             text = std::move(text)]() mutable {
                            for (const auto& take : crossed) take();
                            l->rankings.publish(gameId, std::move(text));
                            std::int64_t seen = l->closedThrough.load();
                            while (seen < gameId && !l->closedThrough.compare_exchange_weak(seen, gameId)) {
                            }
                            if (noLog + noReplay == 0) return;
                            l->leftOutNoLog += noLog;
                            l->leftOutNoReplay += noReplay;
                            std::cerr << "qor-server: game " << gameId << " (" << l->code << "): " << noLog + noReplay
                                      << " scores left out of the ranking, " << noLog << " without a word log and "
                                      << noReplay << " whose word log does not replay; since the start "
                                      << l->leftOutNoLog + l->leftOutNoReplay << '\n';
                        }};
        };
        const Reply r = co_await storage_->submit(std::move(work), asio::use_awaitable);
        if (r.status == status::ok) {
            metrics::gameClosed(static_cast<double>(nowMs() - closeAt) / 1000);
            // Whichever instance fixed the ranking stores the bests; one that died on the way
            // leaves its game to the next closing.
            co_await foldClosedGames(lang, gameId - 1);
            if (*fixedHere) co_await foldGame(lang, gameId);
        } else {
            timer.expires_after(std::chrono::seconds(1));
            boost::system::error_code ec;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
        }
    }
}

asio::awaitable<void> App::foldClosedGames(Language& lang, std::int64_t through) {
    Language* l = &lang;
    std::vector<std::int64_t> games;
    Storage::Work work = [l, through, &games](Db& db) -> Outcome {
        games.clear();
        Query q = db.query("SELECT DISTINCT game_id FROM scores WHERE lang = ? AND game_id > ? AND game_id <= ? "
                           "AND replay = ? ORDER BY game_id",
                           l->code, foldedThrough(db, l->code), through, std::int64_t{kReplayed});
        while (q.next()) games.push_back(q.integer(0));
        return {ok(json::object()), {}};
    };
    const Reply r = co_await storage_->submit(std::move(work), asio::use_awaitable);
    if (r.status != status::ok) co_return;
    for (const std::int64_t g : games) co_await foldGame(lang, g);
}

asio::awaitable<void> App::foldGame(Language& lang, std::int64_t gameId) {
    // In slices of players, so that the storage's other work never waits long behind it.
    // A slice done twice changes nothing: a best is only replaced by a higher score.
    Language* l = &lang;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (std::optional<std::int64_t> after = -1; after;) {
        std::optional<std::int64_t> upTo;
        Storage::Work work = [l, gameId, from = *after, &upTo](Db& db) -> Outcome {
            {
                Query q = db.query("SELECT player_id FROM scores WHERE lang = ? AND game_id = ? AND player_id > ? "
                                   "ORDER BY player_id LIMIT 1 OFFSET ?",
                                   l->code, gameId, from, kFoldSlice - 1);
                upTo = q.next() ? std::optional<std::int64_t>(q.integer(0)) : std::nullopt;
            }
            const std::int64_t endMs = l->schedule.endMs(gameId);
            for (int p = 0; p < kPeriodCount; ++p) {
                db.exec("INSERT INTO period_best (lang, period, pkey, player_id, score, at_ms) "
                        "SELECT lang, CAST(? AS BIGINT), CAST(? AS BIGINT), player_id, score, at_ms FROM scores "
                        "WHERE lang = ? AND game_id = ? AND replay = ? AND player_id > ? AND player_id <= ? "
                        "ON CONFLICT (lang, period, pkey, player_id) DO UPDATE SET score = excluded.score, "
                        "at_ms = excluded.at_ms WHERE excluded.score > period_best.score",
                        std::int64_t{p}, periodKey(static_cast<Period>(p), endMs), l->code, gameId,
                        std::int64_t{kReplayed}, from, upTo.value_or(std::numeric_limits<std::int64_t>::max()));
            }
            if (!upTo) {
                db.exec("INSERT INTO period_folds (lang, game_id) VALUES (?, ?) ON CONFLICT (lang) DO UPDATE SET "
                        "game_id = CASE WHEN excluded.game_id > period_folds.game_id THEN excluded.game_id "
                        "ELSE period_folds.game_id END",
                        l->code, gameId);
            }
            return {ok(json::object()), {}};
        };
        const Reply r = co_await storage_->submit(std::move(work), asio::use_awaitable);
        if (r.status == status::ok) {
            after = upTo;
            continue;
        }
        timer.expires_after(std::chrono::seconds(1));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

asio::awaitable<void> App::forgetWordLogs() {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        // In slices, so that the storage's other work never waits long behind it; every
        // instance does it, each slice is whatever is left.
        const std::int64_t before = nowMs() / 1000 - std::int64_t{config_.wordLogDays} * 86'400;
        for (int removed = kForgetSlice; removed == kForgetSlice;) {
            Storage::Work work = [before, &removed](Db& db) -> Outcome {
                removed = db.exec("DELETE FROM word_logs WHERE id IN (SELECT id FROM word_logs WHERE at < ? LIMIT ?)",
                                  before, std::int64_t{kForgetSlice});
                return {ok(json::object()), {}};
            };
            const Reply r = co_await storage_->submit(std::move(work), asio::use_awaitable);
            if (r.status != status::ok) break;
        }
        timer.expires_after(std::chrono::hours(1));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

asio::awaitable<void> App::countOnline() {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    bool redisDown = false;
    for (bool first = true;; first = false) {
        // Redis's boards are looked at once at the start, then every few seconds.
        if (!first) {
            timer.expires_after(std::chrono::seconds(5));
            boost::system::error_code ec;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
        }
        const std::int64_t now = nowMs();
        const std::int64_t window = config_.onlineWindowSeconds * 1000LL;
        if (!languages_[0]->redisBoards) {
            for (auto& l : languages_) l->online.recount(now, window);
            continue;
        }
        std::vector<std::vector<std::pair<std::string, std::int64_t>>> seen;
        std::vector<RedisBoards*> boards;
        for (auto& l : languages_) {
            seen.push_back(l->online.takeSeen());
            boards.push_back(l->redisBoards);
        }
        auto job = [this, seen = std::move(seen), boards, now, window](Db& db) {
            if (keepBoards(db, redis_, boards, now)) {
                std::cerr << "qor-server: the leaderboards were rebuilt in Redis from the database\n";
            }
            std::vector<std::int64_t> counts;
            for (std::size_t i = 0; i < languages_.size(); ++i) {
                counts.push_back(backend::countOnline(redis_, languages_[i]->code, seen[i], now, window));
            }
            return counts;
        };
        try {
            const std::vector<std::int64_t> counts = co_await storage_->read(std::move(job));
            for (std::size_t i = 0; i < counts.size(); ++i) languages_[i]->online.set(counts[i]);
            if (redisDown) std::cerr << "qor-server: Redis answers again\n";
            redisDown = false;
        } catch (const std::exception& e) {
            if (!redisDown) std::cerr << "qor-server: " << logLine(e.what()) << '\n';
            redisDown = true;
        }
    }
}

}  // namespace backend
