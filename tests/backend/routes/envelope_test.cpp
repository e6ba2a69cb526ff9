// The envelope of the routes: bad input of every kind gets its JSON error and the server
// goes on.
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_http.h"
#include "routes/route_fixture.h"
#include "tools/letterseq/letter_sequence.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

// A single running server takes a table of bad requests, each expecting its own status and
// errorCode, so a row also shows that the ones before it left the server answering. Most rows
// break one stage and keep the rest right: form, Base64, block length, decryption, JSON, fields,
// values, route, method or size. A good GET and a look into the server's log come last, since the
// log must by then hold what the requests caused.
QOR_ROUTE_SUITE(BackendEnvelope);

TEST_P(BackendEnvelope, BadInputGetsAJsonErrorAndTheServerGoesOn) {
    const Running s(GetParam());
    const FormKey key = formKey(kPassphrase);
    // Takes raw text, so a row can encrypt what is not an object of strings; encodeForm builds the
    // well-formed ones. urlEncode keeps characters such as '+' from being read as form syntax.
    const auto enc = [&](std::string_view text) {
        return "param=" + urlEncode(Sec{}.EncryptString(text, key.key, key.iv));
    };
    const std::string finish = "/en/index.php?r=game/finish";
    // The forms are a real player's, with their ID token: what is wrong is the form.
    const std::string u = s.user("envelope");
    // Left without its closing brace so that a row can append the rest: with ,"score":"5"} it
    // becomes an object that lacks only gameId.
    const std::string field = R"({"userId":")" + u + "\"";
    // The oversized bodies are 70 * 1024 = 71680 bytes against 65536 and 307200 against 262144,
    // before the six of "param=".
    const struct {
        const char* name;
        std::string method, target, body;
        int status;
        std::string code;
    } cases[] = {
        {"not a form", "POST", finish, "hello", 400, "EB1"},
        {"form without param", "POST", finish, "data=1", 400, "EB1"},
        {"param not Base64", "POST", finish, "param=%%%", 400, "EB1"},
        {"param not Base64 text", "POST", finish, "param=abc!", 400, "EB2"},
        {"param not whole blocks", "POST", finish, "param=" + urlEncode(base64Encode(std::vector<std::uint8_t>(20, 1))), 400, "EB3"},
        {"wrong passphrase", "POST", finish, encodeForm({{"userId", "u"}}, formKey("other")), 400, "EB4"},
        {"JSON array", "POST", finish, enc("[\"userId\"]"), 400, "EB5"},
        {"not JSON", "POST", finish, enc("userId=u1"), 400, "EB5"},
        {"missing field", "POST", finish, enc(field + R"(,"score":"5"})"), 400, "EB6"},
        {"field not a string", "POST", finish, enc(field + R"(,"score":5,"gameId":"0"})"), 400, "EB6"},
        {"oversized field", "POST", finish, encodeForm({{"userId", std::string(300, 'u')}, {"score", "1"}, {"gameId", "0"}}, key), 400, "EB7"},
        {"score not a number", "POST", finish, encodeForm({{"userId", u}, {"score", "12a"}, {"gameId", "0"}}, key), 400, "EB8"},
        {"negative score", "POST", finish, encodeForm({{"userId", u}, {"score", "-1"}, {"gameId", "0"}}, key), 400, "EB8"},
        {"unknown route", "POST", "/en/index.php?r=game/nothing", enc("{}"), 404, "EB9"},
        {"no route", "GET", "/en/index.php", "", 404, "EB9"},
        {"unknown language", "GET", "/de/index.php?r=game/getActiveGame", "", 404, "EB10"},
        {"unknown address", "GET", "/", "", 404, "EB10"},
        {"GET of a POST route", "GET", finish, "", 405, "EB11"},
        {"POST of a GET route", "POST", "/tr/index.php?r=game/getActiveGame", enc("{}"), 405, "EB11"},
        {"GET of the word log", "GET", "/log/words", "", 405, "EB11"},
        {"body over 64 KiB", "POST", finish, "param=" + std::string(70 * 1024, 'A'), 413, "EB12"},
        {"word log over 256 KiB", "POST", "/log/words", "param=" + std::string(300 * 1024, 'A'), 413, "EB12"},
    };
    for (const auto& c : cases) {
        const HttpResult r = s.server.raw(c.method, c.target, c.body, "application/x-www-form-urlencoded",
                                          s.server.idTokenOf(u));
        EXPECT_EQ(r.status, c.status) << c.name;
        // Must stop the test here, because value() throws on JSON that is not an object.
        ASSERT_TRUE(r.json.is_object()) << c.name << ": " << r.body;
        EXPECT_EQ(r.json.value("errorCode", ""), c.code) << c.name;
    }
    EXPECT_EQ(s.server.get("en", "game/getActiveGame").status, 200);

    // The log names route and code, never the passphrase or the decrypted content.
    const std::string secretUser = s.user("secretUser");
    // Registered first, so that the 400 below comes from the one-character name and not from an
    // unknown player.
    s.registerUser("secretUser");
    EXPECT_EQ(s.server.post("en", "profile/updateUser", {{"userId", secretUser}, {"userName", "x"}}).status, 400);
    std::ifstream in(s.dir.path() / "server.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shows that the log was written and read; an empty one would pass the two checks below.
    EXPECT_NE(log.find("EB4"), std::string::npos);
    EXPECT_EQ(log.find(kPassphrase), std::string::npos);
    EXPECT_EQ(log.find(secretUser), std::string::npos);
}

}  // namespace
