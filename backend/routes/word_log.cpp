// The word log of a finished game: stored, and replayed against the dictionary to rank
// its score.
#include "routes/app.h"
#include "routes/forms.h"
#include "routes/players.h"
#include "routes/scores.h"

#include "metrics.h"
#include "platform/json_parse.h"
#include "words/log_replay.h"
#include "words/play_pace.h"

#include <cmath>
#include <iostream>

namespace backend {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using namespace routes;

namespace {

constexpr std::size_t kMaxWordLogField = 200 * 1024;

// The records of a word log; none when one of them is not a record of the client's.
std::optional<std::vector<words::LoggedWord>> loggedWords(const json& log) {
    const auto list = log.find("words");
    if (list == log.end() || !list->is_array() || list->size() > words::kMaxLoggedWords) return std::nullopt;
    std::vector<words::LoggedWord> out;
    out.reserve(list->size());
    for (const json& w : *list) {
        if (!w.is_object()) return std::nullopt;
        const auto get = [&w](const char* name) -> const json* {
            const auto it = w.find(name);
            return it == w.end() ? nullptr : &*it;
        };
        const json* kelime = get("kelime");
        const json* accepted = get("accepted");
        const json* cheated = get("cheated");
        const json* combo = get("combo_val");
        const json* ts = get("relative_ts");
        const json* raw = get("raw_pts");
        const json* pts = get("pts");
        if (!kelime || !kelime->is_string() || kelime->get_ref<const std::string&>().size() > kMaxField) return std::nullopt;
        if (!accepted || !accepted->is_boolean() || !cheated || !cheated->is_boolean()) return std::nullopt;
        const auto whole = [](const json* v) { return v && v->is_number_integer() && std::abs(v->get<std::int64_t>()) < 1'000'000; };
        if (!whole(combo) || !whole(ts) || !whole(raw) || !pts || !pts->is_number()) return std::nullopt;
        const double points = pts->get<double>();
        if (!std::isfinite(points)) return std::nullopt;
        out.push_back({kelime->get<std::string>(), accepted->get<bool>(), cheated->get<bool>(), combo->get<int>(),
                       ts->get<int>(), raw->get<int>(), points});
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Word log

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::wordLog(const Form& form, const Caller& caller) {
    Field data = field(form, "data", kMaxWordLogField);
    if (data.error) co_return *data.error;
    const engine::JsonParse parsed = engine::parseJson(data.value, engine::JsonShape::Object);
    if (!parsed) co_return malformed("data");
    const json& log = parsed.value;
    const auto text = [&](const char* name) {
        const auto it = log.find(name);
        return it != log.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // The log speaks for the player it names: it decides whether their score is ranked.
    if (auto refused = refuseStranger(caller, text("user_id"), false)) co_return *refused;
    const std::string user = logLine(text("user_id"));
    const std::string game = logLine(text("game_id"));
    const std::string code = logLine(text("lang"));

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
            const auto words = loggedWords(log);
            // The jokers the log shows were spent, as the server noted them, while the game ran.
            words::JokersHeld held{0, 0};
            if (id && words) {
                const std::int64_t slack = (config_.finishEarlySeconds + config_.finishWindowSeconds) * 1000LL;
                auto uses = [l, p = *id, g = *gameId, slack](Db& db) { return jokersUsed(db, p, *l, g, slack); };
                held = co_await storage_->read(std::move(uses));
            }
            const words::Replay r =
                words ? words::replayWordLog(words::letterTable(l->code), l->content.game(*gameId)->letters,
                                             [l](std::string_view w) { return l->dictionary.containsWord(w); }, *words,
                                             held)
                      : words::Replay{false, 0, "records that are not the word log's"};
            if (r.ok) {
                replayed = r.score;
            } else {
                std::cerr << "qor-server: a word log of game " << *gameId << " (" << l->code
                          << ") does not replay: " << logLine(r.why) << '\n';
            }
        }
    }
    const Reply done = ok({{"okMessage", "logged"}});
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
            if (gameClosed(db, l->code, *gameId)) return {done, {}};
            if (!id) return {done, {}};
            // The player's score, sent before its log, is ranked now, unless the player's
            // other language has this game slot.
            lockPlayerKey(db, user);
            if (rankedElsewhere(db, l->code, *gameId, *id)) {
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
    Reply reply = co_await store(*storage_, std::move(work));
    co_return reply;
}
#pragma GCC diagnostic pop

}  // namespace backend
