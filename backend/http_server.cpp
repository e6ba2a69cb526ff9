// Sections: connection caps; a connection (deadlines, reading a request, writing a reply);
// the session; listening and accepting; the server's loops.
#include "http_server.h"

#include "metrics.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
// A request, once its first byte is in, and a reply have this long to get through.
constexpr auto kTransferTimeout = std::chrono::seconds(30);
// How long a refused or failed connection is drained before it is closed, so that the
// client reads the answer instead of a reset.
constexpr auto kLingerTimeout = std::chrono::seconds(1);
constexpr auto kSweepEvery = std::chrono::milliseconds(250);
constexpr int kRetryAfterSeconds = 2;
// Connections beyond a cap that may be answered 503 at the same time; beyond these one
// is closed at once. Their descriptors come out of the reserve.
constexpr int kRefusalSlots = 64;
constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

// Printable ASCII only, so no request can forge log lines.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 200)) out += (c >= 32 && c <= 126) ? c : '?';
    return out;
}

void logRefusal(const RequestHandler& handler, ErrorCode code, std::string_view target, const std::string& remote) {
    target = handler.loggedTarget(target);
    std::cerr << "qor-server: " << errorCodeRow(code).status << ' ' << errorCodeText(code) << ' ' << printable(target) << " from " << remote << '\n';
}

// ---------------------------------------------------------------------------------
// Connection caps

class ConnectionLimits {
public:
    enum class Admission { Served, Refused, Dropped };

    void configure(int total, int perAddress) {
        maxTotal_ = total;
        maxPerAddress_ = perAddress;
    }
    Admission admit(const std::string& address) {
        std::lock_guard lock(mutex_);
        const auto it = byAddress_.find(address);
        if (total_ >= maxTotal_ || (it != byAddress_.end() && it->second >= maxPerAddress_)) {
            if (refusing_ >= kRefusalSlots) return Admission::Dropped;
            ++refusing_;
            return Admission::Refused;
        }
        ++total_;
        if (it != byAddress_.end()) ++it->second;
        else byAddress_.emplace(address, 1);
        return Admission::Served;
    }
    void release(const std::string& address) {
        metrics::connectionClosed();
        std::lock_guard lock(mutex_);
        --total_;
        if (const auto it = byAddress_.find(address); it != byAddress_.end() && --it->second == 0) byAddress_.erase(it);
    }
    void refusalDone() {
        std::lock_guard lock(mutex_);
        --refusing_;
    }

private:
    std::mutex mutex_;
    int maxTotal_ = 0;
    int maxPerAddress_ = 0;
    int total_ = 0;
    int refusing_ = 0;
    // At most one entry per served connection.
    std::unordered_map<std::string, int> byAddress_;
};

// ---------------------------------------------------------------------------------
// A connection

struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    // Past it, the loop's sweeper closes the socket, which ends what waits on it.
    Clock::time_point deadline = Clock::time_point::max();
};

// One event loop, run by one thread: its listener, and the connections it serves with the
// timer that closes those past their deadline (one timer per thread, not per read).
struct Loop {
    // Read buffers of ended connections, for the next ones: a connection a request
    // allocated one each time. Before the loop, so that the sessions it ends as it goes
    // still find it.
    std::vector<beast::flat_buffer> spareBuffers;
    asio::io_context io{1};
    std::optional<tcp::acceptor> listener;
    std::unordered_set<Connection*> open;
    asio::steady_timer sweeper{io};
};

constexpr std::size_t kSpareBuffers = 64;

// A read buffer of the loop's, given back when the connection ends.
class LoopBuffer {
public:
    explicit LoopBuffer(Loop& loop) : loop_(loop) {
        if (!loop_.spareBuffers.empty()) {
            buffer_ = std::move(loop_.spareBuffers.back());
            loop_.spareBuffers.pop_back();
        }
    }
    LoopBuffer(const LoopBuffer&) = delete;
    LoopBuffer& operator=(const LoopBuffer&) = delete;
    ~LoopBuffer() {
        // One that grew for a large request is not kept.
        if (loop_.spareBuffers.size() >= kSpareBuffers || buffer_.capacity() > 2 * kReadChunk) return;
        buffer_.clear();
        loop_.spareBuffers.push_back(std::move(buffer_));
    }
    beast::flat_buffer& get() { return buffer_; }

private:
    Loop& loop_;
    beast::flat_buffer buffer_;
};

// Keeps a connection in its loop's list while it lives.
class Watched {
public:
    Watched(Loop& loop, Connection& c) : loop_(loop), c_(c) { loop_.open.insert(&c_); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    ~Watched() { loop_.open.erase(&c_); }

private:
    Loop& loop_;
    Connection& c_;
};

bool quietEnd(const boost::system::error_code& ec) {
    // The client went away or was silent too long: nobody to answer.
    return ec == asio::error::eof || ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == asio::error::bad_descriptor || ec == asio::error::broken_pipe;
}

using Parser = http::request_parser<http::string_body>;

// Feeds the parser from the buffer, and the buffer from the socket, until the header (or,
// with whole, the message) is complete. A connection waiting for its next request has
// until idleUntil; from the first byte of a request on, the request has until requestUntil,
// which is set then.
asio::awaitable<boost::system::error_code> feed(Connection& c, beast::flat_buffer& buffer, Parser& parser, bool whole,
                                                Clock::time_point idleUntil, Clock::time_point& requestUntil) {
    for (;;) {
        if (whole ? parser.is_done() : parser.is_header_done()) co_return boost::system::error_code{};
        if (buffer.size() > 0) {
            boost::system::error_code ec;
            const std::size_t used = parser.put(buffer.data(), ec);
            buffer.consume(used);
            if (ec && ec != http::error::need_more) co_return ec;
            if (!ec && used > 0) continue;
        }
        if (buffer.size() == 0 && !parser.got_some()) {
            c.deadline = idleUntil;
        } else {
            if (requestUntil == Clock::time_point::max()) requestUntil = Clock::now() + kTransferTimeout;
            c.deadline = requestUntil;
        }
        auto [ec, n] = co_await c.socket.async_read_some(buffer.prepare(kReadChunk), tuple);
        if (ec == asio::error::eof && parser.got_some()) {
            // A body that runs to the end of the connection ends here; anything else is cut.
            boost::system::error_code eof;
            parser.put_eof(eof);
            co_return eof ? eof : (parser.is_done() ? boost::system::error_code{} : http::error::partial_message);
        }
        if (ec) co_return ec;
        buffer.commit(n);
    }
}

asio::awaitable<bool> writeReply(Connection& c, std::string& head, unsigned version, bool keepAlive, const Reply& reply,
                                 bool withBody, std::string_view extraHeaders = {}) {
    const std::string& body = reply.text();
    head.clear();
    head += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    head += std::to_string(static_cast<unsigned>(reply.status));
    head += ' ';
    head += http::obsolete_reason(reply.status);
    head += "\r\nServer: qor-server\r\n";
    if (reply.contentType.empty()) {
        head += "Content-Type: application/json; charset=utf-8\r\n";
    } else if (!reply.fileHeaders.empty()) {
        head += "Content-Type: " + reply.contentType + "\r\nX-Content-Type-Options: nosniff\r\n";
        head += reply.fileHeaders;
    } else {
        // A page for people, which may carry a one-time code in its address and form.
        head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nX-Frame-Options: DENY\r\n"
                "X-Content-Type-Options: nosniff\r\n"
                "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                "base-uri 'none'; frame-ancestors 'none'\r\n";
    }
    head += extraHeaders;
    if (reply.retryAfterSeconds > 0) head += "Retry-After: " + std::to_string(reply.retryAfterSeconds) + "\r\n";
    // A HEAD answer says how long the body would be and sends none.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (version == 10) {
        if (keepAlive) head += "Connection: keep-alive\r\n";
    } else if (!keepAlive) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    c.deadline = Clock::now() + kTransferTimeout;
    const std::array<asio::const_buffer, 2> parts{asio::buffer(head), withBody ? asio::buffer(body) : asio::const_buffer()};
    if (keepAlive) {
        auto [ec, n] = co_await asio::async_write(c.socket, parts, tuple);
        co_return !ec;
    }
    // The connection's last reply: held back by the kernel, so that the shutdown that
    // follows every such reply sends it and the FIN in one segment (one wake of the
    // client, not two).
    beast::buffers_suffix<std::array<asio::const_buffer, 2>> left(parts);
    while (beast::buffer_bytes(left) > 0) {
        auto [ec, n] = co_await c.socket.async_send(left, MSG_MORE, tuple);
        if (ec) co_return false;
        left.consume(n);
    }
    co_return true;
}

// Ends a connection after an error answer: no more is sent, what the client still sends
// is read and dropped for a moment, so that it gets the answer and then the close.
asio::awaitable<void> lingerClose(Connection& c) {
    boost::system::error_code ignored;
    c.socket.shutdown(tcp::socket::shutdown_send, ignored);
    c.deadline = Clock::now() + kLingerTimeout;
    std::array<char, 4096> drain;
    for (std::size_t total = 0; total < 64 * 1024;) {
        auto [ec, n] = co_await c.socket.async_read_some(asio::buffer(drain), tuple);
        if (ec) break;
        total += n;
    }
    c.socket.close(ignored);
}

Reply busyReply() {
    return errorReply(ErrorCode::TooManyConnections, "too many connections; try again shortly");
}

// The refusal of a connection beyond the refusals that may linger: written at once into
// the new socket's empty send buffer, what the client sent so far read and dropped, and
// the socket closed without holding its descriptor any longer.
void refuseAtOnce(tcp::socket& socket) {
    static const std::string text = [] {
        const Reply r = busyReply();
        return "HTTP/1.1 503 Service Unavailable\r\nServer: qor-server\r\nContent-Type: application/json; "
               "charset=utf-8\r\nRetry-After: " +
               std::to_string(kRetryAfterSeconds) + "\r\nContent-Length: " + std::to_string(r.body.size()) +
               "\r\nConnection: close\r\n\r\n" + r.body;
    }();
    boost::system::error_code ec;
    socket.non_blocking(true, ec);
    (void)socket.write_some(asio::buffer(text), ec);
    std::array<char, 4096> drain;
    for (int i = 0; i < 16 && !ec; ++i) (void)socket.read_some(asio::buffer(drain), ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.close(ec);
}

// The client's address: the peer's, or what a trusted proxy says of its own client.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& trusted, std::string_view forwarded) {
    if (forwarded.empty() || std::find(trusted.begin(), trusted.end(), peer) == trusted.end()) return peer;
    // The last hop is the one the proxy saw.
    const auto comma = forwarded.rfind(',');
    std::string_view last = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(std::string(last), ec);
    return ec ? peer : address.to_string();
}

}  // namespace

// ---------------------------------------------------------------------------------
// The server's state, and the session

struct HttpServer::Impl {
    Impl(RequestHandler& h, HttpSettings s) : handler(h), settings(s) {}
    RequestHandler& handler;
    HttpSettings settings;
    ConnectionLimits limits;
    std::vector<std::unique_ptr<Loop>> loops;
    std::uint64_t files = 0;
    int cap = 0;

    asio::awaitable<void> session(Loop& loop, tcp::socket socket, std::string remote);
    asio::awaitable<void> refuse(Loop& loop, tcp::socket socket);
    asio::awaitable<void> accept(Loop& loop);
    static asio::awaitable<void> sweep(Loop& loop);
};

asio::awaitable<void> HttpServer::Impl::session(Loop& loop, tcp::socket socket, std::string remote) {
    Connection c(std::move(socket));
    const Watched watched(loop, c);
    struct Slot {
        ConnectionLimits& limits;
        const std::string& remote;
        ~Slot() { limits.release(remote); }
    } slot{limits, remote};
    LoopBuffer held(loop);
    beast::flat_buffer& buffer = held.get();
    std::string head;
    bool linger = false;
    for (;;) {
        Parser parser;
        parser.header_limit(kHeaderLimit);
        // The header's Content-Length is held to the target's own limit below: the parser's
        // default would refuse a large one as a malformed header.
        parser.body_limit(boost::none);
        // The header first, alone: the body's limit depends on the target.
        parser.eager(false);
        const Clock::time_point idleUntil = Clock::now() + settings.keepAlive;
        Clock::time_point requestUntil = Clock::time_point::max();
        auto ec = co_await feed(c, buffer, parser, false, idleUntil, requestUntil);
        if (ec) {
            if (!quietEnd(ec)) {
                logRefusal(handler, ErrorCode::MalformedRequest, "(malformed request header)", remote);
                co_await writeReply(c, head, 11, false, errorReply(ErrorCode::MalformedRequest, "malformed request"), true);
                linger = true;
            }
            break;
        }
        const std::string_view target = parser.get().target();
        const unsigned version = parser.get().version();
        const std::size_t limit = handler.bodyLimit(target);
        if (const auto length = parser.content_length(); length && *length > limit) {
            logRefusal(handler, ErrorCode::BodyTooLarge, target, remote);
            co_await writeReply(c, head, version, false, handler.tooLarge(target), true);
            linger = true;
            break;
        }
        parser.body_limit(limit);
        parser.eager(true);
        ec = co_await feed(c, buffer, parser, true, idleUntil, requestUntil);
        if (ec == http::error::body_limit) {
            logRefusal(handler, ErrorCode::BodyTooLarge, target, remote);
            co_await writeReply(c, head, version, false, handler.tooLarge(target), true);
            linger = true;
            break;
        }
        if (ec) {
            // A chunked body that does not parse, and the like, is answered before the close.
            if (!quietEnd(ec)) {
                logRefusal(handler, ErrorCode::MalformedRequest, target, remote);
                co_await writeReply(c, head, version, false,
                                    errorReply(ErrorCode::MalformedRequest, "malformed request body"), true);
                linger = true;
            }
            break;
        }
        http::request<http::string_body> req = parser.release();
        const bool keepAlive = req.keep_alive();
        const bool headOnly = req.method() == http::verb::head;
        // The route may wait for its answer (a ranking not yet published): no deadline.
        c.deadline = Clock::time_point::max();
        const std::string_view path = req.target().substr(0, req.target().find('?'));
        std::optional<Reply> file;
        if (headOnly || req.method() == http::verb::get) {
            file = handler.file(path, req[http::field::accept_encoding], req[http::field::if_none_match]);
        }
        Reply reply;
        // Not one conditional expression: g++ 12 frees a temporary of it twice around the co_await.
        if (file) {
            reply = std::move(*file);
        } else {
            reply = co_await handler.handle(headOnly ? http::verb::get : req.method(), req.target(), std::move(req.body()),
                                            clientAddress(remote, settings.trustedProxies, req["X-Forwarded-For"]),
                                            std::string(req[http::field::authorization]));
        }
        if (!co_await writeReply(c, head, req.version(), keepAlive, reply, !headOnly) || !keepAlive) break;
    }
    if (linger) {
        co_await lingerClose(c);
    } else {
        boost::system::error_code ignored;
        c.socket.shutdown(tcp::socket::shutdown_send, ignored);
    }
}

asio::awaitable<void> HttpServer::Impl::refuse(Loop& loop, tcp::socket socket) {
    Connection c(std::move(socket));
    const Watched watched(loop, c);
    struct Slot {
        ConnectionLimits& limits;
        ~Slot() { limits.refusalDone(); }
    } slot{limits};
    std::string head;
    const std::string retry = "Retry-After: " + std::to_string(kRetryAfterSeconds) + "\r\n";
    if (co_await writeReply(c, head, 11, false, busyReply(), true, retry)) co_await lingerClose(c);
}

asio::awaitable<void> HttpServer::Impl::accept(Loop& loop) {
    // Out of descriptors and the like: wait, longer each time, and say so at most every
    // ten seconds.
    auto pause = std::chrono::milliseconds(10);
    Clock::time_point lastLine;
    int unsaid = 0;
    for (;;) {
        // The peer's address comes with the accept: no getpeername a connection.
        tcp::endpoint peer;
        auto [ec, socket] = co_await loop.listener->async_accept(peer, tuple);
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) {
            const auto now = Clock::now();
            if (lastLine == Clock::time_point() || now - lastLine >= std::chrono::seconds(10)) {
                std::cerr << "qor-server: accept failed: " << ec.message();
                if (unsaid > 0) std::cerr << " (and " << unsaid << " times more since the last line)";
                std::cerr << '\n';
                lastLine = now;
                unsaid = 0;
            } else {
                ++unsaid;
            }
            asio::steady_timer timer(loop.io, pause);
            co_await timer.async_wait(tuple);
            pause = std::min<std::chrono::milliseconds>(pause * 2, std::chrono::seconds(1));
            continue;
        }
        pause = std::chrono::milliseconds(10);
#ifndef __linux__
        // Linux hands the listener's setting to each connection it accepts.
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
#endif
        std::string remote = peer.address().to_string();
        switch (limits.admit(remote)) {
            case ConnectionLimits::Admission::Served:
                metrics::connectionOpened();
                asio::co_spawn(loop.io, session(loop, std::move(socket), std::move(remote)), asio::detached);
                break;
            case ConnectionLimits::Admission::Refused:
                metrics::connectionRefused();
                asio::co_spawn(loop.io, refuse(loop, std::move(socket)), asio::detached);
                break;
            case ConnectionLimits::Admission::Dropped:
                metrics::connectionRefused();
                refuseAtOnce(socket);
                break;
        }
    }
}

asio::awaitable<void> HttpServer::Impl::sweep(Loop& loop) {
    for (;;) {
        loop.sweeper.expires_after(kSweepEvery);
        auto [ec] = co_await loop.sweeper.async_wait(tuple);
        if (ec) co_return;
        const auto now = Clock::now();
        for (Connection* c : loop.open) {
            boost::system::error_code ignored;
            if (c->deadline <= now) c->socket.close(ignored);
        }
    }
}

// ---------------------------------------------------------------------------------
// Listening, the loops

namespace {

tcp::acceptor openListener(asio::io_context& io, const tcp::endpoint& endpoint) {
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    // Replies leave at once, never held for the client's acknowledgement.
    acceptor.set_option(tcp::no_delay(true));
    // Every thread listens on the same port; the kernel spreads the connections.
    const int one = 1;
    if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0) {
        throw boost::system::system_error(boost::system::error_code(errno, boost::system::system_category()),
                                          "SO_REUSEPORT");
    }
    acceptor.bind(endpoint);
    // The kernel caps this at net.core.somaxconn.
    acceptor.listen(65535);
    return acceptor;
}

std::uint64_t raiseFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur == RLIM_INFINITY ? std::uint64_t{1} << 30 : static_cast<std::uint64_t>(files.rlim_cur);
}

int openDescriptors() {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        ++n;
    }
    return n;
}

}  // namespace

int reservedDescriptors(int threads) {
    // Each SQLite connection holds the database, its write-ahead log and its shared memory
    // file; the writer, the checkpointer, each thread's reader and the start-up's read make
    // threads + 3.
    return 32 + 4 * (threads + 3);
}

HttpServer::HttpServer(RequestHandler& handler, HttpSettings settings) : impl_(std::make_unique<Impl>(handler, settings)) {
    const int n = std::max(1, settings.threads);
    for (int i = 0; i < n; ++i) impl_->loops.push_back(std::make_unique<Loop>());
}

HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::listen(const std::string& address, std::uint16_t port) {
    Impl& s = *impl_;
    s.files = raiseFileLimit();
    const int threads = static_cast<int>(s.loops.size());
    // What is left once the reserve, the refusals, the listeners and what is open now
    // have their descriptors.
    const std::int64_t room = static_cast<std::int64_t>(std::min<std::uint64_t>(s.files, 1u << 30)) -
                              reservedDescriptors(threads) - kRefusalSlots - threads - openDescriptors();
    if (room < 1) {
        throw std::runtime_error("the file limit of " + std::to_string(s.files) +
                                 " descriptors leaves none for connections");
    }
    s.cap = s.settings.maxConnections > 0 ? static_cast<int>(std::min<std::int64_t>(s.settings.maxConnections, room))
                                          : static_cast<int>(std::min<std::int64_t>(room, 1 << 30));
    s.limits.configure(s.cap, std::max(1, s.settings.maxConnectionsPerAddress));

    tcp::endpoint endpoint(asio::ip::make_address(address), port);
    for (auto& loop : s.loops) {
        loop->listener.emplace(openListener(loop->io, endpoint));
        // Port 0 picked a free port for the first listener; the others join it there.
        endpoint = loop->listener->local_endpoint();
    }
    for (auto& loop : s.loops) {
        asio::co_spawn(loop->io, s.accept(*loop), asio::detached);
        asio::co_spawn(loop->io, Impl::sweep(*loop), asio::detached);
    }
    return endpoint.port();
}

asio::io_context& HttpServer::mainLoop() { return impl_->loops.front()->io; }

void HttpServer::run() {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->loops.size(); ++i) {
        threads.emplace_back([loop = impl_->loops[i].get()] { loop->io.run(); });
    }
    impl_->loops.front()->io.run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop() {
    for (auto& loop : impl_->loops) loop->io.stop();
}

int HttpServer::connectionCap() const { return impl_->cap; }

std::uint64_t HttpServer::fileLimit() const { return impl_->files; }

}  // namespace backend
