// The HTTP side of the game server. Each network thread runs an event loop of its own with
// its own listener on the shared port (the kernel spreads new connections over them), so
// no two threads share a queue; one coroutine per connection, keep-alive with a short idle
// time, bodies limited before they are read.
//
// Connections are capped overall and per address; beyond a cap a connection is answered
// 503 with Retry-After. The overall cap leaves descriptors in reserve below the file
// limit, so that the database can always open its files.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/http/verb.hpp>

#include "reply.h"

namespace backend {

// What the transport hands each request to.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // `authorization` is the request's "Authorization" header ("" when it has none);
    // `remote` the client's address.
    [[nodiscard]] virtual boost::asio::awaitable<Reply> handle(boost::beast::http::verb method, std::string_view target,
                                                               std::string body, std::string remote,
                                                               std::string authorization) = 0;
    // A file answered at once, before any route, to a GET or HEAD; none for a route's path.
    [[nodiscard]] virtual std::optional<Reply> file(std::string_view path, std::string_view acceptEncoding,
                                                    std::string_view ifNoneMatch) = 0;
    // The largest body the target takes, and the refusal of a larger one.
    [[nodiscard]] virtual std::size_t bodyLimit(std::string_view target) const = 0;
    [[nodiscard]] virtual Reply tooLarge(std::string_view target) const = 0;
    // The part of a target a log line may show.
    [[nodiscard]] virtual std::string_view loggedTarget(std::string_view target) const = 0;
};

struct HttpSettings {
    int threads = 1;
    int maxConnections = 0;  // 0: as many as the file limit leaves after the reserve
    int maxConnectionsPerAddress = 512;
    std::chrono::seconds keepAlive{5};  // Idle time allowed between two requests
    // Peers whose X-Forwarded-For header names the client.
    std::vector<std::string> trustedProxies;
};

class HttpServer {
public:
    HttpServer(RequestHandler& handler, HttpSettings settings);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    // Raises the soft file limit to the hard one, binds every thread's listener (port 0:
    // a free one) and works out the connection cap. Throws boost::system::system_error when
    // the address is taken, std::runtime_error when the file limit leaves no room.
    [[nodiscard]] std::uint16_t listen(const std::string& address, std::uint16_t port);
    // The first thread's loop: background work and signals run there.
    [[nodiscard]] boost::asio::io_context& mainLoop();
    // Runs every loop, the first on the calling thread, until stop().
    void run();
    void stop();

    [[nodiscard]] int connectionCap() const;
    [[nodiscard]] std::uint64_t fileLimit() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Descriptors kept below the file limit for everything but connections: the database
// files of the writer and of each thread's reader, and the process's own.
[[nodiscard]] int reservedDescriptors(int threads);

}  // namespace backend
