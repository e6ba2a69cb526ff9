#include "loopback_http.h"

#include <stdexcept>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

HttpResult loopbackRequest(std::uint16_t port, const std::string& method, const std::string& target,
                           const std::string& body, const std::string& contentType) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!body.empty()) req.set(http::field::content_type, contentType);
    req.body() = body;
    req.prepare_payload();
    stream.expires_after(std::chrono::seconds(30));
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser);
    HttpResult r;
    r.status = static_cast<int>(parser.get().result_int());
    r.body = parser.get().body();
    r.json = nlohmann::json::parse(r.body, nullptr, false);
    return r;
}

AnonymousUser signUpAnonymously(std::uint16_t port) {
    const HttpResult r = loopbackRequest(port, "POST", "/auth/v1/signUp", "{}", "application/json");
    if (r.status != 200 || !r.json.is_object() || !r.json.contains("user")) {
        throw std::runtime_error("anonymous sign-up failed: " + std::to_string(r.status) + " " + r.body);
    }
    return {r.json["user"].value("uid", ""), r.json.value("idToken", ""), r.json.value("refreshToken", "")};
}

}  // namespace test_support
