/*
 * Counts the server's work in one process-wide registry of atomics and serves it as Prometheus
 * text. The reporting functions, such as request() and writerBatch(), take no lock and may run on
 * several threads at once. text() walks the registry and builds the whole page, ending with
 * whatever its callback adds. Server answers GET /metrics with that page: an accept loop coroutine
 * starts another coroutine for each connection, and both hold the Impl by shared pointer, so it
 * lives until the last of them ends.
 */
#include "metrics.h"

#include <algorithm>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

namespace backend::metrics {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Bounds must be given in ascending order, because observe() finds the bucket by binary search.
// Those past kMaxBounds are dropped.
Histogram::Histogram(std::initializer_list<double> bounds) {
    for (const double b : bounds) {
        if (size_ < kMaxBounds) bounds_[size_++] = b;
    }
}

void Histogram::observe(double value) {
    // Finds the first bound not below the value, so a value equal to a bound counts in that
    // bucket, as `le` demands. With bounds 1, 2, 4, the value 2 gives index 1, 3 gives index 2,
    // and 9 gives index 3, which is size_: the slot for values above the last bound. counts_ is
    // one longer than bounds_ to hold it.
    const auto at = static_cast<std::size_t>(std::lower_bound(bounds_.begin(), bounds_.begin() + size_, value) - bounds_.begin());
    counts_[at].fetch_add(1, std::memory_order_relaxed);
    sum_.fetch_add(value, std::memory_order_relaxed);
}

void Histogram::write(std::string& out, std::string_view name, std::string_view labels) const {
    const std::string sep = labels.empty() ? "" : ",";
    // Each slot holds its own bucket's count while the format wants cumulative ones, so they are
    // summed on the way: slots 3, 2, 1 are written as 3, 5, 6.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        total += counts_[i].load(std::memory_order_relaxed);
        out += fmt::format("{}_bucket{{{}{}le=\"{}\"}} {}\n", name, labels, sep, bounds_[i], total);
    }
    total += counts_[size_].load(std::memory_order_relaxed);
    out += fmt::format("{}_bucket{{{}{}le=\"+Inf\"}} {}\n", name, labels, sep, total);
    const std::string braces = labels.empty() ? "" : fmt::format("{{{}}}", labels);
    // The count reuses the total written for +Inf, so those two agree even while other threads
    // observe. The sum is a separate atomic and may be slightly ahead or behind.
    out += fmt::format("{}_sum{} {}\n{}_count{} {}\n", name, braces, sum_.load(std::memory_order_relaxed), name, braces, total);
}

namespace {

// Every route label there is: a fixed set, so that no request can add a series.
constexpr std::array<std::string_view, 18> kRoutes = {
    "game/getActiveGame", "game/getGameServerInfo", "game/finish",         "game/scores",
    "game/topScores",     "profile/register",       "profile/getUser",     "profile/updateUser",
    "profile/useJoker",   "profile/getJokerPack",   "profile/getStats",    "log/words",
    "auth",               "ads",                    "links",               "play",
    "test",               "other"};

// A histogram holds atomics and can be neither copied nor moved; returning it as a temporary
// builds it directly in its final place.
Histogram latency() { return Histogram{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10}; }

template <std::size_t... I>
std::array<Histogram, sizeof...(I)> latencies(std::index_sequence<I...>) {
    return {((void)I, latency())...};
}

// Everything starts at zero and is never reset while the process runs. requests runs parallel to
// kRoutes by index, and replies is indexed by HTTP status.
struct Registry {
    std::array<Histogram, kRoutes.size()> requests = latencies(std::make_index_sequence<kRoutes.size()>());
    std::array<std::atomic<std::uint64_t>, 600> replies{};
    std::atomic<std::int64_t> open{0};
    std::atomic<std::uint64_t> served{0};
    std::atomic<std::uint64_t> refused{0};
    std::atomic<std::int64_t> queued{0};
    Histogram batches{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 4096};
    std::atomic<std::uint64_t> commits{0};
    std::atomic<double> writerBusy{0};
    Histogram closes{0.01, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
};

// Built on the first call; the language makes the initialization of a local static thread-safe.
Registry& registry() {
    static Registry r;
    return r;
}

// Gives kRoutes.size() for an unknown label. request() uses the result as an index without a
// check, so whatever routeLabel() returns must stand in kRoutes.
std::size_t routeIndex(std::string_view label) {
    const auto it = std::find(kRoutes.begin(), kRoutes.end(), label);
    return static_cast<std::size_t>(it - kRoutes.begin());
}

}  // namespace

// Services are told by their path, game routes by the `r` parameter of a path ending in
// /index.php: "/index.php?x=1&r=game/scores" skips x=1 and gives "game/scores". What matches
// nothing is "other". The views returned point to static text, not into target, so they may
// outlive the request.
std::string_view routeLabel(std::string_view target) {
    const auto q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const auto prefixed = [&](std::string_view p) { return path.starts_with(p); };
    if (prefixed("/auth/")) return "auth";
    if (prefixed("/ads/")) return "ads";
    if (prefixed("/links/") || prefixed("/l/")) return "links";
    if (prefixed("/play")) return "play";
    if (prefixed("/test/")) return "test";
    if (path == "/log/words") return "log/words";
    if (q != std::string_view::npos && path.ends_with("/index.php")) {
        for (std::string_view rest = target.substr(q + 1); !rest.empty();) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
            if (!pair.starts_with("r=")) continue;
            // Route names have no escapes; anything else is no route of ours.
            const std::string_view name = pair.substr(2);
            // The slash requirement keeps r=auth or r=other from passing as a game route.
            // log/words is left out because it is recognized by its own path above. A name that
            // fails here does not end the search; later pairs are still tried.
            if (routeIndex(name) < kRoutes.size() && name.find('/') != std::string_view::npos && name != "log/words") {
                return kRoutes[routeIndex(name)];
            }
        }
    }
    return "other";
}

void request(std::string_view target, unsigned status, double seconds) {
    Registry& r = registry();
    r.requests[routeIndex(routeLabel(target))].observe(seconds);
    // Statuses above 599 share the last slot, which keeps the index inside the array.
    r.replies[std::min<unsigned>(status, 599)].fetch_add(1, std::memory_order_relaxed);
}

// Needs one matching connectionClosed() later, or the open gauge drifts; served only grows.
void connectionOpened() {
    registry().open.fetch_add(1, std::memory_order_relaxed);
    registry().served.fetch_add(1, std::memory_order_relaxed);
}
void connectionClosed() { registry().open.fetch_sub(1, std::memory_order_relaxed); }
void connectionRefused() { registry().refused.fetch_add(1, std::memory_order_relaxed); }

void writerBatch(std::size_t jobs, std::size_t queued) {
    registry().batches.observe(static_cast<double>(jobs));
    // A gauge: each batch overwrites the figure of the one before.
    registry().queued.store(static_cast<std::int64_t>(queued), std::memory_order_relaxed);
}
void committed() { registry().commits.fetch_add(1, std::memory_order_relaxed); }
void writerBusy(double seconds) { registry().writerBusy.fetch_add(seconds, std::memory_order_relaxed); }
// A time before the window's end counts as 0, so the histogram's sum cannot fall.
void gameClosed(double secondsAfterWindow) { registry().closes.observe(std::max(0.0, secondsAfterWindow)); }

// The values are read one after another while other threads keep writing, so the page is not a
// snapshot of a single instant. Each route has its series from the start, even with no requests
// yet.
std::string text(const std::function<void(std::string&)>& extra) {
    Registry& r = registry();
    std::string out;
    out += "# HELP qor_request_seconds Time from a request's arrival to its reply, by route.\n"
           "# TYPE qor_request_seconds histogram\n";
    for (std::size_t i = 0; i < kRoutes.size(); ++i) {
        r.requests[i].write(out, "qor_request_seconds", fmt::format("route=\"{}\"", kRoutes[i]));
    }
    out += "# HELP qor_replies_total Replies by HTTP status.\n# TYPE qor_replies_total counter\n";
    for (std::size_t s = 100; s < r.replies.size(); ++s) {
        // Only statuses already seen get a line, rather than all 500 from 100 to 599.
        if (const auto n = r.replies[s].load(std::memory_order_relaxed)) {
            out += fmt::format("qor_replies_total{{status=\"{}\"}} {}\n", s, n);
        }
    }
    out += fmt::format(
        "# HELP qor_connections_open Connections being served now.\n# TYPE qor_connections_open gauge\n"
        "qor_connections_open {}\n"
        "# HELP qor_connections_served_total Connections taken in.\n# TYPE qor_connections_served_total counter\n"
        "qor_connections_served_total {}\n"
        "# HELP qor_connections_refused_total Connections refused over a cap.\n"
        "# TYPE qor_connections_refused_total counter\nqor_connections_refused_total {}\n"
        "# HELP qor_writer_queue_jobs Jobs waiting for the writer after its last batch.\n"
        "# TYPE qor_writer_queue_jobs gauge\nqor_writer_queue_jobs {}\n"
        "# HELP qor_writer_commits_total Transactions the writer committed.\n"
        "# TYPE qor_writer_commits_total counter\nqor_writer_commits_total {}\n"
        "# HELP qor_writer_busy_seconds_total Time the SQLite writer spent on batches, commits included.\n"
        "# TYPE qor_writer_busy_seconds_total counter\nqor_writer_busy_seconds_total {}\n",
        r.open.load(), r.served.load(), r.refused.load(), r.queued.load(), r.commits.load(), r.writerBusy.load());
    out += "# HELP qor_writer_batch_jobs Jobs in each batch the writer took.\n# TYPE qor_writer_batch_jobs histogram\n";
    r.batches.write(out, "qor_writer_batch_jobs", "");
    out += "# HELP qor_game_close_seconds Time from a game's window closing to its ranking being out.\n"
           "# TYPE qor_game_close_seconds histogram\n";
    r.closes.write(out, "qor_game_close_seconds", "");
    if (extra) extra(out);
    return out;
}

// ---------------------------------------------------------------------------------

struct Server::Impl {
    explicit Impl(asio::io_context& io) : acceptor(io) {}
    tcp::acceptor acceptor;
    std::function<void(std::string&)> extra;
};

namespace {

// Serves one request per connection. Errors arrive in ec instead of being thrown; after a failed
// read the coroutine just ends, and the socket closes as it is destroyed.
asio::awaitable<void> answer(tcp::socket socket, std::shared_ptr<Server::Impl> impl) {
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> req;
    boost::system::error_code ec;
    co_await http::async_read(socket, buffer, req, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    http::response<http::string_body> res;
    res.version(req.version());
    res.keep_alive(false);
    // The target must match exactly: "/metrics?x=1" gets the 404 below.
    if (req.method() == http::verb::get && req.target() == "/metrics") {
        res.result(http::status::ok);
        res.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        res.body() = text(impl->extra);
    } else {
        res.result(http::status::not_found);
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = "GET /metrics\n";
    }
    res.prepare_payload();
    co_await http::async_write(socket, res, asio::redirect_error(asio::use_awaitable, ec));
    socket.shutdown(tcp::socket::shutdown_both, ec);
}

asio::awaitable<void> acceptLoop(std::shared_ptr<Server::Impl> impl) {
    for (;;) {
        boost::system::error_code ec;
        tcp::socket socket = co_await impl->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        // This is how the loop ends: closing the acceptor in ~Server aborts the pending accept.
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) continue;
        // Detached, so a slow client does not hold up the next accept.
        asio::co_spawn(impl->acceptor.get_executor(), answer(std::move(socket), impl), asio::detached);
    }
}

}  // namespace

// Opening, binding and listening throw on failure, for instance when the port is taken, and the
// accept loop is spawned only once they have all succeeded.
Server::Server(asio::io_context& io, std::uint16_t port, std::function<void(std::string&)> extra)
    : impl_(std::make_shared<Impl>(io)) {
    impl_->extra = std::move(extra);
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    impl_->acceptor.open(at.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(at);
    impl_->acceptor.listen();
    asio::co_spawn(io, acceptLoop(impl_), asio::detached);
}

Server::~Server() {
    // The error_code overload keeps close() from throwing out of the destructor.
    boost::system::error_code ec;
    impl_->acceptor.close(ec);
}

// Asks the socket itself, so a server made with port 0 reports the port the system chose.
std::uint16_t Server::port() const { return impl_->acceptor.local_endpoint().port(); }

}  // namespace backend::metrics
