// The profile and joker routes: registration, statistics, names, joker uses and packs,
// referrals.
#include "routes/app.h"
#include "routes/forms.h"
#include "routes/players.h"

#include "name_rule.h"
#include "player_stats.h"
#include "words/play_pace.h"

#include <iostream>
#include <random>

namespace backend {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using namespace routes;

namespace {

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
    if (!cps) return errorReply(ErrorCode::NameCharacters, "the name has characters that are not allowed");
    if (cps->size() < std::size_t{kMinNameLength} || cps->size() > std::size_t{kMaxNameLength}) {
        return errorReply(ErrorCode::NameLength, kNameLengthMessage);
    }
    for (std::size_t i = 0; i < cps->size(); ++i) {
        const char32_t c = (*cps)[i];
        const bool badSpace = c == U' ' && (i == 0 || i + 1 == cps->size() || (*cps)[i - 1] == U' ');
        if (!nameCodePointAllowed(c) || badSpace) {
            return errorReply(ErrorCode::NameCharacters, "the name has characters that are not allowed");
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
        return {{}, jokerErrorReply(ErrorCode::NoVideoReceipt, "no receipt of a video this player watched")};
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

}  // namespace

// ---------------------------------------------------------------------------------
// Profile routes

asio::awaitable<Reply> App::registerUser(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    if (userId.error) co_return *userId.error;
    if (!printableAscii(userId.value)) co_return malformed("userId");
    // Every registration is held to the minimum version: one without a version is an
    // app too old to send it.
    if (!form.contains("buildVersion")) {
        co_return errorReply(ErrorCode::UpdateRequired, "a newer version of the app is required");
    }
    Field build = field(form, "buildVersion");
    if (build.error) co_return *build.error;
    const auto version = decimal(build.value, std::numeric_limits<std::int32_t>::max());
    if (!version) co_return malformed("buildVersion");
    if (*version < config_.minBuildVersion) {
        co_return errorReply(ErrorCode::UpdateRequired, "a newer version of the app is required");
    }
    if (config_.maintenance) co_return errorReply(ErrorCode::Maintenance, config_.errorMessageEP26);

    const Config& c = config_;
    const std::string prefix = lang.code == "tr" ? "Oyuncu" : "Player";
    const std::string online = dec(lang.online.valueWith(userId.value));
    const auto share = c.shareMessages.find(lang.code);
    const std::string shareMessage = share != c.shareMessages.end() ? share->second : c.shareMessages.at("en");
    Storage::Work work = [&c, ids = &playerIds_, user = userId.value, prefix, online, shareMessage](Db& db) -> Outcome {
            // Only the authentication service makes user ids; a made-up one (or the
            // settings' default id) creates no player.
            if (!auth::issuedUserId(db, user)) {
                return {errorReply(ErrorCode::UserIdNotIssued, "the user id was not issued by the authentication service"), {}};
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
            if (player->suspended) return {errorReply(ErrorCode::Suspended, c.errorMessageEP27), {}};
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
                    // An app registers as it starts: its game's score and word log find the
                    // player's id without a read.
                    [ids, user, id = player->id] { ids->keep(user, id); }};
    };
    Reply reply = co_await store(*storage_, std::move(work));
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
            if (!q.next()) return {{"errorCode", errorCodeText(ErrorCode::UnknownPlayerStats)}, {"errorMessage", "unknown player"}};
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
    co_return errorReply(ErrorCode::StatsUnavailable, "statistics are not available");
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
    co_return errorReply(ErrorCode::StatsUnavailable, "statistics are not available");
}

asio::awaitable<Reply> App::updateUser(Language&, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    if (userId.error) co_return *userId.error;
    const auto nameIt = form.find("userName");
    if (nameIt == form.end() || !nameIt->is_string()) co_return *field(form, "userName").error;
    const std::string name = nameIt->get<std::string>();
    if (name.size() > kMaxField) co_return errorReply(ErrorCode::NameLength, kNameLengthMessage);
    if (auto bad = checkName(name)) co_return *bad;
    Storage::Work work = [user = userId.value, name](Db& db) -> Outcome {
            const Reply taken = errorReply(ErrorCode::NameTaken, "the name is taken");
            const auto id = playerId(db, user);
            if (!id) return {errorReply(ErrorCode::UnknownPlayer, "unknown player"), {}};
            if (Query q = db.query("SELECT 1 FROM players WHERE name = ? AND id <> ?", name, *id); q.next()) return {taken, {}};
            try {
                db.exec("UPDATE players SET name = ? WHERE id = ?", name, *id);
            } catch (const ConflictError&) {
                // Taken by another instance since the look above.
                return {taken, {}};
            }
            return {ok({{"okMessage", "name changed"}, {"userName", name}}), {}};
    };
    Reply reply = co_await store(*storage_, std::move(work));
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
            if (!p) return {jokerErrorReply(ErrorCode::JokerOfUnknownPlayer, "unknown player"), {}};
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
    Reply reply = co_await store(*storage_, std::move(work));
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
        co_return jokerErrorReply(ErrorCode::UnknownPack, "unknown pack");
    }
    std::string friendUid;
    if (*kind == 8)
        if (auto bad = tokenOwner(form, friendUid)) co_return *bad;
    Storage::Work work = *kind == 8 ? referralWork(userId.value, transId.value, friendUid, remote)
                                   : videoPackWork(userId.value, transId.value, caller);
    Reply reply = co_await store(*storage_, std::move(work));
    co_return reply;
}
#pragma GCC diagnostic pop

std::optional<Reply> App::tokenOwner(const Form& form, std::string& uid) const {
    Field token = field(form, "idToken", 4096);
    if (token.error) return token.error;
    const auto claims = auth_->verifyIdToken(token.value);
    if (!claims) return errorReply(ErrorCode::PackTokenNotValid, "the ID token is not valid");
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
            if (!p) return {jokerErrorReply(ErrorCode::JokerOfUnknownPlayer, "unknown player"), {}};
            const std::int64_t now = nowMs() / 1000;
            if (!packTaken(db, key) && videoPacksToday(db, p->id, now) >= perDay) {
                return {jokerErrorReply(ErrorCode::NoMoreVideoPacks, "no more video packs today"),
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
            if (!p) return {jokerErrorReply(ErrorCode::JokerOfUnknownPlayer, "unknown player"), {}};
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

}  // namespace backend
