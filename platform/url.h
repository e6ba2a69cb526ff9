// Percent-encoding of the parts of a URL (RFC 3986).
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Unreserved characters kept, every other byte as %XX.
[[nodiscard]] std::string percentEncode(std::string_view text);
// The text of an encoding ("+" reads as a space); "" when it is not well encoded.
[[nodiscard]] std::string percentDecode(std::string_view text);

} // namespace engine
