// The envelope: the entry script per language, the route in "r", the encrypted form, the
// check of who a route acts for, and the routes of the modules (authentication, advertising,
// links) and of the test clock.
#include "routes/app.h"
#include "routes/forms.h"

#include "metrics.h"
#include "play_files.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace backend {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using namespace routes;

// ---------------------------------------------------------------------------------
// Envelope and dispatch

App::App(Config config, std::array<GameContent, 2> contents, std::unique_ptr<Storage> storage,
         std::optional<RedisAddress> redis)
    : config_(std::move(config)), key_(formKey(config_.passphrase)), redis_(std::move(redis)), storage_(std::move(storage)) {
    // Each language gets its own copy of this schedule. The order of `contents` is fixed by these
    // two lines: element 0 is Turkish and element 1 English. Swapped elements would compile and
    // serve the wrong letters.
    const Schedule schedule(config_.scheduleEpoch);
    languages_[0] = std::make_unique<Language>("tr", schedule, std::move(contents[0]));
    languages_[1] = std::make_unique<Language>("en", schedule, std::move(contents[1]));
    for (auto& l : languages_) {
        l->online.setLimit(static_cast<std::size_t>(config_.onlineMaxPlayers));
        // The word file is chosen by version and language code. Reading it goes through the stream
        // without an error check; an empty dictionary is reported below, and the server still
        // starts.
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
    if (redis_) {
        // The configured seconds go to the codec in milliseconds, the unit of the server's clock;
        // the LL keeps the product in 64 bits.
        const RankCodec codec(schedule, config_.finishEarlySeconds * 1000LL, config_.finishWindowSeconds * 1000LL);
        for (auto& l : languages_) {
            auto boards = std::make_unique<RedisBoards>(l->code, *redis_, codec);
            // `redisBoards` is a second, non-owning pointer to the object that `boards` owns. It
            // is taken before the move and stays null without Redis, so it also tells which kind
            // of leaderboard is in use.
            l->redisBoards = boards.get();
            l->boards = std::move(boards);
        }
    } else {
        for (auto& l : languages_) l->boards = std::make_unique<Leaderboards>();
    }
    // `storage_` is already set by the initializer list, so the services can take a reference to
    // it here. The parameters `redis` and `storage` have been moved from by now; use the members.
    auth_ = std::make_unique<auth::Service>(config_.auth,
                                            auth::Surroundings{config_.bindAddress, config_.port, config_.database, redis_},
                                            *storage_);
    // The links service gets a function, not a string, so the public base is asked of `auth_` at
    // the time of the call. `auth_` must therefore be in place before the first call.
    links_ = std::make_unique<links::Service>(config_.links, *storage_, [this] { return auth_->publicBase(); });
    ads_ = std::make_unique<ads::Network>(config_.ads, config_.database);
    playFiles_ = std::make_unique<play::Files>(config_.webDir);
}

// Defined here and not in the header, where `play::Files` is only declared: destroying its
// unique_ptr needs the full type from play_files.h.
App::~App() = default;

std::int64_t gameLockKey(std::string_view lang, std::int64_t gameId) {
    // The language fills the bits above the low 32 and the game id the low ones, so the two
    // languages' keys for one game differ: game 5 gives 4294967301 for "tr" and 8589934597 for
    // "en". This holds for ids from 0 up to 32 bits; `finish` refuses larger or negative ones
    // before it locks.
    return (std::int64_t{lang == "tr" ? 1 : 2} << 32) | gameId;
}

std::size_t App::bodyLimit(std::string_view target) const {
    // The query is cut off first, so "/log/words?x=1" still gets the larger limit. Without a '?',
    // find returns npos and substr keeps the whole target.
    return target.substr(0, target.find('?')) == kWordLogPath ? kMaxWordLogBody : kMaxBody;
}

std::string_view App::loggedTarget(std::string_view target) const {
    // The result is a view into `target`, so it must not outlive the request's text.
    return target.starts_with(auth::kRoutePrefix) ? target.substr(0, target.find('?')) : target;
}

std::optional<Reply> App::file(std::string_view path, std::string_view acceptEncoding, std::string_view ifNoneMatch) {
    // None tells the caller that the path is not one of the browser build's, and the request goes
    // on to the routes.
    if (!play::owns(path)) return std::nullopt;
    const auto asked = std::chrono::steady_clock::now();
    Reply reply = playFiles_->serve(path, acceptEncoding, ifNoneMatch);
    // These requests do not pass through `handle`, so they are timed and counted here.
    metrics::request(path, static_cast<unsigned>(reply.status),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    return reply;
}

Reply App::tooLarge(std::string_view target) const {
    // The authentication routes have their own error form, which their clients expect for this
    // refusal too.
    if (target.starts_with(auth::kRoutePrefix)) return auth::failure(status::payload_too_large, engine::AuthErrorKind::General, "body too large");
    return errorReply(ErrorCode::BodyTooLarge, "body too large");
}

Language* App::language(std::string_view code) {
    for (auto& l : languages_) {
        if (l->code == code) return l.get();
    }
    // Null for an unknown code, which the caller must check. A found pointer stays valid as long
    // as the App, since the constructor alone fills the array.
    return nullptr;
}

asio::awaitable<Reply> App::handle(verb method, std::string_view target, std::string body, std::string remote,
                                   std::string authorization) {
    const auto arrived = std::chrono::steady_clock::now();
    Reply r;
    try {
        Caller caller;
        // A missing or invalid token refuses nothing here: `caller` just stays empty, and the
        // routes that need a player refuse later. Routes open to anyone thus still work with an
        // expired token.
        if (const auto token = auth::bearerToken(authorization)) {
            if (const auto claims = auth_->verifyIdToken(*token)) caller = claims->uid;
        }
        const std::string_view path = target.substr(0, target.find('?'));
        // The links' routes are matched before `dispatch`, which would answer their paths as
        // unknown addresses.
        if (links::Service::owns(path)) r = co_await links_->handle(method, path, std::move(body), caller, remote);
        else r = co_await dispatch(method, target, std::move(body), caller, remote);
    } catch (const std::exception& e) {
        // The exception's text goes to the log alone; the client gets a fixed message. Catching
        // here also lets a failed request reach the logging and metrics below.
        std::cerr << "qor-server: internal error: " << logLine(e.what()) << '\n';
        r = errorReply(ErrorCode::InternalError, "internal error");
    }
    if (static_cast<unsigned>(r.status) >= 400) {
        // The route and the error code only: never the body or what it decrypts to.
        std::string code;
        // Parsed without exceptions, since a reply need not be JSON: anything but an object leaves
        // the code empty. The second name, "errCode", is the one the joker routes use.
        if (const json j = json::parse(r.text(), nullptr, false); j.is_object()) {
            code = j.value("errorCode", j.value("errCode", ""));
        }
        const std::string_view shown = loggedTarget(target);
        std::cerr << "qor-server: " << static_cast<unsigned>(r.status) << ' ' << logLine(code) << ' '
                  << boost::beast::http::to_string(method) << ' ' << logLine(shown) << " from " << logLine(remote)
                  << '\n';
    }
    metrics::request(target, static_cast<unsigned>(r.status),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count());
    co_return r;
}

void App::writeOnlineCounts(std::string& out) const {
    // The Prometheus text format wants HELP and TYPE once per metric, so they stand before the
    // loop and the languages differ by label only.
    out += "# HELP qor_online_players Players counted online, by language.\n# TYPE qor_online_players gauge\n";
    for (const auto& l : languages_) out += "qor_online_players{lang=\"" + l->code + "\"} " + std::to_string(l->online.value()) + "\n";
}

Reply App::testClock(verb method, std::string_view body) {
    if (method == verb::post) {
        const json j = json::parse(body, nullptr, false);
        const json* advance = j.is_object() ? &j["advanceMs"] : nullptr;
        // 366 days are 31,622,400,000 ms, more than 32 bits hold. The clock moves forward only: a
        // negative step is refused below.
        constexpr std::int64_t kYearMs = 366LL * 86'400'000;
        if (advance == nullptr || !advance->is_number_integer() || advance->get<std::int64_t>() < 0 ||
            advance->get<std::int64_t>() > kYearMs) {
            return errorReply(ErrorCode::NotJsonObject, "send {\"advanceMs\": N}, N from 0 to a year");
        }
        return ok({{"nowMs", advanceTestClock(advance->get<std::int64_t>())}});
    }
    if (method != verb::get) return errorReply(ErrorCode::WrongMethod, "use GET or POST");
    return ok({{"nowMs", nowMs()}});
}

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::dispatch(verb method, std::string_view target, std::string body, const Caller& caller,
                                     const std::string& remote) {
    // With no '?', `q` is npos: the path is then the whole target, and the query must be set empty
    // by hand, because npos + 1 wraps to 0 and would give the whole target again.
    const auto q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);

    // The module sees its path without the prefix.
    if (path.starts_with(auth::kRoutePrefix)) {
        co_return co_await auth_->handle(method, path.substr(auth::kRoutePrefix.size()), query, std::move(body), remote);
    }
    if (path.starts_with(ads::kRoutePrefix)) {
        // Unlike the authentication service, this one answers without suspending, so there is
        // nothing to await.
        co_return ads_->handle(method, path.substr(ads::kRoutePrefix.size()), body, caller);
    }

    // With the test clock off, the path falls through and ends as an unknown address, like one
    // that does not exist.
    if (path == kTestClockPath && testClockOn()) co_return testClock(method, body);

    if (path == kWordLogPath) {
        if (method != verb::post) co_return errorReply(ErrorCode::WrongMethod, "use POST");
        co_return co_await wordLog(body, caller);
    }

    // "/<lang>/index.php"
    Language* lang = nullptr;
    // For "/tr/index.php", 13 characters, the last 10 are "/index.php" and the 13 - 11 = 2 after
    // the first slash are "tr". The length check comes first so that neither subtraction can wrap,
    // and it asks for at least one character of language.
    if (path.size() > 11 && path.front() == '/' && path.substr(path.size() - 10) == "/index.php") {
        lang = language(path.substr(1, path.size() - 11));
    }
    if (lang == nullptr) co_return errorReply(ErrorCode::UnknownAddress, "unknown language or address");

    std::optional<std::string> route;
    // Other parameters are skipped, and the last "r" wins: "x=1&r=a&r=b" gives "b". `route` stays
    // empty when there is none, which is refused as an unknown route.
    for (std::string_view rest = query; !rest.empty();) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.substr(0, 2) == "r=") route = urlDecode(pair.substr(2));
    }
    // A route that acts for a player (changes or reveals the data of the form's "userId")
    // runs only for that player's ID token. The joker pack route decides by the pack.
    enum class Acting { No, ForPlayer, ForPlayerJoker };
    // A new route is added as a row here. `acting` decides whether `runRoute` checks the ID token
    // and which error member a refusal uses, so a route that touches a player's data must not be
    // left at No unless it checks the caller itself.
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
    if (entry == nullptr) co_return errorReply(ErrorCode::UnknownRoute, "unknown route");
    if (method != entry->method) {
        co_return errorReply(ErrorCode::WrongMethod, entry->method == verb::get ? "use GET" : "use POST");
    }
    // GET routes skip `runRoute` and its token check and get an empty form, so they must be ones
    // with Acting::No, as both are now.
    if (method == verb::get) co_return co_await (this->*entry->handler)(*lang, json::object(), caller, remote);
    // This must come before the handler is used, because the row's handler is null. `finish` also
    // decodes the body, checks the player and counts them online itself, so the row's last two
    // values are not read.
    if (entry->name == "game/finish") co_return co_await finish(*lang, body, caller);

    // `form` lives in this coroutine's frame, which keeps the references given to `runRoute` valid
    // while it is awaited.
    const DecodedForm form = decodeForm(body, key_);
    if (!form) co_return formRefused(form.error);
    Reply reply = co_await runRoute(entry->handler, entry->acting != Acting::No, entry->acting == Acting::ForPlayerJoker,
                                    *lang, form.fields, caller, remote);
    // Counted after the route has run, since the reply shows whether the id was accepted.
    if (entry->countsOnline) countOnline(*lang, form.fields, reply);
    co_return reply;
}
#pragma GCC diagnostic pop

// The form, caller and remote come by reference, so the result must be awaited while they live, as
// `dispatch` does.
asio::awaitable<Reply> App::runRoute(Handler handler, bool actsForPlayer, bool jokerRoute, Language& lang,
                                     const Form& form, const Caller& caller, const std::string& remote) {
    // Checked before the route: one that acts for a player runs only for their ID token.
    std::optional<Reply> refused;
    if (actsForPlayer) refused = refuseUnlessPlayer(form, caller, jokerRoute);
    if (refused) co_return *refused;
    co_return co_await (this->*handler)(lang, form, caller, remote);
}

void App::countOnline(Language& lang, const Form& form, const Reply& reply) {
    // A missing or non-string id is passed over silently; the reply is already made. `finish`,
    // which has no JSON tree, calls the other overload directly.
    if (const auto it = form.find("userId"); it != form.end() && it->is_string()) {
        countOnline(lang, it->get_ref<const std::string&>(), reply);
    }
}

void App::countOnline(Language& lang, const std::string& userId, const Reply& reply) {
    // Any id in a form is not a player: only a success of the player's own route counts.
    const std::string_view text = reply.text();
    // The status alone does not decide: a body that opens with an error member is a failure even
    // under status 200. The match is on exact text, so an error reply must keep that member first
    // and without spaces.
    if (reply.status != status::ok || text.starts_with(R"({"errorCode")") || text.starts_with(R"({"errCode")")) return;
    lang.online.touch(userId, nowMs());
}

}  // namespace backend
