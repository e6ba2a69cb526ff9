// What the simulated clients of the tools share: one HTTP/1.1 exchange at a time on a
// plain socket, kept alive or closed after each reply as a phone does, the client's test
// of a good reply, the deployment settings they read the request passphrase from, and a
// player's ID token kept fresh.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace sim {

struct Result {
    int status = 0;  // 0: no reply
    std::string body;
    std::string error;
    bool nothingBack = false;  // Failed before a byte of the reply came
};

struct Connection {
    // source: the address the connection comes from (unspecified: the kernel's choice);
    // keepAlive false: closed after each reply.
    explicit Connection(const boost::asio::any_io_executor& ex, boost::asio::ip::address source = {},
                        bool keepAlive = true)
        : socket(ex), source(std::move(source)), keepAlive(keepAlive) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::ip::address source;
    bool keepAlive = true;
    // Bytes of a reply's body that are kept; the rest is read and dropped (a load that
    // only checks how a ranking starts need not hold 56 KB of each).
    std::size_t bodyKept = std::string::npos;
    std::string buffer;  // Bytes read past the last reply
    bool open = false;
    bool busy = false;
};

// One request and its reply: the reply is read as its header and then exactly
// Content-Length bytes. A failure closes the connection; the next exchange reconnects.
// A kept connection that the server closed while it was idle is found before the request
// or fails before any reply comes: the request goes once more on a new connection, as
// HTTP clients do.
// With an ID token, the request carries it as the client does ("Authorization: Bearer");
// a JSON body (one that starts with "{") goes as JSON, any other as a form.
[[nodiscard]] boost::asio::awaitable<Result> exchange(Connection& c, const boost::asio::ip::tcp::endpoint& server,
                                                      const std::string& method, const std::string& target,
                                                      const std::string& body, const std::string& idToken = "");

// Good as the client sees a reply: a JSON object without "errorCode" and a status from
// 200 to 298; why says what was wrong.
[[nodiscard]] bool good(const Result& r, std::string& why);

// The deployment settings file as JSON; null (and why) when it cannot be read.
[[nodiscard]] nlohmann::json readSettings(const std::string& path, std::string& why);

// A player's ID token of the authentication service, as the client keeps it: taken from
// the session of a sign-up, and fetched anew with the refresh token a minute before it
// expires.
struct Identity {
    std::string userId;
    std::string refreshToken;
    std::string idToken;
    std::chrono::steady_clock::time_point expires{};

    // From a session reply (sign-up or sign-in): false when it carries no user.
    bool takeSession(const nlohmann::json& session);
    [[nodiscard]] bool fresh() const { return !idToken.empty() && std::chrono::steady_clock::now() + std::chrono::seconds(60) < expires; }
};

// The ID token, fetched anew first when it is not fresh; "" (and why) when the service
// gives none.
[[nodiscard]] boost::asio::awaitable<std::string> idToken(Connection& c, const boost::asio::ip::tcp::endpoint& server,
                                                          Identity& who, std::string& why);

}  // namespace sim
