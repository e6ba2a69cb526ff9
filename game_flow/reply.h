// The callers' test of a generic request's reply.
#pragma once

#include <nlohmann/json.hpp>

// Good when present, without an "errorCode" member (whatever its value), and with a
// code from 199 to 299.
[[nodiscard]] inline bool isGoodReply(const nlohmann::json& reply, int code) {
    return !reply.is_null() && !(reply.is_object() && reply.contains("errorCode")) && code >= 199 && code <= 299;
}
