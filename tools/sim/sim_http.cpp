#include "sim_http.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
constexpr auto tuple = asio::as_tuple(asio::use_awaitable);
}  // namespace

asio::awaitable<Result> exchange(Connection& c, const tcp::endpoint& server, const std::string& method,
                                 const std::string& target, const std::string& body, const std::string& idToken) {
    c.busy = true;
    Result r;
    const auto fail = [&](const char* what, const boost::system::error_code& ec) {
        r.error = std::string(what) + ": " + ec.message();
        boost::system::error_code ignored;
        c.socket.close(ignored);
        c.open = false;
        c.buffer.clear();
        c.busy = false;
        return r;
    };
    if (!c.open) {
        auto [ec] = co_await c.socket.async_connect(server, tuple);
        if (ec) co_return fail("connect", ec);
        c.socket.set_option(tcp::no_delay(true), ec);
        c.open = true;
    }
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: " + server.address().to_string() +
                      "\r\nConnection: keep-alive\r\n";
    if (!body.empty()) {
        req += body.front() == '{' ? "Content-Type: application/json\r\n"
                                   : "Content-Type: application/x-www-form-urlencoded\r\n";
    }
    if (!idToken.empty()) req += "Authorization: Bearer " + idToken + "\r\n";
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (auto [ec, n] = co_await asio::async_write(c.socket, asio::buffer(req), tuple); ec) co_return fail("write", ec);

    auto [ec, headerEnd] = co_await asio::async_read_until(c.socket, asio::dynamic_buffer(c.buffer), "\r\n\r\n", tuple);
    if (ec) co_return fail("read", ec);
    const std::string header = c.buffer.substr(0, headerEnd);
    std::size_t length = 0;
    bool close = false;
    for (std::size_t pos = header.find("\r\n"); pos != std::string::npos && pos + 2 < header.size();) {
        const std::size_t eol = header.find("\r\n", pos + 2);
        std::string line = header.substr(pos + 2, eol - pos - 2);
        for (auto& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (line.rfind("content-length:", 0) == 0) {
            const std::size_t digits = line.find_first_not_of(' ', 15);
            if (digits == std::string::npos ||
                std::from_chars(line.data() + digits, line.data() + line.size(), length).ec != std::errc()) {
                co_return fail("read", asio::error::invalid_argument);
            }
        }
        if (line.rfind("connection:", 0) == 0 && line.find("close") != std::string::npos) close = true;
        pos = eol;
    }
    r.status = header.size() > 12 ? std::atoi(header.c_str() + 9) : 0;
    if (c.buffer.size() < headerEnd + length) {
        const std::size_t missing = headerEnd + length - c.buffer.size();
        const std::size_t have = c.buffer.size();
        c.buffer.resize(have + missing);
        if (auto [rec, n] = co_await asio::async_read(c.socket, asio::buffer(c.buffer.data() + have, missing), tuple); rec) {
            co_return fail("read", rec);
        }
    }
    r.body = c.buffer.substr(headerEnd, length);
    c.buffer.erase(0, headerEnd + length);
    if (close) {
        boost::system::error_code ignored;
        c.socket.close(ignored);
        c.open = false;
    }
    c.busy = false;
    co_return r;
}

bool good(const Result& r, std::string& why) {
    if (r.status == 0) {
        why = r.error;
        return false;
    }
    if (r.status < 200 || r.status > 298) {
        why = "status " + std::to_string(r.status) + " " + r.body.substr(0, 120);
        return false;
    }
    if (r.body.empty() || r.body.front() != '{' || r.body.find("\"errorCode\"") != std::string::npos) {
        why = "reply " + r.body.substr(0, 120);
        return false;
    }
    return true;
}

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

asio::awaitable<std::string> idToken(Connection& c, const tcp::endpoint& server, Identity& who, std::string& why) {
    if (who.fresh()) co_return who.idToken;
    const std::string target = "/auth/v1/token";
    const std::string body = nlohmann::json({{"refreshToken", who.refreshToken}}).dump();
    const Result r = co_await exchange(c, server, "POST", target, body);
    const auto session = nlohmann::json::parse(r.body, nullptr, false);
    if (!good(r, why) || !who.takeSession(session) || who.idToken.empty()) {
        if (why.empty()) why = "no ID token in the reply";
        co_return std::string();
    }
    co_return who.idToken;
}

nlohmann::json readSettings(const std::string& path, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path;
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) {
        why = path + " is not a JSON object";
        return nullptr;
    }
    return j;
}

}  // namespace sim
