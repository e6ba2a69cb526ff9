// The answer to an HTTP request, and the replies every part of the server builds: JSON,
// and an error of the code table (sec/error_codes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/beast/http/status.hpp>

#include "error_codes.h"

namespace backend {

// Status and body, JSON unless told otherwise.
struct Reply {
    boost::beast::http::status status = boost::beast::http::status::ok;
    std::string body;
    // A body shared by many replies (a game's ranking), sent without a copy; used
    // instead of `body` when set.
    std::shared_ptr<const std::string> shared;
    // Empty: JSON. Pages for people ("text/html; ...") get headers that keep them out of
    // caches, frames and other sites.
    std::string contentType;
    // Above 0: sent as Retry-After (a refusal under a rate limit).
    std::int64_t retryAfterSeconds = 0;
    // Set on a file of the browser build (play_files.h): its own header lines, each ending
    // in CRLF, instead of those of a page for people.
    std::string fileHeaders;
    [[nodiscard]] const std::string& text() const { return shared ? *shared : body; }
};

[[nodiscard]] Reply jsonReply(boost::beast::http::status status, std::string body);
// {"errorCode", "errorMessage"} with the code's status.
[[nodiscard]] Reply errorReply(ErrorCode code, std::string_view message);
// The same under "errCode", the member the joker routes use.
[[nodiscard]] Reply jokerErrorReply(ErrorCode code, std::string_view message);
// The reply of a change that could not be stored.
[[nodiscard]] Reply storageErrorReply();

}  // namespace backend
