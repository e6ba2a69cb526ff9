// What the simulated clients of the tools share: one HTTP/1.1 exchange at a time on a
// kept-alive plain socket, the client's test of a good reply, and the deployment
// settings they read the request passphrase from.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace sim {

struct Result {
    int status = 0;  // 0: no reply
    std::string body;
    std::string error;
};

struct Connection {
    explicit Connection(const boost::asio::any_io_executor& ex) : socket(ex) {}
    boost::asio::ip::tcp::socket socket;
    std::string buffer;  // Bytes read past the last reply
    bool open = false;
    bool busy = false;
};

// One request and its reply: the reply is read as its header and then exactly
// Content-Length bytes. A failure closes the connection; the next exchange reconnects.
[[nodiscard]] boost::asio::awaitable<Result> exchange(Connection& c, const boost::asio::ip::tcp::endpoint& server,
                                                      const std::string& method, const std::string& target,
                                                      const std::string& body);

// Good as the client sees a reply: a JSON object without "errorCode" and a status from
// 200 to 298; why says what was wrong.
[[nodiscard]] bool good(const Result& r, std::string& why);

// The deployment settings file as JSON; null (and why) when it cannot be read.
[[nodiscard]] nlohmann::json readSettings(const std::string& path, std::string& why);

}  // namespace sim
