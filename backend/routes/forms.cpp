/*
 * Turns what a client sent into checked values, or into the error reply the route should send
 * back. A reader returns either a value or an error, and the caller must look at the error before
 * it uses the value. Routes usually take a field as text first and then pass it to the number
 * reader, answering with the malformed-field reply when that gives none. The player checks build
 * on the same field reading and return none when the request may go on.
 */
#include "routes/forms.h"

#include <charconv>

#include <algorithm>
#include <array>
#include <tuple>

#include <boost/beast/http/status.hpp>

namespace backend::routes {

using boost::beast::http::status;

std::string dec(std::int64_t v) { return std::to_string(v); }

// `dump` throws on text that is not valid UTF-8; for a route, `App::handle` turns that into an
// internal error.
Reply ok(const json& j) { return jsonReply(status::ok, j.dump()); }

Field field(const json& form, const char* name, std::size_t maxLen) {
    const auto it = form.find(name);
    // A number sent as a JSON number counts as missing: the forms carry numbers as text.
    if (it == form.end() || !it->is_string()) {
        return {{}, errorReply(ErrorCode::MissingField, std::string("missing field ") + name)};
    }
    std::string v = it->get<std::string>();
    if (v.empty()) return {{}, errorReply(ErrorCode::MissingField, std::string("empty field ") + name)};
    // The limit is in bytes and inclusive: 256 bytes pass by default, 257 do not.
    if (v.size() > maxLen) return {{}, errorReply(ErrorCode::FieldTooLong, std::string("field too long: ") + name)};
    return {std::move(v), std::nullopt};
}

Field field(FormText&& text, const char* name, std::size_t maxLen) {
    // Same order and codes as the JSON version, so a client cannot tell which reader a route uses;
    // keep the two in step.
    if (!text.present) return {{}, errorReply(ErrorCode::MissingField, std::string("missing field ") + name)};
    if (text.value.empty()) return {{}, errorReply(ErrorCode::MissingField, std::string("empty field ") + name)};
    if (text.value.size() > maxLen) return {{}, errorReply(ErrorCode::FieldTooLong, std::string("field too long: ") + name)};
    return {std::move(text.value), std::nullopt};
}

Reply formRefused(FormError e) {
    // Whatever is not named here falls to NotJsonObject, FormError::None included, so call this
    // for a real error only.
    const ErrorCode code = e == FormError::NotForm      ? ErrorCode::MalformedRequest
                           : e == FormError::BadBase64  ? ErrorCode::FormNotBase64
                           : e == FormError::BadLength  ? ErrorCode::FormNotWholeBlocks
                           : e == FormError::BadPadding ? ErrorCode::FormWrongKey
                                                        : ErrorCode::NotJsonObject;
    return errorReply(code, formErrorText(e));
}

std::optional<std::int64_t> decimal(std::string_view text, std::int64_t max) {
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so a longer text is refused
    // before parsing.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that is no digit, so "12a" is caught by the end
    // check. It takes a minus sign, hence the test for negatives, but no plus sign or leading
    // space. "007" gives 7.
    if (ec != std::errc() || p != text.data() + text.size() || v < 0 || v > max) return std::nullopt;
    return v;
}

Reply malformed(const char* name) {
    return errorReply(ErrorCode::MalformedField, std::string("malformed field ") + name);
}

// The refusal of a request that acts for a player without that player's ID token, in
// the error member of its route ("errCode" on the joker routes).
Reply unauthorized(bool jokerRoute, ErrorCode code, const char* message) {
    return jokerRoute ? jokerErrorReply(code, message) : errorReply(code, message);
}

// None when the request's ID token is the player's whose id it acts for.
std::optional<Reply> refuseStranger(const std::optional<std::string>& caller, const std::string& userId,
                                    bool jokerRoute) {
    // A missing token is told apart from another player's, so the client knows whether to sign in
    // or to change the account.
    if (!caller) return unauthorized(jokerRoute, ErrorCode::NoIdToken, "the request carries no valid ID token of the player");
    if (*caller != userId) return unauthorized(jokerRoute, ErrorCode::AnotherPlayersToken, "the ID token is another player's");
    return std::nullopt;
}

// The same for a form whose "userId" names the player.
std::optional<Reply> refuseUnlessPlayer(const json& form, const std::optional<std::string>& caller, bool jokerRoute) {
    Field userId = field(form, "userId");
    if (userId.error) return userId.error;
    return refuseStranger(caller, userId.value, jokerRoute);
}

std::string logLine(std::string_view text) {
    // Only printable ASCII reaches the log, so no input can forge log lines.
    std::string out;
    for (const char c : text.substr(0, 200)) out += (c >= 32 && c <= 126) ? c : '?';
    return out;
}

}  // namespace backend::routes
