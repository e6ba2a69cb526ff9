// A small Redis client on hiredis: one blocking connection per storage thread (never a
// network thread), commands sent in pipelines, and a new connection after a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace backend {

struct RedisError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RedisReply {
    enum class Type { Nil, Integer, Text, Array, Status, Error };
    Type type = Type::Nil;
    std::int64_t integer = 0;
    std::string text;  // Bulk and status text, and the error's message
    std::vector<RedisReply> elements;
};

struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string socket;  // A Unix socket's path instead of host and port
    std::string password;
};

// "host:port" or "unix:/path/to/socket"; none when it is neither.
[[nodiscard]] std::optional<RedisAddress> parseRedisAddress(const std::string& text);

using RedisCommand = std::vector<std::string>;

class RedisConnection {
public:
    explicit RedisConnection(RedisAddress address);
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;
    ~RedisConnection();

    // Sends the commands in one round trip and returns their replies in order (an
    // error reply of one command is a reply); throws RedisError when the server cannot
    // be reached or stops answering.
    [[nodiscard]] std::vector<RedisReply> pipeline(const std::vector<RedisCommand>& commands);
    [[nodiscard]] RedisReply command(const RedisCommand& c) { return pipeline({c}).front(); }

private:
    redisContext* connection();
    void drop();

    RedisAddress address_;
    redisContext* ctx_ = nullptr;
};

// This thread's connection to the address (one per thread and address).
[[nodiscard]] RedisConnection& threadRedis(const RedisAddress& address);

}  // namespace backend
