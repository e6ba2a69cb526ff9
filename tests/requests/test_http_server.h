// A small HTTP server on 127.0.0.1 and an ephemeral port, for driving the request
// channel against answers that come late, empty, with a chosen status, or not at all.
// In its TLS form it only offers a self-signed certificate and counts the handshakes
// that a client completed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace testing_request {

struct Received {
    std::string method;
    std::string target;
    std::string contentType;
    std::string body;
};

struct Answer {
    enum class Kind { Reply, Silent, Hangup };
    Kind kind = Kind::Reply;  // Silent: keep the connection open and never answer;
                              // Hangup: close it without a word
    int status = 200;
    std::string body;
    double delaySeconds = 0;  // Before the answer

    static Answer reply(int status, std::string body) { return {Kind::Reply, status, std::move(body), 0}; }
    static Answer silent() { return {Kind::Silent, 0, {}, 0}; }
    static Answer hangup() { return {Kind::Hangup, 0, {}, 0}; }
};

class TestHttpServer {
public:
    // Every request is answered by what the handler returns for it.
    using Handler = std::function<Answer(const Received&)>;

    explicit TestHttpServer(Handler handler);
    struct SelfSignedTls {};
    explicit TestHttpServer(SelfSignedTls);
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;
    // Releases silent connections and joins every thread.
    ~TestHttpServer();

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    [[nodiscard]] std::string base() const;
    [[nodiscard]] std::vector<Received> received() const;
    [[nodiscard]] int tlsHandshakes() const;

    // Answers every request with the same thing.
    static Handler always(Answer a) {
        return [a](const Received&) { return a; };
    }

private:
    void listenOnLoopback();
    void acceptLoop();
    void handshake(int fd);
    void serve(int fd);
    // Sleeps up to s seconds; false once the server is stopping.
    bool pause(double s);

    Handler handler_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::vector<std::thread> connections_;
    std::vector<Received> received_;
    ssl_ctx_st* tls_ = nullptr;
    int handshakes_ = 0;
};

} // namespace testing_request
