// The referrer id an invitation link carries, as the game reads a received link and the
// game server reads the links it shortens: take the part between the first "?" and the
// next one (or the end), split it at "="; when it has two pieces or more and the first
// is exactly "refId", the id is the second (up to the next "=", or the end). So
// "?refId=AB12&x=1" gives "AB12&x", and "?refid=AB12" or "?refId=" give none ("").
#pragma once

#include <string>
#include <string_view>

[[nodiscard]] inline std::string referrerIdOf(std::string_view url) {
    const auto q = url.find('?');
    if (q == std::string_view::npos || url.find('=') == std::string_view::npos) return {};
    const auto end = url.find('?', q + 1);
    const std::string_view query = url.substr(q + 1, end == std::string_view::npos ? std::string_view::npos : end - q - 1);
    const auto eq = query.find('=');
    if (eq == std::string_view::npos || query.substr(0, eq) != "refId") return {};
    const auto next = query.find('=', eq + 1);
    return std::string(query.substr(eq + 1, next == std::string_view::npos ? std::string_view::npos : next - eq - 1));
}
