#include "storage.h"

#include <nlohmann/json.hpp>

namespace backend {

Reply jsonReply(boost::beast::http::status status, std::string body) { return {status, std::move(body), nullptr, {}}; }

Reply errorReply(boost::beast::http::status status, std::string_view code, std::string_view message) {
    nlohmann::json j = {{"errorCode", code}, {"errorMessage", message}};
    return {status, j.dump(), nullptr, {}};
}

Reply storageErrorReply() {
    return errorReply(boost::beast::http::status::internal_server_error, "EB13", "storage error");
}

}  // namespace backend
