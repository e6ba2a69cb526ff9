// E-mail addresses as the authentication service takes them, and its outbox: each mail is
// an RFC 5322 message in a file of its own, written whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend::auth {

inline constexpr std::size_t kMaxEmailLength = 254;

// The address in the form it is stored and compared (ASCII, lower case), or none when it
// is not an address: one "@", a dot-atom local part and a domain of dotted labels. Nothing
// that could end a mail header or quote a name passes.
[[nodiscard]] std::optional<std::string> normalEmail(std::string_view text);

struct ResetMail {
    std::string from;
    std::string to;
    std::string link;
    std::string lang;  // "tr" or "en"
    std::int64_t now = 0;
    std::int64_t validSeconds = 0;
};

// The whole message, CRLF line ends.
[[nodiscard]] std::string resetMailText(const ResetMail& mail);

// Writes the message into the outbox folder (made if missing) as a new ".eml" file that
// only the server's user can read; returns its path, or none with `error` set.
[[nodiscard]] std::optional<std::string> writeToOutbox(const std::string& outbox, const std::string& message,
                                                       std::int64_t now, std::string& error);

}  // namespace backend::auth
