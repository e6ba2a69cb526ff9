// A whole request through the game server's routes, as the network threads hand it over:
// "METHOD target\n" and the body. Every reply is a status of the HTTP range with a JSON
// (or, for people's pages, HTML) body, and the server goes on. The schedule starts in ten
// years, so no route waits for a game's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "config.h"
#include "routes/app.h"
#include "schedule.h"
#include "sqlite_storage.h"

namespace {

backend::App& app() {
    static backend::App* made = [] {
        // Under the temporary folder, which scripts/fuzz points at its own work folder.
        std::string folder = (std::filesystem::temp_directory_path() / "qor-fuzz-routes-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        backend::Config c = backend::defaultConfig();
        c.resourcesDir = QOR_RESOURCES_DIR;
        c.passphrase = "fuzzPass#11";
        c.database = (std::filesystem::path(folder) / "qor.sqlite").string();
        c.scheduleEpoch = backend::wallMs() / 1000 + 10LL * 365 * 86400;
        c.auth.passwordHashOps = 1;
        c.auth.passwordHashMemoryKiB = 8;
        std::string warning;
        std::array<backend::GameContent, 2> contents = {backend::GameContent::load("tr", c.resourcesDir, warning),
                                                        backend::GameContent::load("en", c.resourcesDir, warning)};
        return new backend::App(c, std::move(contents), std::make_unique<backend::SqliteStorage>(c.database),
                                std::nullopt);
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = boost::beast::http;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto line = in.find('\n');
    const std::string_view head = in.substr(0, line);
    const std::string body(line == std::string_view::npos ? std::string_view{} : in.substr(line + 1));
    const auto space = head.find(' ');
    if (space == std::string_view::npos) return 0;
    const http::verb method = http::string_to_verb(head.substr(0, space));
    if (method == http::verb::unknown) return 0;
    const std::string target(head.substr(space + 1));
    if (target.empty() || target.front() != '/') return 0;

    boost::asio::io_context io;
    // The storage's and the hashing's threads answer through io: it runs until the reply.
    auto working = boost::asio::make_work_guard(io);
    backend::Reply reply;
    bool done = false;
    boost::asio::co_spawn(io, app().handle(method, target, body, "127.0.0.1", ""),
                          [&](std::exception_ptr e, backend::Reply r) {
                              if (e) std::abort();
                              reply = std::move(r);
                              done = true;
                              working.reset();
                          });
    io.run();
    const auto status = static_cast<unsigned>(reply.status);
    if (!done || status < 200 || status > 599) std::abort();
    if (reply.contentType.empty() && !nlohmann::json::accept(reply.text())) std::abort();
    return 0;
}
