// JSON that comes from outside the program (server replies, the stored settings, text
// tables, automation commands, request forms) is read here: with a limit on how deep arrays
// and objects nest, and with the top-level shape the caller needs. Whatever does not pass
// comes back as a problem text for the caller to turn into its message or its JSON error;
// nothing throws.
//
// The nesting limit keeps a hostile document from overflowing the stack: parsing is
// iterative, but copying, comparing and writing a JSON value recurse once per level.
//
//   engine::JsonParse p = engine::parseJson(body, engine::JsonShape::Object);
//   if (!p) return fail(p.problem);
//   bool paused = true;
//   if (!engine::readMember(p.value, "paused", paused)) return fail("\"paused\" must be true or false");
#pragma once

#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// Far deeper than any document of the game (a reply nests three levels), far shallower than
// what the recursive copies survive.
inline constexpr int kJsonMaxDepth = 64;

enum class JsonShape { Any, Object, ObjectOrArray };

template <class Json>
struct BasicJsonParse {
    Json value;           // Null unless the text passed
    std::string problem;  // Why it did not pass; empty when it did
    [[nodiscard]] bool ok() const { return problem.empty(); }
    explicit operator bool() const { return ok(); }
};
using JsonParse = BasicJsonParse<nlohmann::json>;
using OrderedJsonParse = BasicJsonParse<nlohmann::ordered_json>;

// Whether no array or object of the text lies deeper than maxDepth levels. Exact for valid
// JSON; what it says of text that is not JSON does not matter, the parse refuses that.
[[nodiscard]] bool jsonNestingWithin(std::string_view text, int maxDepth);

// The problem with a parsed value's shape; empty when it has the shape.
[[nodiscard]] std::string jsonShapeProblem(bool isObject, bool isArray, JsonShape shape);

template <class Json = nlohmann::json>
[[nodiscard]] BasicJsonParse<Json> parseJson(std::string_view text, JsonShape shape = JsonShape::Any,
                                             int maxDepth = kJsonMaxDepth) {
    BasicJsonParse<Json> out;
    if (!jsonNestingWithin(text, maxDepth)) {
        out.problem = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return out;
    }
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        out.problem = text.empty() ? "empty" : "not JSON";
        return out;
    }
    out.problem = jsonShapeProblem(j.is_object(), j.is_array(), shape);
    if (out.problem.empty()) out.value = std::move(j);
    return out;
}

// Reads the member key of an object into out when it is there: true when it is absent
// (out keeps its value) or of out's type; false when it has another type or a number out
// of out's range, and then out keeps its value too. Types: bool, std::string, integers,
// floating point.
template <class Json, class T>
[[nodiscard]] bool readMember(const Json& obj, std::string_view key, T& out) {
    if (!obj.is_object()) return false;
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const Json& v = *it;
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return false;
        out = v.template get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return false;
        out = v.template get_ref<const std::string&>();
    } else if constexpr (std::is_integral_v<T>) {
        if (v.is_number_unsigned()) {
            const auto u = v.template get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(u);
        } else if (v.is_number_integer()) {
            const auto s = v.template get<std::int64_t>();
            if constexpr (std::is_signed_v<T>) {
                if (s < std::numeric_limits<T>::min() || s > std::numeric_limits<T>::max()) return false;
            } else {
                if (s < 0 || static_cast<std::uint64_t>(s) > std::numeric_limits<T>::max()) return false;
            }
            out = static_cast<T>(s);
        } else {
            return false;
        }
    } else {
        static_assert(std::is_floating_point_v<T>, "readMember reads bool, std::string, integers and floating point");
        if (!v.is_number()) return false;
        out = v.template get<T>();
    }
    return true;
}

// A string member of an object; "" when it is absent or of another type.
[[nodiscard]] std::string jsonText(const nlohmann::json& j, std::string_view key);

} // namespace engine
