// JSON for plain records, keeping the members in declaration order (nlohmann::json sorts
// its keys; the game server and the word log expect the record's own order).
//
//   struct WordInfo { std::string kelime; bool accepted; ... };
//   QOR_JSON_RECORD(WordInfo, kelime, accepted, ...)
//   std::string text = engine::toJsonText(info);   // {"kelime":"KALEM","accepted":true,...}
#pragma once

#include "platform/json_parse.h"

#include <nlohmann/json.hpp>
#include <string>

#define QOR_JSON_RECORD(Type, ...)                                                                          \
    inline void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                            \
    }                                                                                                       \
    inline void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) {          \
        const Type nlohmann_json_default_obj{};                                                             \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))             \
    }

namespace engine {

// Compact JSON text of a record; invalid UTF-8 is replaced rather than thrown on.
template <class T>
[[nodiscard]] std::string toJsonText(const T& record) {
    nlohmann::ordered_json j = record;
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Reads a record from JSON text; false (and out untouched) when the text is not JSON of
// that shape. Missing members keep their defaults.
template <class T>
[[nodiscard]] bool fromJsonText(const std::string& text, T& out) {
    auto parsed = parseJson<nlohmann::ordered_json>(text);
    if (!parsed) return false;
    try {
        T tmp = parsed.value.template get<T>();
        out = std::move(tmp);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace engine
