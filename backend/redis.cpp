/*
 * Turns address text into hiredis connections, runs batches of commands over them and hands the
 * results back as RedisReply values that own their data. threadRedis keeps one connection per
 * thread and address, so a connection needs no lock as long as its reference stays on that thread.
 * It opens at the first pipeline; a transport failure drops it and throws RedisError, and the next
 * call connects anew.
 */
#include "redis.h"

#include <charconv>
#include <map>
#include <tuple>

#include <hiredis/hiredis.h>

namespace backend {

namespace {

// Two seconds, for connecting and for later reads and writes on the socket.
constexpr timeval kTimeout{2, 0};

// Nil and reply types without a case here keep the default, Nil. Nested arrays are converted
// recursively, and text is copied by its length, so it may hold zero bytes and outlives the
// hiredis reply.
RedisReply convert(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            out.type = RedisReply::Type::Text;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = RedisReply::Type::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = RedisReply::Type::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

}  // namespace

std::optional<RedisAddress> parseRedisAddress(const std::string& text) {
    RedisAddress a;
    // Tested first, as "unix:6379" would otherwise pass below as a host named unix.
    if (text.rfind("unix:", 0) == 0) {
        a.socket = text.substr(5);
        if (a.socket.empty()) return std::nullopt;
        return a;
    }
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    a.host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
    // The port must be a number to its last character: "6379x" stops short of the end, and an
    // empty port gives an error code.
    if (ec != std::errc() || p != port.data() + port.size() || a.port < 1 || a.port > 65535) return std::nullopt;
    return a;
}

RedisConnection::RedisConnection(RedisAddress address) : address_(std::move(address)) {}

RedisConnection::~RedisConnection() { drop(); }

void RedisConnection::drop() {
    if (ctx_) redisFree(ctx_);
    ctx_ = nullptr;
}

redisContext* RedisConnection::connection() {
    if (ctx_) return ctx_;
    redisContext* c = address_.socket.empty() ? redisConnectWithTimeout(address_.host.c_str(), address_.port, kTimeout)
                                              : redisConnectUnixWithTimeout(address_.socket.c_str(), kTimeout);
    if (!c || c->err) {
        const std::string msg = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        throw RedisError("cannot connect to Redis: " + msg);
    }
    redisSetTimeout(c, kTimeout);
    // Set before AUTH: command goes through pipeline, which calls connection again and must find
    // this context rather than open another.
    ctx_ = c;
    if (!address_.password.empty()) {
        const RedisReply r = command({"AUTH", address_.password});
        if (r.type == RedisReply::Type::Error) {
            drop();
            throw RedisError("Redis refused the password");
        }
    }
    return ctx_;
}

std::vector<RedisReply> RedisConnection::pipeline(const std::vector<RedisCommand>& commands) {
    redisContext* c = connection();
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const RedisCommand& cmd : commands) {
        argv.clear();
        lengths.clear();
        for (const std::string& a : cmd) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            const std::string msg = c->errstr;
            drop();
            throw RedisError("Redis: " + msg);
        }
    }
    std::vector<RedisReply> out;
    out.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        // The first call also sends everything queued above; replies then come in the order of the
        // commands.
        if (redisGetReply(c, &raw) != REDIS_OK || !raw) {
            const std::string msg = c->err ? c->errstr : "no reply";
            // Replies still unread would be taken for those of the next pipeline, so the
            // connection is given up.
            drop();
            throw RedisError("Redis: " + msg);
        }
        out.push_back(convert(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    return out;
}

RedisConnection& threadRedis(const RedisAddress& address) {
    thread_local std::map<std::tuple<std::string, int, std::string>, std::unique_ptr<RedisConnection>> connections;
    auto& c = connections[{address.host, address.port, address.socket}];
    if (!c) c = std::make_unique<RedisConnection>(address);
    return *c;
}

}  // namespace backend
