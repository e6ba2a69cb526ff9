// What an operator watches: the server's counters and histograms, kept in atomics by the
// code that does the work and written in the Prometheus text format on a loopback port
// of their own (settings: server.metricsPort; 0 serves none).
//
// Requests and their latency by route, replies by status, connections open, served and
// refused, the writer's queue, batches and busy time, commits, the online count, and the time from
// a game's close to its published ranking.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>

namespace backend::metrics {

// A cumulative histogram over fixed upper bounds (seconds, or jobs for batch sizes).
class Histogram {
public:
    static constexpr std::size_t kMaxBounds = 16;
    explicit Histogram(std::initializer_list<double> bounds);
    void observe(double value);
    // Lines of `name` with `labels` ("" or `route="x"`), as Prometheus reads them.
    void write(std::string& out, std::string_view name, std::string_view labels) const;

private:
    std::array<double, kMaxBounds> bounds_{};
    std::size_t size_ = 0;
    std::array<std::atomic<std::uint64_t>, kMaxBounds + 1> counts_{};
    std::atomic<double> sum_{0};
};

// The route a request's target names, as a label: game routes by their name, the other
// services by their prefix.
[[nodiscard]] std::string_view routeLabel(std::string_view target);

void request(std::string_view target, unsigned status, double seconds);
void connectionOpened();
void connectionClosed();
void connectionRefused();
// A batch the writer took from its queue, with what stays queued behind it.
void writerBatch(std::size_t jobs, std::size_t queued);
void committed();
// Time the one SQLite writer spent on a batch, commit included: its rate is how busy the
// writer is, the limit of one instance.
void writerBusy(double seconds);
void gameClosed(double secondsAfterWindow);

// Everything kept, and what `extra` writes (the online counts, from the routes).
[[nodiscard]] std::string text(const std::function<void(std::string&)>& extra = {});

// Serves GET /metrics on 127.0.0.1:port from the loop's thread; the port it took.
class Server {
public:
    Server(boost::asio::io_context& io, std::uint16_t port, std::function<void(std::string&)> extra);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    [[nodiscard]] std::uint16_t port() const;

    struct Impl;  // Shared with the accept loop, which may outlive a stopped server briefly

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace backend::metrics
