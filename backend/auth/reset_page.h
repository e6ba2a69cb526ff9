// The password reset page that the reset mail links to: the form for a new password, the
// page after the change, and the page for a link that is unknown, used or expired. Every
// text put into a page is HTML-escaped.
#pragma once

#include <string>
#include <string_view>

namespace backend::auth {

enum class ResetProblem { None, MissingPassword, WeakPassword, TooLong, Mismatch };

// "tr" for Turkish, anything else English.
[[nodiscard]] std::string resetFormPage(std::string_view lang, std::string_view code, ResetProblem problem);
[[nodiscard]] std::string resetDonePage(std::string_view lang);
[[nodiscard]] std::string resetInvalidPage(std::string_view lang);

[[nodiscard]] std::string htmlEscape(std::string_view text);

}  // namespace backend::auth
