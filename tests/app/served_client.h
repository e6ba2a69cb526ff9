// The client as a process against a real qor-server: a deployment settings file for the
// client that points every service at that server.
#pragma once

#include "server_process.h"
#include "support.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

// The shipped settings with the server's addresses and the tests' passphrase, written into
// dir; the file's path.
inline std::string writeClientConfig(const std::filesystem::path& dir, const testing_request::ServerProcess& server) {
    std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/deployment.json");
    nlohmann::json c = nlohmann::json::parse(in, nullptr, false);
    const std::string base = server.base();
    c["requestPassphrase"] = testing_request::kPassphrase;
    auto& client = c["client"];
    client["serverTR"] = base + "tr/";
    client["serverEN"] = base + "en/";
    client["wordLogAddress"] = base + "log/words";
    client["authService"] = base + "auth/v1/";
    client["socialProvider"] = base + "auth/v1/devProvider";
    client["linkService"] = base + "links/v1/";
    client["dynamicLinkDomain"] = base + "l";
    const std::filesystem::path file = dir / "client.json";
    std::ofstream(file) << c.dump(2);
    return file.string();
}
