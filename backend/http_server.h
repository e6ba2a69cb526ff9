// The HTTP side of the game server: an acceptor with a large backlog and one
// coroutine per connection, keep-alive, bodies limited before they are read.
#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "routes.h"

namespace backend {

// Binds and listens; throws boost::system::system_error when the address is taken.
[[nodiscard]] boost::asio::ip::tcp::acceptor openAcceptor(boost::asio::io_context& io, const std::string& address,
                                                          std::uint16_t port);

boost::asio::awaitable<void> acceptLoop(boost::asio::ip::tcp::acceptor& acceptor, App& app);

}  // namespace backend
