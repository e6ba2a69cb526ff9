// One HTTP/1.1 exchange with a server on the loopback address, for tests that talk to the
// real qor-server the way any client does.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace test_support {

struct HttpResult {
    int status = 0;
    std::string body;
    nlohmann::json json;  // Discarded value when the body is not JSON
    std::string retryAfter;  // The Retry-After header; "" without one
};

// Throws boost::system::system_error when the server cannot be reached. With an ID token,
// the request carries it in an "Authorization: Bearer" header, as the client sends it; with
// forwardedFor, an "X-Forwarded-For" header as a reverse proxy sends it.
[[nodiscard]] HttpResult loopbackRequest(std::uint16_t port, const std::string& method, const std::string& target,
                                         const std::string& body,
                                         const std::string& contentType = "application/x-www-form-urlencoded",
                                         const std::string& idToken = "", const std::string& forwardedFor = "");

struct AnonymousUser {
    std::string uid;
    std::string idToken;
    std::string refreshToken;
};

// A new anonymous user of the authentication service of the qor-server on this port: the
// only way a test gets a user id that the game server registers. Throws std::runtime_error
// when the service does not answer with one.
[[nodiscard]] AnonymousUser signUpAnonymously(std::uint16_t port);

// Moves the test clock of the qor-server on this port (one started with
// "testClockStartMs") forward; its new time in Unix ms. Throws std::runtime_error when
// the server has no test clock.
std::int64_t advanceServerClock(std::uint16_t port, std::int64_t ms);

// A rewarded video watched to its end at the advertising network's server part for the
// player of this ID token: started, waited for (the server's test clock moved on by its
// length, or its length in wall time) and reported;
// the network's receipt. Throws std::runtime_error when the network gives none.
[[nodiscard]] std::string watchVideo(std::uint16_t port, const std::string& idToken);

}  // namespace test_support
