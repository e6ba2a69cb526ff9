#include "loopback_http.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

HttpResult loopbackRequest(std::uint16_t port, const std::string& method, const std::string& target,
                           const std::string& body, const std::string& contentType, const std::string& idToken,
                           const std::string& forwardedFor) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    // Without a body no Content-Type is sent, whatever the caller passed or left at its default.
    if (!body.empty()) req.set(http::field::content_type, contentType);
    if (!idToken.empty()) req.set(http::field::authorization, "Bearer " + idToken);
    if (!forwardedFor.empty()) req.set("X-Forwarded-For", forwardedFor);
    req.body() = body;
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    req.prepare_payload();
    stream.expires_after(std::chrono::seconds(30));
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A response body above 16 MiB makes the read below throw.
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser);
    HttpResult r;
    r.status = static_cast<int>(parser.get().result_int());
    r.body = parser.get().body();
    // A missing header reads as an empty string.
    r.retryAfter = std::string(parser.get()[http::field::retry_after]);
    // With exceptions off, a body that is not JSON gives a discarded value, for which is_object()
    // is false; the callers rely on that test.
    r.json = nlohmann::json::parse(r.body, nullptr, false);
    return r;
}

AnonymousUser signUpAnonymously(std::uint16_t port) {
    const HttpResult r = loopbackRequest(port, "POST", "/auth/v1/signUp", "{}", "application/json");
    // is_object() comes first because the value() calls below throw on anything but an object.
    if (r.status != 200 || !r.json.is_object() || !r.json.contains("user")) {
        throw std::runtime_error("anonymous sign-up failed: " + std::to_string(r.status) + " " + r.body);
    }
    return {r.json["user"].value("uid", ""), r.json.value("idToken", ""), r.json.value("refreshToken", "")};
}

// The time returned is the one the server reports after the move, not one computed here.
std::int64_t advanceServerClock(std::uint16_t port, std::int64_t ms) {
    const HttpResult r =
        loopbackRequest(port, "POST", "/test/clock", nlohmann::json({{"advanceMs", ms}}).dump(), "application/json");
    if (r.status != 200 || !r.json.is_object() || !r.json.contains("nowMs")) {
        throw std::runtime_error("the server's test clock did not move: " + std::to_string(r.status) + " " + r.body);
    }
    return r.json["nowMs"].get<std::int64_t>();
}

std::string watchVideo(std::uint16_t port, const std::string& idToken) {
    const HttpResult start = loopbackRequest(port, "POST", "/ads/v1/rewarded/start", "{}", "application/json", idToken);
    // value() throws on anything but an object, so another kind of answer becomes an empty ticket
    // and is reported below with its body.
    const std::string ticket = start.json.is_object() ? start.json.value("ticket", "") : "";
    // The length comes from the server's answer: 1 moves a test clock on by 1000 ms, or sleeps
    // 1050 ms without one.
    const int seconds = start.json.is_object() ? start.json.value("seconds", 0) : 0;
    if (start.status != 200 || ticket.empty()) throw std::runtime_error("no video started: " + start.body);
    // The network times videos on the server's clock: a test clock is moved on, the wall
    // clock waited for.
    try {
        (void)advanceServerClock(port, seconds * 1000LL);
    } catch (const std::runtime_error&) {
        // The extra 50 ms keep the finish request from arriving just before the video's length has
        // passed.
        std::this_thread::sleep_for(std::chrono::seconds(seconds) + std::chrono::milliseconds(50));
    }
    // The ticket ties this request to the video started above, and the same player's token goes
    // with both.
    const HttpResult done = loopbackRequest(port, "POST", "/ads/v1/rewarded/finish",
                                            nlohmann::json({{"ticket", ticket}}).dump(), "application/json", idToken);
    const std::string receipt = done.json.is_object() ? done.json.value("transactionId", "") : "";
    if (done.status != 200 || receipt.empty()) throw std::runtime_error("no receipt for the video: " + done.body);
    return receipt;
}

}  // namespace test_support
