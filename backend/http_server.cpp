#include "http_server.h"

#include <iostream>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kTransferTimeout = std::chrono::seconds(30);
constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<void> writeReply(beast::tcp_stream& stream, unsigned version, bool keepAlive, const Reply& reply) {
    // The body is sent from the reply's own text, which outlives the write.
    const std::string& text = reply.text();
    http::response<http::span_body<const char>> res{reply.status, version};
    res.set(http::field::server, "qor-server");
    if (reply.contentType.empty()) {
        res.set(http::field::content_type, "application/json; charset=utf-8");
    } else {
        // A page for people, which may carry a one-time code in its address and form.
        res.set(http::field::content_type, reply.contentType);
        res.set(http::field::cache_control, "no-store");
        res.set("Referrer-Policy", "no-referrer");
        res.set(http::field::x_frame_options, "DENY");
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Content-Security-Policy",
                "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; "
                "frame-ancestors 'none'");
    }
    res.keep_alive(keepAlive);
    res.body() = boost::span<const char>(text.data(), text.size());
    res.prepare_payload();
    stream.expires_after(kTransferTimeout);
    co_await http::async_write(stream, res, tuple);
}

// Printable ASCII only, so no request can forge log lines.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 200)) out += (c >= 32 && c <= 126) ? c : '?';
    return out;
}

void logRefusal(unsigned status, const char* code, std::string_view target, const std::string& remote) {
    // The authentication service's queries may carry a reset code: its path only.
    if (target.starts_with(auth::kRoutePrefix)) target = target.substr(0, target.find('?'));
    std::cerr << "qor-server: " << status << ' ' << code << ' ' << printable(target) << " from " << remote << '\n';
}

asio::awaitable<void> session(tcp::socket socket, App& app) {
    beast::tcp_stream stream(std::move(socket));
    boost::system::error_code ignored;
    const auto endpoint = stream.socket().remote_endpoint(ignored);
    const std::string remote = endpoint.address().to_string();
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(16 * 1024);
        stream.expires_after(kIdleTimeout);
        auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, tuple);
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == beast::error::timeout ||
            ec == asio::error::connection_reset) {
            break;
        }
        if (ec) {
            logRefusal(400, "EB1", "(malformed request header)", remote);
            co_await writeReply(stream, 11, false, errorReply(http::status::bad_request, "EB1", "malformed request"));
            break;
        }
        const std::size_t limit = App::bodyLimit(parser.get().target());
        const auto length = parser.content_length();
        if (length && *length > limit) {
            logRefusal(413, "EB12", parser.get().target(), remote);
            co_await writeReply(stream, parser.get().version(), false,
                                App::tooLarge(parser.get().target()));
            break;
        }
        parser.body_limit(limit);
        stream.expires_after(kTransferTimeout);
        std::tie(ec, n) = co_await http::async_read(stream, buffer, parser, tuple);
        if (ec == http::error::body_limit) {
            logRefusal(413, "EB12", parser.get().target(), remote);
            co_await writeReply(stream, parser.get().version(), false,
                                App::tooLarge(parser.get().target()));
            break;
        }
        if (ec) break;
        http::request<http::string_body> req = parser.release();
        const bool keepAlive = req.keep_alive();
        const Reply reply = co_await app.handle(req.method(), req.target(), std::move(req.body()), remote,
                                                std::string(req[http::field::authorization]));
        co_await writeReply(stream, req.version(), keepAlive, reply);
        if (!keepAlive) break;
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

tcp::acceptor openAcceptor(asio::io_context& io, const std::string& address, std::uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address(address), port);
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    // The kernel caps this at net.core.somaxconn.
    acceptor.listen(65535);
    return acceptor;
}

asio::awaitable<void> acceptLoop(tcp::acceptor& acceptor, App& app) {
    for (;;) {
        // Each connection on a strand of its own: its timer closes the socket on whichever
        // network thread it fires, and must never do so beside the session's own close.
        auto [ec, accepted] = co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()), tuple);
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) {
            // Out of descriptors and the like: wait a moment instead of spinning.
            std::cerr << "qor-server: accept failed: " << ec.message() << '\n';
            asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
            co_await pause.async_wait(tuple);
            continue;
        }
        tcp::socket socket(std::move(accepted));
        socket.set_option(tcp::no_delay(true), ec);
        const auto strand = socket.get_executor();
        asio::co_spawn(strand, session(std::move(socket), app), asio::detached);
    }
}

}  // namespace backend
