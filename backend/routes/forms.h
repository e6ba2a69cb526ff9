// The routes' reading of forms (fields, numbers) and their refusals of a request.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "form_fields.h"
#include "reply.h"

namespace backend::routes {

using nlohmann::json;

inline constexpr std::size_t kMaxField = 256;

// Numbers go out as decimal text.
[[nodiscard]] std::string dec(std::int64_t v);

// A success with its JSON.
[[nodiscard]] Reply ok(const json& j);

// A form field as a string: missing, not a string, or too long gives an error reply.
struct Field {
    std::string value;
    std::optional<Reply> error;
};

[[nodiscard]] Field field(const json& form, const char* name, std::size_t maxLen = kMaxField);
// The same for a member decoded without a JSON tree.
[[nodiscard]] Field field(FormText&& text, const char* name, std::size_t maxLen = kMaxField);

// The refusal of a form that does not decode, for the routes of the entry script.
[[nodiscard]] Reply formRefused(FormError e);

[[nodiscard]] std::optional<std::int64_t> decimal(std::string_view text, std::int64_t max);

[[nodiscard]] Reply malformed(const char* name);

// The refusal of a request that acts for a player without that player's ID token, in
// the error member of its route ("errCode" on the joker routes).
[[nodiscard]] Reply unauthorized(bool jokerRoute, ErrorCode code, const char* message);

// None when the request's ID token is the player's whose id it acts for.
[[nodiscard]] std::optional<Reply> refuseStranger(const std::optional<std::string>& caller, const std::string& userId,
                                    bool jokerRoute);

// The same for a form whose "userId" names the player.
[[nodiscard]] std::optional<Reply> refuseUnlessPlayer(const json& form, const std::optional<std::string>& caller, bool jokerRoute);

// Text from outside as a log line shows it.
[[nodiscard]] std::string logLine(std::string_view text);

}  // namespace backend::routes
