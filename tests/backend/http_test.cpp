// The server's HTTP side on raw connections: caps on connections under a low file limit
// (set on the child with prlimit), HEAD, malformed and chunked bodies, the idle keep-alive.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "test_server.h"

namespace {

using namespace testing_backend;
using nlohmann::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// One connection from a loopback address of the test's choice.
class Raw {
public:
    Raw(std::uint16_t port, const std::string& from = "127.0.0.1") : stream_(io_) {
        auto& s = stream_.socket();
        s.open(tcp::v4());
        s.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }
    // Bytes go out as given, with no HTTP serializer between, so a test can send a malformed
    // request or a part of one. A failed send throws and ends the test.
    void send(const std::string& bytes) {
        stream_.expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(stream_).socket().send(asio::buffer(bytes));
    }
    // The next response; status 0 when the connection ended first. headOnly: the answer
    // to a HEAD, whose Content-Length tells of a body that is not sent.
    struct Answer {
        int status = 0;
        std::string body;
        // Taken from the header, not measured, so it can be compared with body.size(); stays 0
        // when the header is absent.
        std::size_t contentLength = 0;
        std::string retryAfter;
        nlohmann::json json;
    };
    Answer read(bool headOnly = false) {
        Answer a;
        http::response_parser<http::string_body> parser;
        // Without the skip, the parser would wait after a HEAD for the bytes its Content-Length
        // announces.
        parser.skip(headOnly);
        // 1 MiB leaves room for the largest body read here, the page of about 600 KiB.
        parser.body_limit(1 << 20);
        stream_.expires_after(std::chrono::seconds(30));
        beast::error_code ec;
        // Bytes received beyond this response stay in buffer_, and the next read on the connection
        // begins with them. Two answers arriving together are therefore told apart by two calls.
        http::read(stream_, buffer_, parser, ec);
        // Every read error ends here with status 0, also a response that cannot be parsed or a
        // body over the limit, not only a close.
        if (ec) return a;
        a.status = static_cast<int>(parser.get().result_int());
        a.body = parser.get().body();
        if (const auto it = parser.get().find(http::field::content_length); it != parser.get().end())
            a.contentLength = std::stoul(std::string(it->value()));
        if (const auto it = parser.get().find(http::field::retry_after); it != parser.get().end())
            a.retryAfter = std::string(it->value());
        // A body that is not JSON gives a discarded value instead of an exception. On it
        // contains() is false, but value() throws, as it does on the null of an unanswered
        // request.
        a.json = nlohmann::json::parse(a.body, nullptr, false);
        return a;
    }
    Answer request(const std::string& method, const std::string& target, const std::string& body = {},
                   const std::string& contentType = "application/x-www-form-urlencoded",
                   const std::string& idToken = {}) {
        std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!body.empty()) req += "Content-Type: " + contentType + "\r\n";
        if (!idToken.empty()) req += "Authorization: Bearer " + idToken + "\r\n";
        // Content-Length is sent even when it is 0, as for a GET, so the server knows where each
        // request ends and the connection can carry the next one.
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        send(req);
        return read(method == "HEAD");
    }
    // True once the server has closed its end (what it still sends is read and dropped).
    bool closedByServer() {
        stream_.expires_after(std::chrono::seconds(30));
        beast::error_code ec;
        char c;
        while (!ec) stream_.read_some(asio::buffer(&c, 1), ec);
        // A reset counts as a close: TCP may send one instead of an orderly end when a socket is
        // closed with received bytes still unread. Any other error gives false.
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

private:
    // Declared before stream_, which is built on it and must be destroyed first.
    asio::io_context io_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
};

// Asked without form or token, so its status tells only whether the connection is served.
const std::string kActiveGame = "/en/index.php?r=game/getActiveGame";

std::string form(const FormFields& fields) { return encodeForm(fields, formKey(kPassphrase)); }

TEST(BackendHttp, ConnectionCapsHoldUnderALowFileLimit) {
    TempDir dir;
    // The cap per address is raised far out of reach, so that only the total cap can refuse. The
    // 120 seconds keep the held connections from being closed as idle while the loop is still
    // opening others.
    ServerProcess server(dir.path(), json{{"maxConnectionsPerAddress", 10'000}, {"keepAliveSeconds", 120}},
                         gameZeroEndsIn(90));
    // The command stands in front of the server's own. 256:256 sets the soft and the hard limit
    // alike, and "--" ends prlimit's options.
    server.start({"/usr/bin/prlimit", "--nofile=256:256", "--"});

    // Far more connections than 256 descriptors hold, each from an address of its own.
    std::vector<std::unique_ptr<Raw>> held;
    int served = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        auto c = std::make_unique<Raw>(server.port(), "127.0.3." + std::to_string(i % 250 + 1));
        const Raw::Answer a = c->request("GET", kActiveGame);
        if (a.status == 200) {
            ++served;
            // Only served connections are kept, so their slots stay taken; a refused one closes at
            // the end of its turn. They are held by pointer because a Raw, with its io_context,
            // cannot be moved.
            held.push_back(std::move(c));
        } else {
            // A connection dropped without an answer has status 0 and fails here: over the cap the
            // server must still reply.
            ASSERT_EQ(a.status, 503) << "connection " << i << ": " << a.body;
            EXPECT_EQ(a.json.value("errorCode", ""), "EB14");
            EXPECT_FALSE(a.retryAfter.empty());
            ++refused;
        }
    }
    // The exact cap is left open: between 51 and 223 connections may be served, 256 - 32 being
    // 224, and the rest of the 300 must be refused.
    EXPECT_GT(served, 50);
    EXPECT_GT(refused, 0);
    EXPECT_LT(served, 256 - 32) << "descriptors are kept for the database";

    // At the cap the held connections still reach the database, its files opened anew by
    // each thread's reader: a new player signs up, registers and reads their statistics.
    for (std::size_t i = 0; i < 4; ++i) {
        // The work goes over connections already held, since a new one could be refused at the
        // cap.
        Raw& c = *held[i];
        const Raw::Answer up = c.request("POST", "/auth/v1/signUp", "{}", "application/json");
        // Fatal, because the steps below need the uid and the token of this reply.
        ASSERT_EQ(up.status, 200) << up.body;
        const std::string uid = up.json["user"].value("uid", "");
        const std::string token = up.json.value("idToken", "");
        const std::string formType = "application/x-www-form-urlencoded";
        const Raw::Answer reg = c.request("POST", "/en/index.php?r=profile/register",
                                          form({{"userId", uid}, {"buildVersion", "9"}}), formType, token);
        EXPECT_EQ(reg.status, 200) << reg.body;
        const Raw::Answer stats =
            c.request("POST", "/en/index.php?r=profile/getUser", form({{"userId", uid}}), formType, token);
        EXPECT_EQ(stats.status, 200) << stats.body;
        EXPECT_FALSE(stats.json.contains("errorCode")) << stats.body;
    }
    // Destroying the objects closes their sockets, which gives the slots back.
    held.clear();
    // Freed slots serve again.
    for (int i = 0; i < 20; ++i) {
        Raw c(server.port());
        EXPECT_EQ(c.request("GET", kActiveGame).status, 200) << i;
    }
}

TEST(BackendHttp, OneAddressGetsItsShareOnly) {
    TempDir dir;
    ServerProcess server(dir.path(), json{{"maxConnectionsPerAddress", 4}}, gameZeroEndsIn(90));
    server.start();
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Raw>(server.port(), "127.0.4.1"));
        // Each connection is answered before the next one opens, so the server has surely counted
        // all four when the fifth arrives.
        EXPECT_EQ(held.back()->request("GET", kActiveGame).status, 200) << i;
    }
    Raw fifth(server.port(), "127.0.4.1");
    const Raw::Answer a = fifth.request("GET", kActiveGame);
    EXPECT_EQ(a.status, 503);
    EXPECT_EQ(a.retryAfter, "2");
    EXPECT_TRUE(fifth.closedByServer());
    // Another address is served while the first is at its cap, so the refusal above came from the
    // share and not from a total.
    Raw other(server.port(), "127.0.4.2");
    EXPECT_EQ(other.request("GET", kActiveGame).status, 200);
    held.pop_back();
    // The server frees the slot once it has read the close, which may come after the next
    // connection: that one is told to come back, as a client would.
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The first try goes out at once, later ones after 20 ms each, until one is served or 30
    // seconds have passed.
    for (int attempt = 0; status != 200 && std::chrono::steady_clock::now() < until; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Closed at the end of each turn, so that a try does not itself hold the slot the next one
        // needs.
        Raw again(server.port(), "127.0.4.1");
        status = again.request("GET", kActiveGame).status;
        // While the slot is still taken only a proper refusal will do; a dropped connection,
        // status 0, fails the test.
        ASSERT_TRUE(status == 200 || status == 503) << status;
    }
    EXPECT_EQ(status, 200) << "a closed connection frees its slot";
}

TEST(BackendHttp, EveryConnectionOverTheCapGetsItsRefusal) {
    TempDir dir;
    ServerProcess server(dir.path(), json{{"maxConnectionsPerAddress", 1}}, gameZeroEndsIn(90));
    server.start();
    Raw held(server.port(), "127.0.5.1");
    // The answer proves that the only slot is taken before the others connect.
    ASSERT_EQ(held.request("GET", kActiveGame).status, 200);
    // Many more at once than refusals may linger, all kept open until each has read.
    std::vector<std::unique_ptr<Raw>> over;
    for (int i = 0; i < 150; ++i) over.push_back(std::make_unique<Raw>(server.port(), "127.0.5.1"));
    int answered = 0;
    for (auto& c : over) {
        const Raw::Answer a = c->request("GET", kActiveGame);
        // Adds 1 only when all three hold. The status is tested first, since value() would throw
        // on the null JSON of an unanswered connection.
        answered += a.status == 503 && a.json.value("errorCode", "") == "EB14" && a.retryAfter == "2";
    }
    EXPECT_EQ(answered, 150) << "refusals answered 503 with Retry-After";
    over.clear();
    // The first connection kept its slot through 150 refusals and their closes.
    EXPECT_EQ(held.request("GET", kActiveGame).status, 200);
}

TEST(BackendHttp, ABodyOverItsLimitIsRefused413InTheServicesOwnForm) {
    TempDir dir;
    ServerProcess server(dir.path(), json::object(), gameZeroEndsIn(90));
    server.start();
    const struct {
        const char* target;
        const char* member;  // The error member of the service
        // Only announced in Content-Length, never sent: 2 << 20 is 2,097,152 bytes and 65 * 1024
        // is 66,560.
        std::size_t length;
    } cases[] = {
        {"/auth/v1/signUp", "errorKind", 2 << 20},
        {"/auth/v1/signInWithPassword", "errorKind", 65 * 1024},
        {"/en/index.php?r=game/finish", "errorCode", 2 << 20},
        {"/links/v1/shortLinks", "errorCode", 2 << 20},
        {"/log/words", "errorCode", 300 * 1024},
    };
    for (const auto& c : cases) {
        // A connection for each case, because the announced body is still owed after the refusal
        // and a further request could be taken for it.
        Raw raw(server.port());
        // Only the header: the refusal comes before the body.
        raw.send(std::string("POST ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: " + std::to_string(c.length) + "\r\n\r\n");
        const Raw::Answer a = raw.read();
        EXPECT_EQ(a.status, 413) << c.target << ": " << a.body;
        // False for a body that is not JSON too, so this also checks the form of the answer.
        EXPECT_TRUE(a.json.contains(c.member)) << c.target << ": " << a.body;
    }
}

TEST(BackendHttp, RequestsAreAnsweredWholeOrRefusedBeforeTheClose) {
    TempDir dir;
    ServerProcess server(dir.path(), json::object(), gameZeroEndsIn(90));
    server.start();
    const std::string head = "HEAD " + kActiveGame + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string get = "GET " + kActiveGame + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string scores = "/en/index.php?r=game/topScores";
    const std::string uid = server.newUserId();
    const std::string body = form({{"userId", uid}, {"scoreType", "1"}});
    const std::string token = "Authorization: Bearer " + server.idTokenOf(uid) + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
        bool headOnly;
        int status;
        std::string code;  // The JSON error's code; "" for a success
        // Broken framing leaves no known place where a next request would start, so those cases
        // end the connection. In the cut-off chunk, size 5 covers "param" and the X stands where
        // the line end must be.
        bool closes;
    } cases[] = {
        {"HEAD tells the length and sends no body", head, true, 200, "", false},
        {"a HEAD of a POST route", "HEAD " + scores + " HTTP/1.1\r\nHost: x\r\n\r\n", true, 405, "", false},
        {"a chunked body", "POST " + scores + " HTTP/1.1\r\nHost: x\r\n" + token + "Transfer-Encoding: chunked\r\n\r\n" +
                               [&] {
                                   // Chunk sizes are written in hexadecimal: a body of 200 bytes
                                   // is announced as c8. The chunk of size 0 after it ends the
                                   // body.
                                   std::ostringstream hex;
                                   hex << std::hex << body.size();
                                   return hex.str();
                               }() + "\r\n" + body + "\r\n0\r\n\r\n",
         false, 200, "", false},
        {"a chunk size that is no number", "POST " + scores +
                                               " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nparam\r\n0\r\n\r\n",
         false, 400, "EB1", true},
        {"a chunk cut off by its end", "POST " + scores +
                                           " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nparamX\r\n0\r\n\r\n",
         false, 400, "EB1", true},
        {"a header line without a colon", "GET " + kActiveGame + " HTTP/1.1\r\nHost x\r\n\r\n", false, 400, "EB1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Raw conn(server.port());
        // A GET right behind it shows that nothing but the answer came in between.
        conn.send(c.bytes + (c.closes ? "" : get));
        const Raw::Answer a = conn.read(c.headOnly);
        EXPECT_EQ(a.status, c.status) << a.body;
        // A HEAD answer has no body to hold an error code, so even the 405 is judged by its status
        // and its announced length.
        if (c.headOnly) {
            EXPECT_TRUE(a.body.empty());
            EXPECT_GT(a.contentLength, 0u);
        } else if (!c.code.empty()) {
            EXPECT_EQ(a.json.value("errorCode", ""), c.code) << a.body;
        }
        if (c.closes) {
            EXPECT_TRUE(conn.closedByServer());
        } else {
            // Had a body followed the HEAD answer, its bytes would stand before this status line
            // and the read would fail with status 0.
            const Raw::Answer next = conn.read();
            EXPECT_EQ(next.status, 200);
            EXPECT_TRUE(next.json.contains("gameInfo")) << next.body;
        }
    }
}

// A connection's last reply goes out with the close: it arrives whole, small or many
// segments long, and so do the replies to requests that come in pieces, on connections
// one after another (which share read buffers).
TEST(BackendHttp, ClosingRepliesArriveWholeForRequestsInPieces) {
    TempDir dir;
    const auto web = dir.path() / "web";
    std::filesystem::create_directories(web);
    std::string large;
    // Counting numbers, "0 1 2 ...", up to at least 614,400 bytes: the text does not repeat
    // itself, so a lost or swapped segment shows in the comparison.
    for (int i = 0; large.size() < 600 * 1024; ++i) large += std::to_string(i) + ' ';
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before the server starts.
    std::ofstream(web / "index.html", std::ios::binary) << large;
    ServerProcess server(dir.path(), json{{"webDir", web.string()}}, gameZeroEndsIn(90));
    server.start();
    const std::string uid = server.newUserId();
    const std::string body = form({{"userId", uid}, {"scoreType", "1"}});
    const std::string post = "POST /en/index.php?r=game/topScores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                             "Authorization: Bearer " + server.idTokenOf(uid) + "\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body;
    const std::string get = "GET " + kActiveGame + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string file = "GET /play/index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const struct {
        const char* name;
        std::string bytes;
        // Rising offsets into bytes; an empty list means one send. With H the start of the body,
        // the cuts at H-3, H-2 and H-1 part the closing CR LF CR LF into single bytes, the last LF
        // going out with the body.
        std::vector<std::size_t> cuts;  // Where the request is cut into sends of its own
        std::string expect;             // What the body holds
    } cases[] = {
        {"a form in one send", post, {}, "\"scores\""},
        {"a form cut in its header and its body", post, {20, post.size() - body.size() / 2}, "\"scores\""},
        {"a form cut byte by byte at its header's end",
         post,
         {post.size() - body.size() - 3, post.size() - body.size() - 2, post.size() - body.size() - 1},
         "\"scores\""},
        {"a GET in two sends", get, {get.size() / 2}, "gameInfo"},
        {"a file of many segments", file, {}, large.substr(0, 100)},
        {"a file asked in two sends", file, {5}, large.substr(0, 100)},
        {"a form again, after the large ones", post, {post.size() - 1}, "\"scores\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Raw conn(server.port());
        std::size_t from = 0;
        for (const std::size_t cut : c.cuts) {
            // Sends the bytes from the last cut up to this one: a first cut at 20 sends bytes 0 to
            // 19. What follows the last cut goes out after the loop.
            conn.send(c.bytes.substr(from, cut - from));
            from = cut;
            // Each piece reaches the server on its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        conn.send(c.bytes.substr(from));
        const Raw::Answer a = conn.read();
        EXPECT_EQ(a.status, 200) << a.body.substr(0, 200);
        EXPECT_EQ(a.body.size(), a.contentLength);
        EXPECT_NE(a.body.find(c.expect), std::string::npos) << a.body.substr(0, 200);
        // The expected text also marks the file cases, whose body is compared in full; the others
        // are only searched for theirs.
        if (c.expect == large.substr(0, 100)) {
            EXPECT_EQ(a.body, large);
        }
        EXPECT_TRUE(conn.closedByServer());
    }
}

TEST(BackendHttp, AnIdleKeptAliveConnectionIsClosed) {
    TempDir dir;
    ServerProcess server(dir.path(), json{{"keepAliveSeconds", 1}}, gameZeroEndsIn(90));
    server.start();
    Raw c(server.port());
    EXPECT_EQ(c.request("GET", kActiveGame).status, 200);
    EXPECT_TRUE(c.closedByServer());
    // Sends nothing at all, so the limit must run from the connect and not only from the last
    // answer.
    Raw silent(server.port());
    EXPECT_TRUE(silent.closedByServer()) << "a connection that never asks is closed too";
}

}  // namespace
