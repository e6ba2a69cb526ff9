// Attacks on a real qor-server on a loopback port, each refused: acting for another player
// without their ID token, rewards that were not earned, scores that no word log bears out,
// and a registration that leaves out what it is checked by.
#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/crypto.h"
#include "auth/tokens.h"
#include "test_server.h"
#include "words/play_pace.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

// A server whose game 0 ends `secondsToEnd` from now and takes its scores all game long.
struct Attacked {
    // Both lengths the tests pass, 60 and 8 seconds, lie inside the 150 of finishEarlySeconds, so
    // a finish sent right after the start is not turned away for coming too early.
    explicit Attacked(std::int64_t secondsToEnd)
        : server(dir.path(), {{"finishEarlySeconds", 150}}, gameZeroEndsIn(secondsToEnd)) {
        server.start();
    }
    // The directory comes before the server because members are built in this order and the
    // server's initializer reads dir.path(). Destruction runs the other way, so the server goes
    // before the directory it works in.
    TempDir dir;
    ServerProcess server;

    // A new player, registered.
    [[nodiscard]] std::string player() const {
        const std::string u = server.newUserId();
        const HttpResult r = server.post("en", "profile/register", {{"userId", u}, {"buildVersion", "7"}});
        EXPECT_EQ(r.status, 200) << r.body;
        return u;
    }
    // Issued user ids are letters and digits only, so they stand in SQL text as they are.
    [[nodiscard]] std::string sql(const std::string& query) const { return queryText(server.database(), query); }
    // What the server keeps of a player, and what it holds in their name.
    [[nodiscard]] std::string stateOf(const std::string& user) const {
        // All of it is joined into one string so that a single comparison before and after a
        // series of requests catches a change in any part. Scores and packs hang on the numeric
        // id, word logs on the text user id. A column added here must not be NULL, because || with
        // NULL makes the whole result NULL.
        return sql("SELECT name || '|' || joker_lock || '|' || joker_2x || '|' || joker_letter || '|' || jokers_used "
                   "|| '|' || games_played || '|' || total_score || '|' || top_score || '|' || last_gift_day "
                   "|| '|' || (SELECT count(*) FROM scores WHERE player_id = p.id) "
                   "|| '|' || (SELECT count(*) FROM word_logs WHERE user_id = p.user_id) "
                   "|| '|' || (SELECT count(*) FROM joker_packs WHERE player_id = p.id) "
                   "FROM players p WHERE user_id = '" + user + "'");
    }
    [[nodiscard]] std::string jokers(const std::string& user) const {
        return sql("SELECT joker_lock || '|' || joker_2x || '|' || joker_letter FROM players WHERE user_id = '" + user + "'");
    }
};

std::string form(const FormFields& fields) { return encodeForm(fields, formKey(kPassphrase)); }

std::string route(const std::string& lang, const std::string& name) { return "/" + lang + "/index.php?r=" + name; }

// The error member of a refusal; a refusal carries nothing else but its message.
std::string refusal(const HttpResult& r) {
    // Problems come back as text instead of failing here, so the caller's comparison with the
    // expected code fails and prints them. A reply of errorCode "EA1" and a message gives "EA1";
    // the same reply with a further member jokers gives "it carries jokers", which equals no code.
    if (!r.json.is_object()) return "not JSON: " + r.body;
    for (const auto& [key, value] : r.json.items()) {
        if (key != "errorCode" && key != "errCode" && key != "errorMessage") return "it carries " + key;
    }
    return r.json.value("errorCode", r.json.value("errCode", ""));
}

// Eight requests go out with six wrong tokens each, 48 refusals in all, between two snapshots of
// the victim. The same bodies then run once with the right token, which shows that the token was
// the only ground for refusing them.
TEST(Attacks, ActingForAnotherPlayerWithoutTheirTokenIsRefusedAndChangesNothing) {
    const Attacked s(60);
    const std::string victim = s.player(), attacker = s.player();
    const backend::auth::Tokens ours(s.server.signingKey());
    const backend::auth::Tokens theirs("a key that is not the server's, 32+ chars");
    const std::int64_t now = nowSeconds();
    const json log = playedLog(victim, "en", 0, wordsOfGame("en", 0, 2));
    // The receipt is real and earned with the victim's own token, so the pack request has nothing
    // wrong but its sender, and it grants a pack in the final run.
    const std::string receipt = test_support::watchVideo(s.server.port(), s.server.idTokenOf(victim));

    // The victim's requests as captured on the way: the cipher gives the same bytes each time.
    const struct {
        const char* name;
        std::string target, body;
    } requests[] = {
        {"rename", route("en", "profile/updateUser"), form({{"userId", victim}, {"userName", "Taken Over"}})},
        {"use a joker", route("en", "profile/useJoker"), form({{"userId", victim}, {"type", "joker2x"}})},
        {"finish", route("en", "game/finish"),
         form({{"userId", victim}, {"score", std::to_string(logScore(log))}, {"gameId", "0"}})},
        {"word log", "/log/words", form({{"data", log.dump()}})},
        {"statistics", route("en", "profile/getUser"), form({{"userId", victim}})},
        {"ranks", route("en", "game/topScores"), form({{"userId", victim}, {"scoreType", "4"}})},
        {"video pack", route("en", "profile/getJokerPack"), form({{"userId", victim}, {"enum", "1"}, {"transId", receipt}})},
        {"registration", route("tr", "profile/register"), form({{"userId", victim}, {"buildVersion", "7"}})},
    };
    // EA2 is expected only for a token that is valid but names somebody else; whatever does not
    // hold as an ID token gives EA1. The expired one was issued 7200 seconds ago for 3600, so it
    // ran out an hour ago.
    const struct {
        const char* name;
        std::string token, code;
    } tokens[] = {
        {"no token", "", "EA1"},
        {"the attacker's own token", s.server.idTokenOf(attacker), "EA2"},
        {"the victim's token, expired", ours.idToken(victim, now - 7200, 3600), "EA1"},
        {"the victim's token signed with another key", theirs.idToken(victim, now, 3600), "EA1"},
        {"a provider token for the victim's id", ours.providerToken(victim, {"email"}, now, 3600), "EA1"},
        {"not a token", "a.b.c", "EA1"},
    };
    const std::string before = s.stateOf(victim);
    for (const auto& request : requests) {
        for (const auto& token : tokens) {
            const HttpResult r =
                s.server.raw("POST", request.target, request.body, "application/x-www-form-urlencoded", token.token);
            EXPECT_EQ(r.status, 401) << request.name << " with " << token.name << ": " << r.body;
            EXPECT_EQ(refusal(r), token.code) << request.name << " with " << token.name;
        }
    }
    EXPECT_EQ(s.stateOf(victim), before) << "nothing changed";

    // The same bytes with the victim's own token do what they say.
    for (const auto& request : requests) {
        const HttpResult r = s.server.raw("POST", request.target, request.body, "application/x-www-form-urlencoded",
                                          s.server.idTokenOf(victim));
        EXPECT_EQ(r.status, 200) << request.name << ": " << r.body;
    }
    EXPECT_EQ(s.sql("SELECT name FROM players WHERE user_id = '" + victim + "'"), "Taken Over");
    // A new player holds 3|2|1. The joker used takes one 2x, giving 3|1|1, and the pack adds one
    // of each, giving 4|2|2.
    EXPECT_EQ(s.jokers(victim), "4|2|2") << "a joker 2x used, a pack of one each";
    EXPECT_EQ(s.sql("SELECT games_played FROM players WHERE user_id = '" + victim + "'"), "1");
}

TEST(Attacks, VideoPacksOnlyForVideosWatchedToTheEndOncePerReceiptAndWithinTheDay) {
    const Attacked s(60);  // videoPacksPerDay 3 in the tests' settings
    const std::string viewer = s.player(), other = s.player();
    const std::string token = s.server.idTokenOf(viewer);
    const std::uint16_t port = s.server.port();
    const auto ads = [&](const std::string& operation, const json& body, const std::string& idToken) {
        return s.server.raw("POST", "/ads/v1/" + operation, body.dump(), "application/json", idToken);
    };
    // A video reported as soon as it starts earns nothing; reported once it has run its
    // length (below), it earns a receipt each time, and the video one pack.
    const std::string ticket = ads("rewarded/start", json::object(), token).json.value("ticket", "");
    // Sent straight after the start, with nothing in between, because the refusal depends on the
    // video still running.
    const HttpResult cutShort = ads("rewarded/finish", {{"ticket", ticket}}, token);
    // Videos started after it and watched to their end, side by side: three of the viewer's
    // and one of the other player's.
    std::vector<std::future<std::string>> watching;
    // launch::async gives each video its own thread, so all of them take about as long as one;
    // deferred futures would run one after another at get(). If the test leaves early, the
    // destructors of these futures wait for their threads, and they run before the server's
    // because s was declared first.
    for (int i = 0; i < 3; ++i) watching.push_back(std::async(std::launch::async, test_support::watchVideo, port, token));
    auto othersVideo = std::async(std::launch::async, test_support::watchVideo, port, s.server.idTokenOf(other));

    // Nor for another player's ticket, a made-up one, or nobody's video.
    const struct {
        const char* name;
        HttpResult reply;
        int status;
        const char* code;
    } network[] = {
        {"reported as it starts", cutShort, 409, "EV4"},
        {"another player's ticket", ads("rewarded/finish", {{"ticket", ticket}}, s.server.idTokenOf(other)), 403, "EV3"},
        {"a made-up ticket", ads("rewarded/finish", {{"ticket", "e30.AAAA"}}, token), 400, "EV2"},
        {"started without a token", ads("rewarded/start", json::object(), ""), 401, "EV1"},
    };
    for (const auto& c : network) {
        EXPECT_EQ(c.reply.status, c.status) << c.name << ": " << c.reply.body;
        EXPECT_EQ(c.reply.json.value("errorCode", ""), c.code) << c.name;
        EXPECT_FALSE(c.reply.json.contains("transactionId")) << c.name;
    }

    // The indexes matter below: 0 to 2 are three different videos, 3 and 4 are two receipts for
    // the one video of the first ticket.
    std::vector<std::string> receipts;
    // get() blocks until the video is over. The first ticket was started before these, so its own
    // length has passed too once they are done.
    for (auto& w : watching) receipts.push_back(w.get());
    const std::string othersReceipt = othersVideo.get();
    // The first video has run its length by now: reported twice.
    for (int i = 0; i < 2; ++i) {
        const HttpResult r = ads("rewarded/finish", {{"ticket", ticket}}, token);
        ASSERT_EQ(r.status, 200) << r.body;
        receipts.push_back(r.json.value("transactionId", ""));
    }
    // The claims of a real receipt swapped for another video's, its signature kept.
    const std::string forged =
        backend::auth::base64Url(json({{"sub", viewer}, {"vid", "anotherVideo00"}, {"iat", nowSeconds()}}).dump()) +
        receipts[0].substr(receipts[0].find('.'));
    const auto pack = [&](const std::string& transId) {
        return s.server.post("en", "profile/getJokerPack", {{"userId", viewer}, {"enum", "1"}, {"transId", transId}});
    };
    const std::string stock = s.jokers(viewer);
    // The ticket and the other player's receipt did come from this server and are still refused,
    // one being no receipt and the other not the viewer's. The forged string joins new claims to
    // everything from the first dot of a real receipt on, so its signature belongs to other
    // claims.
    for (const std::string& invented :
         {std::string("GPA.3372-4410-1234-56789"), std::string("1"), ticket, forged, othersReceipt}) {
        const HttpResult r = pack(invented);
        EXPECT_EQ(r.status, 403) << invented << ": " << r.body;
        EXPECT_EQ(refusal(r), "EJ3") << invented;
    }
    EXPECT_EQ(s.jokers(viewer), stock) << "stock unchanged";

    // Real receipts: a video's granted once, three videos a day.
    const struct {
        // The rows build on one another and must stay in this order. Stock starts at 3|2|1;
        // receipts 0, 3 and 1 each add one of every joker and end at 6|5|4, and receipt 2 would be
        // the fourth video. A repeated receipt is answered with 200 but adds nothing, and the last
        // row shows that this still holds once the day's limit is reached.
        const char* name;
        std::size_t receipt;
        int status;
        const char* jokers;
    } redeemed[] = {
        {"a receipt", 0, 200, "4|3|2"},
        {"the same receipt again", 0, 200, "4|3|2"},
        {"a video reported once it ran", 3, 200, "5|4|3"},
        {"the same video reported again", 4, 200, "5|4|3"},
        {"a third video", 1, 200, "6|5|4"},
        {"a fourth, past the day's limit", 2, 429, "6|5|4"},
        {"the first receipt once more", 0, 200, "6|5|4"},
    };
    for (const auto& c : redeemed) {
        const HttpResult r = pack(receipts[c.receipt]);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        if (c.status != 200) {
            EXPECT_EQ(refusal(r), "EJ4") << c.name;
        }
        EXPECT_EQ(s.jokers(viewer), c.jokers) << c.name;
    }
    // Counted over all players: the repeats left no row behind, and the other player redeemed
    // nothing.
    EXPECT_EQ(s.sql("SELECT count(*) FROM joker_packs"), "3");
}

// Each row of the table plays as its own player. Every log and score is accepted on arrival, the
// game is closed, and only then do the rankings, the four boards, the stored marks and the
// server's log show which scores were believed.
TEST(Attacks, ScoresRankOnlyWhenAWordLogOfTheirGameReplaysToThem) {
    const std::vector<std::string> words = wordsOfGame("en", 0, 3, 4);
    const std::vector<std::string> wordsTr = wordsOfGame("tr", 0, 3, 4);
    ASSERT_EQ(words.size(), 3u);
    ASSERT_EQ(wordsTr.size(), 3u);

    // What a player sends: logs (each under its language) and scores (each to its language).
    struct Sent {
        const char* name;
        std::vector<json> logs;
        std::vector<std::pair<std::string, int>> scores;
        std::vector<std::string> rankedIn;
        const char* why;  // Why the server's log says a log does not replay; "" for none
    };
    const auto log = [](const std::string& lang, const std::vector<std::string>& w) { return playedLog("", lang, 0, w); };
    json inflated = log("en", words);
    // Only the points of one word change, and the score sent is worked out from the changed log,
    // so the two agree and only the scoring rules can tell.
    inflated["words"][0]["pts"] = 10 * inflated["words"][0]["pts"].get<double>();
    // More of a word than the game deals its letters for, each record well inside the game.
    const int copies = words::mostLettersDealt(words::kGameSeconds + 1) / static_cast<int>(words[0].size()) + 1;
    // The division rounds down, so the added one is what takes the copies past the limit. With 102
    // letters dealt and a word of four, 102 / 4 + 1 is 26 copies, which need 104 letters.
    json undealt = log("en", std::vector<std::string>(static_cast<std::size_t>(copies), words[0]));
    for (json& w : undealt["words"]) w["relative_ts"] = 5;
    const json notAWord = log("en", {words[0] + words[1]});
    const json honest = log("en", words), honestTr = log("tr", wordsTr);
    // Nothing changes in these copies but the language, so the words of one language's game are
    // claimed for the other.
    json relabelled = honest, relabelledTr = honestTr;
    relabelled["lang"] = "tr";
    relabelledTr["lang"] = "en";
    // An empty why does not mean that the score ranks. The log behind the score one too high
    // replays well but to another total, and for the relabelled logs no reason is pinned down.
    const Sent sent[] = {
        {"an honest game", {honest}, {{"en", logScore(honest)}}, {"en"}, ""},
        {"a score without a word log", {}, {{"en", 100'000'000}}, {}, ""},
        {"inflated points", {inflated}, {{"en", logScore(inflated)}}, {}, "points that the scoring rules do not give"},
        {"a word not in the dictionary", {notAWord}, {{"en", logScore(notAWord)}}, {},
         "an accepted word that is not in the dictionary"},
        {"letters the game did not deal", {undealt}, {{"en", logScore(undealt)}}, {}, "words of letters the game did not deal"},
        {"a score above its log", {honest}, {{"en", logScore(honest) + 1}}, {}, ""},
        {"an English game in both languages", {honest, relabelled}, {{"en", logScore(honest)}, {"tr", logScore(honest)}},
         {"en"}, ""},
        {"a Turkish game in both languages", {honestTr, relabelledTr},
         {{"tr", logScore(honestTr)}, {"en", logScore(honestTr)}}, {"tr"}, ""},
    };
    // Everything above is worked out before the server starts, so the game's 8 seconds are left
    // for registering the players and sending their logs and scores.
    Attacked s(8);
    std::vector<std::string> players;
    while (players.size() < std::size(sent)) players.push_back(s.player());
    for (std::size_t i = 0; i < std::size(sent); ++i) {
        for (json l : sent[i].logs) {
            l["user_id"] = players[i];
            EXPECT_EQ(s.server.wordLog(l).status, 200) << sent[i].name;
        }
        for (const auto& [lang, score] : sent[i].scores) {
            const HttpResult r =
                s.server.post(lang, "game/finish", {{"userId", players[i]}, {"score", std::to_string(score)}, {"gameId", "0"}});
            EXPECT_EQ(r.status, 200) << sent[i].name << " (" << lang << "): " << r.body;
            EXPECT_EQ(r.json.value("okMessage", ""), "score recorded") << sent[i].name;
        }
    }

    // The rankings below are those of the closed game, so every log and score has to be in before
    // this.
    s.server.closeGame(0);
    for (const std::string lang : {"en", "tr"}) {
        const HttpResult ranking = s.server.post(lang, "game/scores", {{"gameId", "0"}});
        ASSERT_EQ(ranking.status, 200) << ranking.body;
        std::vector<std::string> ranked;
        for (const json& e : ranking.json["scores"]) ranked.push_back(e.value("userName", ""));
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < std::size(sent); ++i) {
            const auto& in = sent[i].rankedIn;
            const bool rankedHere = std::find(in.begin(), in.end(), lang) != in.end();
            const std::string name = s.sql("SELECT name FROM players WHERE user_id = '" + players[i] + "'");
            if (rankedHere) expected.push_back(name);
            for (const char* type : {"1", "2", "3", "4"}) {
                const json top = s.server.post(lang, "game/topScores", {{"userId", players[i]}, {"scoreType", type}}).json;
                // "-1" is the rank of a player who is not on a board. A score left out of the
                // game's ranking must be missing from all four boards too.
                EXPECT_EQ(top.value("rank", "") != "-1", rankedHere) << sent[i].name << " in " << lang << ", board " << type;
            }
            // Kept, and marked: ranked, without a word log, or with one that does not replay.
            const auto sentHere = std::find_if(sent[i].scores.begin(), sent[i].scores.end(),
                                               [&](const auto& sc) { return sc.first == lang; });
            if (sentHere == sent[i].scores.end()) continue;
            // 1 is ranked, 2 is no log at all, 3 is a log that does not bear out the score. The
            // score without a log must be stored as "100000000|2", and the English game sent in
            // both languages gets 1 in en and 3 in tr.
            const std::string mark = rankedHere ? "1" : sent[i].logs.empty() ? "2" : "3";
            EXPECT_EQ(s.sql("SELECT score || '|' || replay FROM scores WHERE lang = '" + lang + "' AND game_id = 0 AND "
                            "player_id = (SELECT id FROM players WHERE user_id = '" + players[i] + "')"),
                      std::to_string(sentHere->second) + "|" + mark)
                << sent[i].name << " in " << lang;
        }
        // Both lists are sorted because the test asks who ranks and not in which order; the two
        // honest English scores are equal.
        std::sort(ranked.begin(), ranked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ranked, expected) << lang;
    }

    s.server.stop();  // Its log is whole
    const std::string serverLog = s.server.log();
    for (const Sent& p : sent) {
        if (*p.why) {
            EXPECT_NE(serverLog.find(std::string("does not replay: ") + p.why), std::string::npos) << p.name;
        }
    }
    // Eight players sent an English score and two rank. Of the other six, one sent no log; the
    // five are the inflated points, the word not in the dictionary, the undealt letters, the score
    // above its log and the relabelled Turkish game.
    EXPECT_NE(serverLog.find("game 0 (en): 6 scores left out of the ranking, 1 without a word log and 5 whose word log "
                             "does not replay"),
              std::string::npos)
        << serverLog;
    EXPECT_NE(serverLog.find("game 0 (tr): 1 scores left out of the ranking, 0 without a word log and 1 whose word log "
                             "does not replay"),
              std::string::npos);
}

// Each case is sent for the same unregistered id with its own ID token, so each refusal is about
// the fields. The last two lines register and play with that id to show that nothing else stood in
// the way.
TEST(Attacks, RegistrationAndItsBuildCheckCannotBeSkippedByLeavingAFieldOut) {
    const Attacked s(60);
    const std::string u = s.server.newUserId();
    const FormKey key = formKey(kPassphrase);
    // Encrypts the JSON directly rather than through form(), so that a field can be a number, null
    // or missing. The ciphertext is URL-encoded because it travels as the value of param.
    const auto registration = [&](const json& fields) {
        return s.server.raw("POST", route("en", "profile/register"),
                            "param=" + urlEncode(Sec{}.EncryptString(fields.dump(), key.key, key.iv)),
                            "application/x-www-form-urlencoded", s.server.idTokenOf(u));
    };
    // A missing version is treated like an old build, EP25; one that is empty or not a string is
    // EB6, and text that is not a plain number in range is EB8. 4294967301 is 2^32 + 5: cut to 32
    // bits it would read as 5, the build accepted at the end.
    const struct {
        const char* name;
        json fields;
        int status;
        const char* code;
    } cases[] = {
        {"no build version", {{"userId", u}}, 403, "EP25"},
        {"an empty build version", {{"userId", u}, {"buildVersion", ""}}, 400, "EB6"},
        {"a build version as a number", {{"userId", u}, {"buildVersion", 9}}, 400, "EB6"},
        {"a build version of null", {{"userId", u}, {"buildVersion", nullptr}}, 400, "EB6"},
        {"a build version with letters", {{"userId", u}, {"buildVersion", "9a"}}, 400, "EB8"},
        {"a negative build version", {{"userId", u}, {"buildVersion", "-9"}}, 400, "EB8"},
        {"a build version past 32 bits", {{"userId", u}, {"buildVersion", "4294967301"}}, 400, "EB8"},
        {"an old build", {{"userId", u}, {"buildVersion", "4"}}, 403, "EP25"},
        {"no user id", {{"buildVersion", "9"}}, 400, "EB6"},
        {"a user id as a number", {{"userId", 7}, {"buildVersion", "9"}}, 400, "EB6"},
    };
    for (const auto& c : cases) {
        const HttpResult r = registration(c.fields);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_EQ(refusal(r), c.code) << c.name;
    }
    // Nor can the player act as if registered.
    EXPECT_EQ(s.sql("SELECT count(*) FROM players"), "0");
    const struct {
        const char* name;
        std::string route;
        FormFields fields;
        const char* code;
    } acts[] = {
        {"finish", "game/finish", {{"userId", u}, {"score", "10"}, {"gameId", "0"}}, "EG3"},
        {"use a joker", "profile/useJoker", {{"userId", u}, {"type", "jokerLock"}}, "EJ1"},
        {"rename", "profile/updateUser", {{"userId", u}, {"userName", "Skipper"}}, "EP3"},
    };
    for (const auto& a : acts) {
        const HttpResult r = s.server.post("en", a.route, a.fields);
        EXPECT_EQ(r.status, 404) << a.name << ": " << r.body;
        EXPECT_EQ(refusal(r), a.code) << a.name;
    }
    EXPECT_EQ(s.sql("SELECT count(*) FROM players"), "0");
    // Build 5 passes where 4 was refused as old, so 5 is the lowest build let in here.
    EXPECT_EQ(registration({{"userId", u}, {"buildVersion", "5"}}).status, 200);
    EXPECT_EQ(s.server.post("en", "game/finish", {{"userId", u}, {"score", "10"}, {"gameId", "0"}}).status, 200);
}

}  // namespace
