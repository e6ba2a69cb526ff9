/*
 * Sends HTTP/1.1 requests over coroutine sockets for simulated clients, judges the replies, and
 * keeps each client's sign-in session. A request enters through exchange, which lets exchangeOnce
 * reuse or open the connection, write the request and read one reply, and may run it a second
 * time. Callers pass the Result to good, which tells success from failure. The Connection carries
 * its socket, leftover bytes and the open and busy flags from one request to the next, so requests
 * on it must follow one another. The token renewal is built on the same exchange, and a settings
 * reader stands beside them.
 */
#include "sim_http.h"

#include "platform/json_parse.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace sim {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

// Binds the socket to its source address, leaving the port to the connect, so that the
// four-tuple decides and each address has all the ports.
boost::system::error_code bindSource(Connection& c) {
    boost::system::error_code ec;
    // The socket stays unopened here; async_connect opens it itself and the kernel picks the
    // address.
    if (c.source.is_unspecified()) return ec;
    c.socket.open(c.source.is_v4() ? tcp::v4() : tcp::v6(), ec);
    if (ec) return ec;
    const int one = 1;
    ::setsockopt(c.socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    c.socket.bind(tcp::endpoint(c.source, 0), ec);
    return ec;
}

// Does one request and reply, connecting first if needed. It sets busy but doesn't check it, so
// the caller must not start a second exchange on the same connection meanwhile. The parameters are
// references and must outlive the coroutine.
asio::awaitable<Result> exchangeOnce(Connection& c, const tcp::endpoint& server, const std::string& method,
                                     const std::string& target, const std::string& body, const std::string& idToken) {
    c.busy = true;
    Result r;
    // Closing the socket and clearing the buffer together keeps half a reply from being read as
    // the start of the next one; the connection can then be used again and will reconnect.
    const auto fail = [&](const char* what, const boost::system::error_code& ec) {
        r.error = std::string(what) + ": " + ec.message();
        boost::system::error_code ignored;
        c.socket.close(ignored);
        c.open = false;
        c.buffer.clear();
        c.busy = false;
        return r;
    };
    if (c.open) {
        // A kept connection that the server has closed (readable with nothing to read) is
        // dropped before the request, not found dead after it.
        pollfd p{c.socket.native_handle(), POLLIN | POLLRDHUP, 0};
        // The zero timeout makes this a check without waiting, so the event loop isn't held up.
        // Stray unread bytes also count as readable and drop the connection.
        if (::poll(&p, 1, 0) > 0) {
            boost::system::error_code ignored;
            c.socket.close(ignored);
            c.open = false;
            c.buffer.clear();
        }
    }
    if (!c.open) {
        if (auto ec = bindSource(c)) co_return fail("bind", ec);
        auto [ec] = co_await c.socket.async_connect(server, tuple);
        if (ec) co_return fail("connect", ec);
        c.socket.set_option(tcp::no_delay(true), ec);
        c.open = true;
    }
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: " + server.address().to_string() +
                      (c.keepAlive ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n");
    // The body's first character picks the type: a brace means JSON, anything else a form.
    if (!body.empty()) {
        req += body.front() == '{' ? "Content-Type: application/json\r\n"
                                   : "Content-Type: application/x-www-form-urlencoded\r\n";
    }
    if (!idToken.empty()) req += "Authorization: Bearer " + idToken + "\r\n";
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (auto [ec, n] = co_await asio::async_write(c.socket, asio::buffer(req), tuple); ec) {
        r.nothingBack = true;
        co_return fail("write", ec);
    }

    auto [ec, headerEnd] = co_await asio::async_read_until(c.socket, asio::dynamic_buffer(c.buffer), "\r\n\r\n", tuple);
    if (ec) {
        // Only a reply of which no byte came counts as nothing back; one cut off inside its header
        // isn't asked for again.
        r.nothingBack = c.buffer.empty();
        co_return fail("read", ec);
    }
    const std::string header = c.buffer.substr(0, headerEnd);
    std::size_t length = 0;
    bool close = false;
    // Each pass starts at the line break before a header line, so the status line is skipped. The
    // blank line at the end gives one empty line, after which pos + 2 equals the size and the loop
    // stops.
    for (std::size_t pos = header.find("\r\n"); pos != std::string::npos && pos + 2 < header.size();) {
        const std::size_t eol = header.find("\r\n", pos + 2);
        std::string line = header.substr(pos + 2, eol - pos - 2);
        // Header names are case-insensitive, so lines are compared in lower case.
        for (auto& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (line.rfind("content-length:", 0) == 0) {
            // 15 is the length of "content-length:". Without this header the length stays 0 and
            // the body empty.
            const std::size_t digits = line.find_first_not_of(' ', 15);
            if (digits == std::string::npos ||
                std::from_chars(line.data() + digits, line.data() + line.size(), length).ec != std::errc()) {
                co_return fail("read", asio::error::invalid_argument);
            }
        }
        if (line.rfind("connection:", 0) == 0 && line.find("close") != std::string::npos) close = true;
        pos = eol;
    }
    // In "HTTP/1.1 200 OK" the code starts at index 9.
    r.status = header.size() > 12 ? std::atoi(header.c_str() + 9) : 0;
    // The body goes straight into its string: a ranking is 56 KB, and each copy of it
    // cost a load generator more than the server spent sending it.
    const std::size_t inBuffer = std::min(length, c.buffer.size() - headerEnd);
    const std::size_t kept = std::min(length, c.bodyKept);
    r.body.resize(kept);
    std::copy_n(c.buffer.data() + headerEnd, std::min(inBuffer, kept), r.body.data());
    c.buffer.erase(0, headerEnd + inBuffer);
    std::size_t got = inBuffer;
    if (got < kept) {
        if (auto [rec, n] = co_await asio::async_read(c.socket, asio::buffer(r.body.data() + got, kept - got), tuple); rec) {
            co_return fail("read", rec);
        }
        got = kept;
    }
    // What is not kept lands in a scratch area of the thread, whose bytes nobody reads.
    thread_local std::array<char, 64 * 1024> dropped;
    // The unkept rest must still be read, or the next reply on a kept connection would begin
    // inside this body. With length 200000 and got at 4096, this takes three reads: 65536, 65536
    // and 64832 bytes.
    while (got < length) {
        const std::size_t n = std::min(length - got, dropped.size());
        if (auto [rec, m] = co_await asio::async_read(c.socket, asio::buffer(dropped.data(), n), tuple); rec) {
            co_return fail("read", rec);
        }
        got += n;
    }
    if (close || !c.keepAlive) {
        boost::system::error_code ignored;
        c.socket.close(ignored);
        c.open = false;
    }
    c.busy = false;
    co_return r;
}

}  // namespace

asio::awaitable<Result> exchange(Connection& c, const tcp::endpoint& server, const std::string& method,
                                 const std::string& target, const std::string& body, const std::string& idToken) {
    // Taken before the call, since exchangeOnce changes the flag. Only a connection that was
    // already open earns a second try, and only one; the failure has closed it, so that try
    // connects afresh. A request may therefore be sent twice.
    const bool reused = c.open;
    Result r = co_await exchangeOnce(c, server, method, target, body, idToken);
    if (reused && r.nothingBack) r = co_await exchangeOnce(c, server, method, target, body, idToken);
    co_return r;
}

// Fills why only on failure. An HTTP success isn't enough: the body must also start as a JSON
// object and carry no error code near its top.
bool good(const Result& r, std::string& why) {
    if (r.status == 0) {
        why = r.error;
        return false;
    }
    if (r.status < 200 || r.status > 298) {
        why = "status " + std::to_string(r.status) + " " + r.body.substr(0, 120);
        return false;
    }
    // A failure reply is small and names its code at the top: a search of a whole 56 KB
    // ranking for it cost a load generator more than the server spent on the reply.
    const std::string_view head = std::string_view(r.body).substr(0, 4096);
    if (r.body.empty() || r.body.front() != '{' || head.find("\"errorCode\"") != std::string_view::npos) {
        why = "reply " + r.body.substr(0, 120);
        return false;
    }
    return true;
}

// Without a user id it returns false before changing any field. A session without a refresh token
// keeps the old one, while a missing ID token empties the stored one. Without a whole number of
// seconds, the expiry is the present moment.
bool Identity::takeSession(const nlohmann::json& session) {
    if (!session.is_object() || !session.contains("user") || !session["user"].is_object()) return false;
    const std::string uid = session["user"].value("uid", "");
    if (uid.empty()) return false;
    userId = uid;
    if (session.contains("refreshToken") && session["refreshToken"].is_string())
        refreshToken = session["refreshToken"].get<std::string>();
    idToken = session.value("idToken", "");
    const auto seconds = session.contains("expiresIn") && session["expiresIn"].is_number_integer()
                             ? session["expiresIn"].get<std::int64_t>()
                             : 0;
    expires = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return true;
}

// Gives the stored token while it is fresh, otherwise trades the refresh token for a new session.
// Failure gives an empty string, with the reason in why.
asio::awaitable<std::string> idToken(Connection& c, const tcp::endpoint& server, Identity& who, std::string& why) {
    if (who.fresh()) co_return who.idToken;
    const std::string target = "/auth/v1/token";
    const std::string body = nlohmann::json({{"refreshToken", who.refreshToken}}).dump();
    const Result r = co_await exchange(c, server, "POST", target, body);
    const auto session = engine::parseJson(r.body, engine::JsonShape::Object).value;
    // The order matters: a reply that good rejects never reaches takeSession, so it leaves the
    // identity as it was.
    if (!good(r, why) || !who.takeSession(session) || who.idToken.empty()) {
        if (why.empty()) why = "no ID token in the reply";
        co_return std::string();
    }
    co_return who.idToken;
}

// On failure it returns a null JSON value and puts the path and the cause in why, so the caller
// can look up a key first and report afterwards.
nlohmann::json readSettings(const std::string& path, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path;
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = engine::parseJson(text.str(), engine::JsonShape::Object);
    if (!parsed) {
        why = path + ": " + parsed.problem;
        return nullptr;
    }
    return std::move(parsed.value);
}

}  // namespace sim
