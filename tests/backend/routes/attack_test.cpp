// Attacks on a real qor-server on a loopback port, each refused: acting for another player
// without their ID token, rewards that were not earned, scores that no word log bears out,
// and a registration that leaves out what it is checked by.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/crypto.h"
#include "auth/tokens.h"
#include "test_server.h"
#include "words/letter_scores.h"
#include "words/play_pace.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

// A server whose game 0 ends `secondsToEnd` from now and takes its scores all game long.
struct Attacked {
    // Returns with the server started, so a test can send requests at once.
    explicit Attacked(std::int64_t secondsToEnd)
        : server(dir.path(), {{"finishEarlySeconds", 150}}, gameZeroEndsIn(secondsToEnd)) {
        server.start();
    }
    // Declared before server because server's initialiser reads dir.path(), and members are
    // initialised in this order. They are destroyed in reverse, so the folder outlives the server
    // object.
    TempDir dir;
    ServerProcess server;

    // A new player, registered.
    [[nodiscard]] std::string player() const {
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; a failed registration still hands back the id.
        const std::string u = server.newUserId();
        const HttpResult r = server.post("en", "profile/register", {{"userId", u}, {"buildVersion", "7"}});
        EXPECT_EQ(r.status, 200) << r.body;
        return u;
    }
    // Issued user ids are letters and digits only, so they stand in SQL text as they are.
    [[nodiscard]] std::string sql(const std::string& query) const { return queryText(server.database(), query); }
    // What the server keeps of a player, and what it holds in their name.
    [[nodiscard]] std::string stateOf(const std::string& user) const {
        // Everything is joined into one string, so a single comparison before and after an attack
        // covers all of it. Scores and joker packs refer to the player's row id, word logs to the
        // user id.
        return sql("SELECT name || '|' || joker_lock || '|' || joker_2x || '|' || joker_letter || '|' || jokers_used "
                   "|| '|' || games_played || '|' || total_score || '|' || top_score || '|' || last_gift_day "
                   "|| '|' || (SELECT count(*) FROM scores WHERE player_id = p.id) "
                   "|| '|' || (SELECT count(*) FROM word_logs WHERE user_id = p.user_id) "
                   "|| '|' || (SELECT count(*) FROM joker_packs WHERE player_id = p.id) "
                   "FROM players p WHERE user_id = '" + user + "'");
    }
    // The stock as "lock|2x|letter"; the tests trace how each number moves, for example 4|3|2 to
    // 5|4|3 when a pack is granted.
    [[nodiscard]] std::string jokers(const std::string& user) const {
        return sql("SELECT joker_lock || '|' || joker_2x || '|' || joker_letter FROM players WHERE user_id = '" + user + "'");
    }
};

// The body is encrypted with the key made from the tests' passphrase, so a refusal can't be put
// down to a form that the server was unable to read.
std::string form(const FormFields& fields) { return encodeForm(fields, formKey(kPassphrase)); }

std::string route(const std::string& lang, const std::string& name) { return "/" + lang + "/index.php?r=" + name; }

// The error member of a refusal; a refusal carries nothing else but its message.
std::string refusal(const HttpResult& r) {
    // Whatever is not a plain refusal is described in words instead of a code. The comparison with
    // the expected code then fails and prints the reason.
    if (!r.json.is_object()) return "not JSON: " + r.body;
    for (const auto& [key, value] : r.json.items()) {
        if (key != "errorCode" && key != "errCode" && key != "errorMessage") return "it carries " + key;
    }
    // Reads errorCode where there is one and errCode otherwise; with neither the result is "".
    return r.json.value("errorCode", r.json.value("errCode", ""));
}

// Sends eight requests with each of six wrong tokens, 48 refusals in all, and compares the
// victim's state before and after. The same eight bodies then go out with the right token, which
// proves that the token alone made the difference.
TEST(Attacks, ActingForAnotherPlayerWithoutTheirTokenIsRefusedAndChangesNothing) {
    const Attacked s(60);
    const std::string victim = s.player(), attacker = s.player();
    // The first signer holds the server's own key, so its expired and provider tokens carry a good
    // signature and must fail on their time or kind. The second holds another key, so its token
    // must fail on the signature although its claims are in order.
    const backend::auth::Tokens ours(s.server.signingKey());
    const backend::auth::Tokens theirs("a key that is not the server's, 32+ chars");
    const std::int64_t now = nowSeconds();
    const json log = playedLog(victim, "en", 0, wordsOfGame("en", 0, 2));
    // A genuinely earned receipt, so that the video pack request below lacks nothing but the right
    // token.
    const std::string receipt = test_support::watchVideo(s.server.port(), s.server.idTokenOf(victim));

    // The victim's requests as captured on the way: the cipher gives the same bytes each time.
    const struct {
        // Bodies are built once and sent unchanged in both rounds. The score in "finish" is the
        // sum of the very log sent by "word log", so in the second round the game can count.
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
    const struct {
        // EA2 is for a token that is valid but belongs to someone else; a token that is no valid
        // ID token at all gets EA1. The expired one was issued 7200 s ago for 3600 s, so it ran
        // out an hour ago.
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
    // Taken after the receipt was earned and before the first refused request, so any difference
    // later comes from those requests.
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
        // Order matters here: "finish" arrives before the word log that bears it out, and the game
        // must count all the same. The last request registers a player who already exists, under
        // the other language, and is also answered 200.
        const HttpResult r = s.server.raw("POST", request.target, request.body, "application/x-www-form-urlencoded",
                                          s.server.idTokenOf(victim));
        EXPECT_EQ(r.status, 200) << request.name << ": " << r.body;
    }
    EXPECT_EQ(s.sql("SELECT name FROM players WHERE user_id = '" + victim + "'"), "Taken Over");
    // A new player starts with 3|2|1. The used joker makes it 3|1|1, and the pack adds one of
    // each: 4|2|2.
    EXPECT_EQ(s.jokers(victim), "4|2|2") << "a joker 2x used, a pack of one each";
    EXPECT_EQ(s.sql("SELECT games_played FROM players WHERE user_id = '" + victim + "'"), "1");
}

// One video is reported too soon and again after it has run, while others are watched in full.
// Their receipts are then redeemed in a set order, so the stock after each step can be worked out.
TEST(Attacks, VideoPacksOnlyForVideosWatchedToTheEndOncePerReceiptAndWithinTheDay) {
    const Attacked s(60);  // videoPacksPerDay 3 in the tests' settings
    const std::string viewer = s.player(), other = s.player();
    const std::string token = s.server.idTokenOf(viewer);
    const std::uint16_t port = s.server.port();
    // The advertising calls take plain JSON, not the encrypted form; an empty idToken stands for a
    // caller who is not signed in.
    const auto ads = [&](const std::string& operation, const json& body, const std::string& idToken) {
        return s.server.raw("POST", "/ads/v1/" + operation, body.dump(), "application/json", idToken);
    };
    // A video reported as soon as it starts earns nothing; reported once it has run its
    // length (below), it earns a receipt each time, and the video one pack.
    const std::string ticket = ads("rewarded/start", json::object(), token).json.value("ticket", "");
    // Must follow the start at once: the refusal expected below depends on the video not having
    // had time to run.
    const HttpResult cutShort = ads("rewarded/finish", {{"ticket", ticket}}, token);
    // Videos started after it and watched to their end, side by side: three of the viewer's
    // and one of the other player's.
    std::vector<std::future<std::string>> watching;
    // Each video is watched on its own thread, so the test waits for about one video's length
    // instead of the sum of four.
    for (int i = 0; i < 3; ++i) watching.push_back(std::async(std::launch::async, test_support::watchVideo, port, token));
    auto othersVideo = std::async(std::launch::async, test_support::watchVideo, port, s.server.idTokenOf(other));

    // Nor for another player's ticket, a made-up one, or nobody's video.
    const struct {
        // The replies are fetched while this table is being filled, with the watched videos still
        // running. The ticket is a real one throughout, so the second row fails only because
        // another player presents it.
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
        // A refusal must not carry a transaction id either, as that is the receipt a pack is asked
        // for with.
        EXPECT_FALSE(c.reply.json.contains("transactionId")) << c.name;
    }

    // The order in this list is used as an index later: 0 to 2 are the viewer's three watched
    // videos, 3 and 4 the two reports of the first ticket.
    std::vector<std::string> receipts;
    // get() waits for the videos to end. The first ticket was started before all of them, so once
    // they are done it has run its length too.
    for (auto& w : watching) receipts.push_back(w.get());
    const std::string othersReceipt = othersVideo.get();
    // The first video has run its length by now: reported twice.
    for (int i = 0; i < 2; ++i) {
        const HttpResult r = ads("rewarded/finish", {{"ticket", ticket}}, token);
        // Fatal, because the table of redemptions indexes these receipts and would otherwise judge
        // empty ones.
        ASSERT_EQ(r.status, 200) << r.body;
        receipts.push_back(r.json.value("transactionId", ""));
    }
    // The claims of a real receipt swapped for another video's, its signature kept.
    const std::string forged =
        backend::auth::base64Url(json({{"sub", viewer}, {"vid", "anotherVideo00"}, {"iat", nowSeconds()}}).dump()) +
        receipts[0].substr(receipts[0].find('.'));
    // A pack request always made by the viewer with their own token, so only the receipt decides
    // the answer.
    const auto pack = [&](const std::string& transId) {
        return s.server.post("en", "profile/getJokerPack", {{"userId", viewer}, {"enum", "1"}, {"transId", transId}});
    };
    const std::string stock = s.jokers(viewer);
    // From a made-up purchase number to a real receipt of someone else: the ticket is genuine but
    // is not a receipt, and the forged one pairs changed claims with a signature made for others.
    // All get the same code, and none may touch the stock.
    for (const std::string& invented :
         {std::string("GPA.3372-4410-1234-56789"), std::string("1"), ticket, forged, othersReceipt}) {
        const HttpResult r = pack(invented);
        EXPECT_EQ(r.status, 403) << invented << ": " << r.body;
        EXPECT_EQ(refusal(r), "EJ3") << invented;
    }
    EXPECT_EQ(s.jokers(viewer), stock) << "stock unchanged";

    // Real receipts: a video's granted once, three videos a day.
    const struct {
        // The rows run in order and the stock carries over, starting from 3|2|1. Receipt 0 gives
        // 4|3|2, receipt 3 gives 5|4|3 and receipt 1 gives 6|5|4. Receipt 4 is for the same video
        // as receipt 3 and adds nothing. Receipt 2 would be a fourth pack in the day and is
        // refused.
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
    // A receipt already redeemed is answered 200 without a second pack, even in the last row when
    // the day's limit is reached, so a client that repeats a request after a lost reply sees no
    // error.
    for (const auto& c : redeemed) {
        const HttpResult r = pack(receipts[c.receipt]);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        if (c.status != 200) {
            EXPECT_EQ(refusal(r), "EJ4") << c.name;
        }
        EXPECT_EQ(s.jokers(viewer), c.jokers) << c.name;
    }
    // One row for each pack granted; repeated and refused receipts leave none behind.
    EXPECT_EQ(s.sql("SELECT count(*) FROM joker_packs"), "3");
}

// Each row of the table is one player with their logs and scores. All are sent while the game is
// open, the game is closed, and then four things are compared with the table: the ranking, the
// boards, the marks in the database and the server's log.
TEST(Attacks, ScoresRankOnlyWhenAWordLogOfTheirGameReplaysToThem) {
    const std::vector<std::string> words = wordsOfGame("en", 0, 3, 4);
    const std::vector<std::string> wordsTr = wordsOfGame("tr", 0, 3, 4);
    // Fatal, since the logs below are built from words[0] and words[1].
    ASSERT_EQ(words.size(), 3u);
    ASSERT_EQ(wordsTr.size(), 3u);

    // What a player sends: logs (each under its language) and scores (each to its language).
    struct Sent {
        // rankedIn lists the languages in which this player must appear once the game is closed;
        // it is empty for a player who must appear in none.
        const char* name;
        std::vector<json> logs;
        std::vector<std::pair<std::string, int>> scores;
        std::vector<std::string> rankedIn;
        const char* why;  // Why the server's log says a log does not replay; "" for none
    };
    // The user id is left empty here, because the players do not exist yet; it is filled in just
    // before a log is sent.
    const auto log = [](const std::string& lang, const std::vector<std::string>& w) { return playedLog("", lang, 0, w); };
    json inflated = log("en", words);
    // The score sent with this log is the log's own inflated sum, so score and log agree. Only
    // recalculating the word's points can tell that they are wrong.
    inflated["words"][0]["pts"] = 10 * inflated["words"][0]["pts"].get<double>();
    // More of a word than the game deals its letters for, each record well inside the game.
    const int copies = words::mostLettersDealt(words::kGameSeconds + 1) / static_cast<int>(words[0].size()) + 1;
    json undealt = log("en", std::vector<std::string>(static_cast<std::size_t>(copies), words[0]));
    // All copies get the same second, early in the game, so that no record can be refused for
    // lying outside it.
    for (json& w : undealt["words"]) w["relative_ts"] = 5;
    // Two words written as one: the letters come from words of this game, but the result is meant
    // to be in no dictionary.
    const json notAWord = log("en", {words[0] + words[1]});
    const json honest = log("en", words), honestTr = log("tr", wordsTr);
    // The same words and points under the other language's name, to see whether one game can earn
    // a rank in both.
    json relabelled = honest, relabelledTr = honestTr;
    relabelled["lang"] = "tr";
    relabelledTr["lang"] = "en";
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
    // Created only after the logs are ready, so that building them takes nothing from the 8
    // seconds the game has left. Not const, because the test closes the game and stops the server.
    Attacked s(8);
    // One player for each row; players[i] belongs to sent[i] from here on.
    std::vector<std::string> players;
    while (players.size() < std::size(sent)) players.push_back(s.player());
    for (std::size_t i = 0; i < std::size(sent); ++i) {
        // Copies each log, since the table is const, and puts the player's id into the copy. Logs
        // go out before the scores they are meant to bear out.
        for (json l : sent[i].logs) {
            l["user_id"] = players[i];
            EXPECT_EQ(s.server.wordLog(l).status, 200) << sent[i].name;
        }
        for (const auto& [lang, score] : sent[i].scores) {
            const HttpResult r =
                s.server.post(lang, "game/finish", {{"userId", players[i]}, {"score", std::to_string(score)}, {"gameId", "0"}});
            EXPECT_EQ(r.status, 200) << sent[i].name << " (" << lang << "): " << r.body;
            // False scores get the same answer as the honest one. Nothing in the reply tells the
            // sender that the score will be left out of the ranking.
            EXPECT_EQ(r.json.value("okMessage", ""), "score recorded") << sent[i].name;
        }
    }

    // Ranking happens when the game closes, so everything below has to wait for this.
    s.server.closeGame(0);
    for (const std::string lang : {"en", "tr"}) {
        const HttpResult ranking = s.server.post(lang, "game/scores", {{"gameId", "0"}});
        ASSERT_EQ(ranking.status, 200) << ranking.body;
        std::vector<std::string> ranked;
        // The ranking gives names and not user ids, which is why the expected names are looked up
        // in the database below.
        for (const json& e : ranking.json["scores"]) ranked.push_back(e.value("userName", ""));
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < std::size(sent); ++i) {
            const auto& in = sent[i].rankedIn;
            const bool rankedHere = std::find(in.begin(), in.end(), lang) != in.end();
            const std::string name = s.sql("SELECT name FROM players WHERE user_id = '" + players[i] + "'");
            if (rankedHere) expected.push_back(name);
            for (const char* type : {"1", "2", "3", "4"}) {
                const json top = s.server.post(lang, "game/topScores", {{"userId", players[i]}, {"scoreType", type}}).json;
                // A rank of "-1" means that the player is not on that board. A score left out must
                // be missing from all four boards, not just from the game's ranking.
                EXPECT_EQ(top.value("rank", "") != "-1", rankedHere) << sent[i].name << " in " << lang << ", board " << type;
            }
            // Kept, and marked: ranked, without a word log, or with one that does not replay.
            const auto sentHere = std::find_if(sent[i].scores.begin(), sent[i].scores.end(),
                                               [&](const auto& sc) { return sc.first == lang; });
            // A player who sent no score in this language has no row there to check; their absence
            // from the ranking and the boards was checked above.
            if (sentHere == sent[i].scores.end()) continue;
            // The mark is 1 for a ranked score, 2 for one without any log and 3 for one whose log
            // does not bear it out. A score one point above its log has a log, so it gets 3 and
            // not 2.
            const std::string mark = rankedHere ? "1" : sent[i].logs.empty() ? "2" : "3";
            EXPECT_EQ(s.sql("SELECT score || '|' || replay FROM scores WHERE lang = '" + lang + "' AND game_id = 0 AND "
                            "player_id = (SELECT id FROM players WHERE user_id = '" + players[i] + "')"),
                      std::to_string(sentHere->second) + "|" + mark)
                << sent[i].name << " in " << lang;
        }
        // Both lists are sorted because this test asks who is ranked, not in which place.
        std::sort(ranked.begin(), ranked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ranked, expected) << lang;
    }

    s.server.stop();  // Its log is whole
    const std::string serverLog = s.server.log();
    for (const Sent& p : sent) {
        // Rows with an empty reason are skipped: the honest game, for instance, replays, and the
        // score without a log has nothing to replay.
        if (*p.why) {
            EXPECT_NE(serverLog.find(std::string("does not replay: ") + p.why), std::string::npos) << p.name;
        }
    }
    // The English six are the score with no log, and then the inflated points, the unknown word,
    // the undealt letters, the score above its log and the Turkish game sent as English.
    EXPECT_NE(serverLog.find("game 0 (en): 6 scores left out of the ranking, 1 without a word log and 5 whose word log "
                             "does not replay"),
              std::string::npos)
        << serverLog;
    // The one Turkish score left out is the English game sent under the other language.
    EXPECT_NE(serverLog.find("game 0 (tr): 1 scores left out of the ranking, 0 without a word log and 1 whose word log "
                             "does not replay"),
              std::string::npos);
}

// Tries registrations with a field missing, of the wrong type or out of range, and checks that
// they leave no player behind and open no other operation. A complete registration with the same
// id then succeeds.
TEST(Attacks, RegistrationAndItsBuildCheckCannotBeSkippedByLeavingAFieldOut) {
    const Attacked s(60);
    const std::string u = s.server.newUserId();
    const FormKey key = formKey(kPassphrase);
    // Encrypts JSON directly instead of going through form(), so a field can be a number, null or
    // absent. The token is the right one every time, which leaves the fields as the only ground
    // for refusal.
    const auto registration = [&](const json& fields) {
        return s.server.raw("POST", route("en", "profile/register"),
                            "param=" + urlEncode(Sec{}.EncryptString(fields.dump(), key.key, key.iv)),
                            "application/x-www-form-urlencoded", s.server.idTokenOf(u));
    };
    // A field of the wrong type or empty gives EB6, text that is no acceptable number gives EB8,
    // and a missing version is treated like an old build, EP25. 4294967301 is 2^32 + 5: cut to 32
    // bits it would read as 5, a version that is accepted at the end of this test.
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
    // Each operation reports the unknown player with a code of its own, though the status is 404
    // for all three.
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
    // Counted again, since the operations just refused must not have created the player on the
    // way.
    EXPECT_EQ(s.sql("SELECT count(*) FROM players"), "0");
    // The counterpart of the cases above: version 5 is accepted where 4 was refused, so the limit
    // lies exactly between them. The finish that was answered 404 before now succeeds with the
    // same fields.
    EXPECT_EQ(registration({{"userId", u}, {"buildVersion", "5"}}).status, 200);
    EXPECT_EQ(s.server.post("en", "game/finish", {{"userId", u}, {"score", "10"}, {"gameId", "0"}}).status, 200);
}

}  // namespace

namespace {

// An operation of the authentication service as a client at `from` sends it through a
// trusted proxy.
HttpResult authFrom(const ServerProcess& s, const std::string& operation, const json& body, const std::string& from) {
    // The empty argument is the ID token, which these calls carry in the body where they need one.
    // The address counts only if the server trusts the proxy; one case below uses this with a
    // server that has no such setting.
    return test_support::loopbackRequest(s.port(), "POST", "/auth/v1/" + operation, body.dump(), "application/json", "",
                                         from);
}

// The code of the one reset mail in the outbox (taken out of it).
std::string resetCode(const ServerProcess& s) {
    // Empties the outbox as it reads, so a later call can't pick up an earlier mail's code.
    // Without a reset mail the result is "".
    std::string code;
    for (const auto& e : std::filesystem::directory_iterator(s.outbox())) {
        const std::string text = fileText(e.path());
        const auto at = text.find("resetPassword?code=");
        // 19 is the length of "resetPassword?code="; the code runs from there to the next "&" or
        // the end of the line.
        if (at != std::string::npos) code = text.substr(at + 19, text.find_first_of("&\r\n", at + 19) - at - 19);
        std::filesystem::remove(e.path());
    }
    return code;
}

// What a refusal under a limit must be: 429, kind 13 and a Retry-After; "" when it is.
std::string limited(const HttpResult& r) {
    // Needs all three at once, since a client learns from Retry-After when to try again. What came
    // instead is returned as text, so that it shows in the failure message.
    if (r.status != 429 || r.json.value("errorKind", 0) != 13 || r.retryAfter.empty()) {
        return std::to_string(r.status) + " " + r.body + " (Retry-After \"" + r.retryAfter + "\")";
    }
    return {};
}

// A word log's first word doubled by the double-word joker, or completed by the letter joker.
json withJoker(json log, bool doubled) {
    // Points are recalculated by the server's own scoring functions, so they are right for a
    // joker's word. The only thing wrong with such a log is that no joker was spent on it.
    const words::LetterTable& table = words::letterTable(log.value("lang", "en"));
    json& w = log["words"][0];
    std::string read = w["kelime"].get<std::string>();
    // Replaces the whole first letter, which in UTF-8 may be more than one byte. Only the text
    // used for scoring changes; the word in the log stays as it was written, so the joker shows in
    // the points alone.
    if (!doubled) read = std::string(words::kJoker) + read.substr(words::utf8Letters(read)[0].size());
    w["raw_pts"] = static_cast<int>(words::calculateRawScore(table, read));
    w["pts"] = words::calculateWordScore(table, read, doubled);
    return log;
}

}  // namespace

// The second round of attacks, each refused by what it tried to get: sessions that outlive
// a reset, the development provider once it is off, limits per address and e-mail, scores
// from letters not dealt yet or jokers not spent, one game slot ranked twice, statistics
// and referrals without a ranked game, and the link service's page and limits.
TEST(Attacks, SecondRoundEachRefused) {
    // Accounts: low limits, the client's address as a proxy names it.
    TempDir accountsDir;
    // The limits are low enough to reach in a few calls. The per-account limit on failed sign-ins
    // is kept high at 20, so that the address limit of 4 is the one that is met.
    ServerProcess accounts(accountsDir.path(),
                           {{"trustedProxies", {"127.0.0.1"}},
                            {"auth",
                             {{"signUpLimit", 3},
                              {"resetMailAddressLimit", 3},
                              {"resetMailEmailLimit", 2},
                              {"signInAddressFailureLimit", 4},
                              {"signInFailureLimit", 20}}}},
                           gameZeroEndsIn(150));
    accounts.start();
    int addresses = 0;
    // Setting up takes an address of its own each time, so that only the attacks meet the limits.
    const auto fresh = [&] { return "198.51.100." + std::to_string(++addresses); };
    // Opens an account and returns the sign-up's reply. With an e-mail it also links a password,
    // but the tokens returned are still those from before the link.
    const auto session = [&](const std::string& email) {
        const json s = authFrom(accounts, "signUp", json::object(), fresh()).json;
        if (!email.empty()) {
            EXPECT_EQ(authFrom(accounts, "linkWithPassword",
                               {{"idToken", s.value("idToken", "")}, {"email", email}, {"password", "secret1"}}, fresh())
                          .status,
                      200);
        }
        return s;
    };
    const auto refresh = [&](const std::string& token) { return authFrom(accounts, "token", {{"refreshToken", token}}, fresh()); };
    // Empty when the refresh was refused with 401 and kind 24, otherwise what came back: the form
    // in which every attack below reports its result.
    const auto signedOut = [](const HttpResult& r) {
        return r.status == 401 && r.json.value("errorKind", 0) == 24 ? "" : std::to_string(r.status) + " " + r.body;
    };
    const auto sql = [&](const std::string& q) { return queryText(accounts.database(), q); };

    // Scores: game 0 ends in 8 s and takes its scores all game long.
    TempDir gameDir;
    // One ranked game is enough for a referral, two referrals count per address and day, and three
    // short links may be made per hour. The cases below go one step past each of these.
    ServerProcess game(gameDir.path(),
                       {{"finishEarlySeconds", 150},
                        {"trustedProxies", {"127.0.0.1"}},
                        {"links", {{"referralMinRankedGames", 1}, {"referralsPerAddressPerDay", 2}, {"shortLinksPerHour", 3}}}},
                       gameZeroEndsIn(8));
    game.start();
    const auto player = [&] {
        const std::string u = game.newUserId();
        EXPECT_EQ(game.post("en", "profile/register", {{"userId", u}, {"buildVersion", "7"}}).status, 200);
        return u;
    };
    const auto gameSql = [&](const std::string& q) { return queryText(game.database(), q); };
    // Read straight from the database without closing the game, so the server must have judged the
    // score by the time the finish is answered.
    const auto mark = [&](const std::string& u, const std::string& lang) {
        return gameSql("SELECT replay FROM scores WHERE lang = '" + lang + "' AND game_id = 0 AND player_id = "
                       "(SELECT id FROM players WHERE user_id = '" + u + "')");
    };
    // Sends the log first and then its own sum as the score, in the log's language. Every score is
    // acknowledged alike, so callers must use mark() to learn whether it counted.
    const auto send = [&](const std::string& u, json log) {
        log["user_id"] = u;
        EXPECT_EQ(game.wordLog(log).status, 200);
        const HttpResult r = game.post(log["lang"], "game/finish",
                                       {{"userId", u}, {"score", std::to_string(logScore(log))}, {"gameId", "0"}});
        EXPECT_EQ(r.json.value("okMessage", ""), "score recorded") << r.body;
    };
    const std::vector<std::string> words = wordsOfGame("en", 0, 3, 4);
    const std::vector<std::string> wordsTr = wordsOfGame("tr", 0, 3, 4);
    ASSERT_EQ(words.size(), 3u);
    ASSERT_EQ(wordsTr.size(), 3u);
    const json honest = playedLog("", "en", 0, words);
    const auto jokers = [&](const std::string& u) {
        return gameSql("SELECT joker_lock || '|' || joker_2x || '|' || joker_letter FROM players WHERE user_id = '" + u + "'");
    };
    const auto shorten = [&](const std::string& maker, const std::string& longLink) {
        return game.raw("POST", "/links/v1/shortLinks", json{{"longDynamicLink", longLink}}.dump(), "application/json",
                        game.idTokenOf(maker));
    };
    // The inner link has a query of its own, so it is encoded whole to remain one parameter. The
    // extra text is added outside it and becomes further parameters of the long link.
    const auto invitation = [](const std::string& referrer, const std::string& extra = "") {
        return "http://l.example/l/?link=" + urlEncode("https://qor.example/?refId=" + referrer) + extra;
    };
    // A friend's device opens the referrer's link, makes its account, registers it and
    // reports the referral from `from`.
    const auto referred = [&](const std::string& referrer, const std::string& link, const std::string& device,
                              const std::string& from) {
        // The device opens the link before the account exists, and the same device name is sent
        // later as transId to tie the two together.
        EXPECT_EQ(game.raw("POST", "/links/v1/open", json{{"shortLink", link}, {"device", device}}.dump(), "application/json")
                      .status,
                  200);
        const std::string friendUid = game.newUserId();
        EXPECT_EQ(game.post("en", "profile/register", {{"userId", friendUid}, {"buildVersion", "7"}}).status, 200);
        const HttpResult r = test_support::loopbackRequest(
            game.port(), "POST", "/en/index.php?r=profile/getJokerPack",
            form({{"userId", referrer}, {"enum", "8"}, {"transId", device}, {"idToken", game.idTokenOf(friendUid)}}),
            "application/x-www-form-urlencoded", game.idTokenOf(friendUid), from);
        // The report is answered 200 even when it earns nothing; whether it counted, and why not,
        // is in the body that is returned with the friend's id.
        EXPECT_EQ(r.status, 200) << r.body;
        return std::make_pair(friendUid, r.json);
    };

    const struct {
        const char* name;
        // Tries the attack; "" when it was refused, else what got through.
        std::function<std::string()> attack;
    } attacks[] = {
        {"a session opened before a password reset gets ID tokens after it",
         [&]() -> std::string {
             // The refresh token under test is issued here, before the reset; after the new
             // password is set it must no longer work.
             const json s = session("reset@example.com");
             EXPECT_EQ(authFrom(accounts, "sendPasswordResetEmail", {{"email", "reset@example.com"}}, fresh()).status, 200);
             const HttpResult page = accounts.raw("POST", "/auth/v1/resetPassword",
                                                  "code=" + resetCode(accounts) + "&lang=en&password=secret2&confirm=secret2");
             EXPECT_EQ(page.status, 200) << page.body;
             return signedOut(refresh(s.value("refreshToken", "")));
         }},
        {"a refresh token unused for longer than its lifetime",
         [&]() -> std::string {
             const json s = session("");
             // Moves the last use 31 days back in the database instead of waiting, limited to this
             // account so that other sessions are not aged.
             sql("UPDATE auth_refresh_tokens SET used_at = used_at - 31 * 86400 WHERE uid = '" + s["user"].value("uid", "") + "'");
             return signedOut(refresh(s.value("refreshToken", "")));
         }},
        {"a refresh token used again well after its successor was handed out",
         [&]() -> std::string {
             const json s = session("");
             const HttpResult first = refresh(s.value("refreshToken", ""));
             const std::string next = first.json.value("refreshToken", "");
             // Refreshing must hand out a different token; if it did not, the rest of this case
             // would test nothing.
             if (next.empty() || next == s.value("refreshToken", "")) return "no successor: " + first.body;
             // Makes the replacement look 120 s old. Tokens not yet replaced have no positive
             // replaced_at and are left alone.
             sql("UPDATE auth_refresh_tokens SET replaced_at = replaced_at - 120 WHERE replaced_at > 0");
             // The successor is tried before the old token, so its result can't be affected by the
             // old one's reuse.
             if (refresh(next).status != 200) return std::string("the successor does not work");
             return signedOut(refresh(s.value("refreshToken", "")));
         }},
        {"a development-provider token issued while it was on, once it is off",
         [&]() -> std::string {
             // Two servers use this folder one after the other, so the second starts with the data
             // that the first left.
             TempDir dir;
             std::string token, idToken;
             {
                 ServerProcess on(dir.path(), json::object(), gameZeroEndsIn(150));
                 on.start();
                 token = on.auth("devProvider/token", {{"account", "mallory"}}).json.value("accessToken", "");
                 // Shows that the token works while the provider is on; the refusals later are
                 // then due to the setting.
                 EXPECT_EQ(on.auth("signInWithFacebook", {{"accessToken", token}}).status, 200);
                 idToken = on.auth("signUp", json::object()).json.value("idToken", "");
                 on.stop();
             }
             ServerProcess off(dir.path(), {{"auth", {{"developmentProvider", false}}}}, gameZeroEndsIn(150));
             off.start();
             std::string through;
             // Both ways in are tried, signing in with the token and linking it to an account that
             // exists. Each must answer 401 with kind 1, and anything else is added to the result.
             for (const HttpResult& r : {off.auth("signInWithFacebook", {{"accessToken", token}}),
                                         off.auth("linkWithFacebook", {{"idToken", idToken}, {"accessToken", token}})}) {
                 if (r.status != 401 || r.json.value("errorKind", 0) != 1) through += std::to_string(r.status) + " " + r.body;
             }
             return through;
         }},
        {"sign-ups in bulk from one address",
         [&]() -> std::string {
             // The limit is 3, so three sign-ups pass and the fourth is refused. A neighbouring
             // address must still get through, or the limit would shut out everybody.
             for (int i = 0; i < 3; ++i) {
                 if (authFrom(accounts, "signUp", json::object(), "203.0.113.5").status != 200) return std::string("early");
             }
             const std::string refused = limited(authFrom(accounts, "signUp", json::object(), "203.0.113.5"));
             if (authFrom(accounts, "signUp", json::object(), "203.0.113.6").status != 200) return std::string("others too");
             return refused;
         }},
        {"sign-ups in bulk behind a made-up X-Forwarded-For, from no proxy the server trusts",
         [&]() -> std::string {
             TempDir dir;
             // No trusted proxies are set here, so the three made-up addresses must all count as
             // the one real connection. With a limit of 2 the third is refused; if the header were
             // believed, each address would have a single sign-up.
             ServerProcess direct(dir.path(), {{"auth", {{"signUpLimit", 2}}}}, gameZeroEndsIn(150));
             direct.start();
             HttpResult last;
             for (int i = 0; i < 3; ++i) last = authFrom(direct, "signUp", json::object(), "192.0.2." + std::to_string(i + 1));
             return limited(last);
         }},
        {"reset mails in bulk to one e-mail address",
         [&]() -> std::string {
             (void)session("mailed@example.com");
             // Each request comes from a new address, so only the limit of 2 per e-mail can refuse
             // the third.
             for (int i = 0; i < 2; ++i) {
                 if (authFrom(accounts, "sendPasswordResetEmail", {{"email", "mailed@example.com"}}, fresh()).status != 200) {
                     return std::string("early");
                 }
             }
             return limited(authFrom(accounts, "sendPasswordResetEmail", {{"email", "mailed@example.com"}}, fresh()));
         }},
        {"reset mails in bulk from one address",
         [&]() -> std::string {
             // The reverse of the case before: one address and a new e-mail each time. The limit
             // of 3 per address refuses the fourth, though none of these e-mails belongs to an
             // account made here.
             for (int i = 0; i < 3; ++i) {
                 (void)authFrom(accounts, "sendPasswordResetEmail", {{"email", "n" + std::to_string(i) + "@example.com"}},
                                "203.0.113.9");
             }
             return limited(authFrom(accounts, "sendPasswordResetEmail", {{"email", "n9@example.com"}}, "203.0.113.9"));
         }},
        {"one password tried over many e-mail addresses from one address",
         [&]() -> std::string {
             (void)session("sprayed@example.com");
             // Four failures on four different e-mails use up the address's limit, although no
             // single account has more than one.
             for (int i = 0; i < 4; ++i) {
                 (void)authFrom(accounts, "signInWithPassword",
                                {{"email", "v" + std::to_string(i) + "@example.com"}, {"password", "guess12"}}, "203.0.113.12");
             }
             // The password is the right one this time, and the address is refused all the same.
             const std::string refused = limited(authFrom(
                 accounts, "signInWithPassword", {{"email", "sprayed@example.com"}, {"password", "secret1"}}, "203.0.113.12"));
             // The same sign-in from another address succeeds, so the limit falls on the address
             // that guessed and not on the account.
             if (authFrom(accounts, "signInWithPassword", {{"email", "sprayed@example.com"}, {"password", "secret1"}}, fresh())
                     .status != 200) {
                 return std::string("the account's owner elsewhere is blocked too");
             }
             return refused;
         }},
        {"a word logged at 0 s from letters the queue deals later",
         [&]() -> std::string {
             json early = honest;
             int latest = 0;
             // Only the times change, to second 0; words and points stay honest, so the log can
             // fail on nothing but when its letters were dealt.
             for (json& w : early["words"]) {
                 latest = std::max(latest, w["relative_ts"].get<int>());
                 w["relative_ts"] = 0;
             }
             // If the honest words were all found in the first 10 seconds, moving them to 0 might
             // prove nothing. The case then reports itself as failed instead of passing idly.
             if (latest < 10) return std::string("the honest log needs no late letters");
             const std::string u = player();
             send(u, early);
             return mark(u, "en") == "1" ? "ranked" : "";
         }},
        {"a doubled word with no double-word joker spent",
         [&]() -> std::string {
             const std::string u = player();
             // The player still has double-word jokers in stock but has used none, so owning one
             // is not enough. Further down, the same log ranks after one has been spent.
             send(u, withJoker(honest, true));
             return mark(u, "en") == "1" ? "ranked" : "";
         }},
        {"a letter joker's word with no letter joker spent",
         [&]() -> std::string {
             const std::string u = player();
             send(u, withJoker(honest, false));
             return mark(u, "en") == "1" ? "ranked" : "";
         }},
        {"one account ranked in both languages for one game slot",
         [&]() -> std::string {
             const std::string u = player();
             send(u, honest);
             send(u, playedLog("", "tr", 0, wordsTr));
             // Both logs are honest and would replay on their own. The first sent gets mark 1 and
             // the second mark 4, hence "14": one game slot gives an account one rank.
             return mark(u, "en") + mark(u, "tr") == "14" ? "" : "marks en|tr " + mark(u, "en") + "|" + mark(u, "tr");
         }},
        {"a score without a replaying word log in the player's statistics",
         [&]() -> std::string {
             const std::string u = player();
             EXPECT_EQ(game.post("en", "game/finish", {{"userId", u}, {"score", "99999"}, {"gameId", "0"}}).status, 200);
             const json stats = game.post("en", "profile/getUser", {{"userId", u}}).json;
             // Three strings joined, so "000" means that top score, total and games played are
             // each still "0". The score was accepted with 200 but must not show here.
             return stats.value("topScore", "") + stats.value("totalScore", "") + stats.value("totalPlayed", "") == "000"
                        ? ""
                        : stats.dump();
         }},
        {"a referral by a new account that has played no ranked game",
         [&]() -> std::string {
             const std::string referrer = player();
             const std::string link = shorten(referrer, invitation(referrer)).json.value("shortLink", "");
             const std::string before = jokers(referrer);
             const auto [friendUid, reply] = referred(referrer, link, "device-farm-0", "");
             // The default is true, so a reply that lacks the member counts as a failure and not
             // as a refusal.
             if (reply.value("counted", true) || jokers(referrer) != before) return "credited at once: " + reply.dump();
             // Once the friend has a ranked game, the referral counts.
             send(friendUid, honest);
             if (jokers(referrer) == before) return std::string("never credited after the friend's ranked game");
             return std::string();
         }},
        {"new accounts' referrals in bulk from one address",
         [&]() -> std::string {
             const std::string referrer = player();
             const std::string link = shorten(referrer, invitation(referrer)).json.value("shortLink", "");
             std::string reason;
             for (int i = 1; i <= 3; ++i) {
                 // Device and account are new each time, and only the address is shared. Just the
                 // last reason is kept: with a limit of 2 a day, it is the third report that must
                 // name the address.
                 reason = referred(referrer, link, "device-farm-" + std::to_string(i), "192.0.2.44").second.value("reason", "");
             }
             return reason == "too many referrals from this address today" ? "" : "the third: " + reason;
         }},
        {"a landing page with a store and an image address of someone else",
         [&]() -> std::string {
             const std::string maker = player();
             const HttpResult r = shorten(maker, invitation(maker, "&afl=" + urlEncode("https://phish.example/get") + "&si=" +
                                                                    urlEncode("https://phish.example/logo.png")));
             // The link itself is still made, with one warning for each of the two addresses that
             // were turned down.
             if (r.status != 200 || r.json["warning"].size() != 2) return "shortened: " + r.body;
             // The code is what follows the last slash of the short link; the page is then fetched
             // as any visitor would, without a token.
             const std::string code = r.json.value("shortLink", "").substr(r.json.value("shortLink", "").rfind('/') + 1);
             const std::string page = game.raw("GET", "/l/" + code, "").body;
             return page.find("phish.example") == std::string::npos ? "" : "on the page";
         }},
        {"a short link without a signed-in player's token",
         [&]() -> std::string {
             const HttpResult r = game.raw("POST", "/links/v1/shortLinks", json{{"longDynamicLink", invitation("x")}}.dump(),
                                           "application/json");
             return r.status == 401 && r.json.value("errorCode", "") == "EA1" ? "" : r.body;
         }},
        {"short links in bulk from one player",
         [&]() -> std::string {
             const std::string maker = player();
             // The same invitation is shortened each time, so repeating a link also uses up the
             // hour's three.
             for (int i = 0; i < 3; ++i) {
                 if (shorten(maker, invitation(maker)).status != 200) return std::string("early");
             }
             const HttpResult r = shorten(maker, invitation(maker));
             return r.status == 429 && r.json.value("errorCode", "") == "EL5" && !r.retryAfter.empty() ? "" : r.body;
         }},
    };
    // The attacks run in the order of the table, and one that fails does not stop the rest. The
    // text it returned is printed with its name.
    for (const auto& a : attacks) EXPECT_EQ(a.attack(), "") << a.name;

    // The honest player of the same game is ranked, once, with statistics of that game.
    const std::string honestPlayer = player();
    // Without this, a server that ranked nobody would pass many of the cases above.
    send(honestPlayer, honest);
    EXPECT_EQ(mark(honestPlayer, "en"), "1");
    const json stats = game.post("en", "profile/getUser", {{"userId", honestPlayer}}).json;
    EXPECT_EQ(stats.value("totalPlayed", ""), "1");
    EXPECT_EQ(stats.value("topScore", ""), std::to_string(logScore(honest)));
    // And a doubled word after a double-word joker spent in the game replays.
    const std::string spender = player();
    // The joker has to be spent before the log is sent, as the replay looks for its use. The log
    // is the same one that was refused without it.
    EXPECT_EQ(game.post("en", "profile/useJoker", {{"userId", spender}, {"type", "joker2x"}}).status, 200);
    send(spender, withJoker(honest, true));
    EXPECT_EQ(mark(spender, "en"), "1");

    game.stop();  // Its log is whole
    const std::string serverLog = game.log();
    // One reason for each of the three altered logs, so that each is known to have been refused
    // for its own fault and not for another.
    for (const char* why : {"a word of letters the queue had not dealt by its second",
                            "a doubled word without a double-word joker", "a letter joker's word without a letter joker"}) {
        EXPECT_NE(serverLog.find(std::string("does not replay: ") + why), std::string::npos) << why;
    }
}
