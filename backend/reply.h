// The answer to an HTTP request, and the replies every part of the server builds: JSON,
// an error of the code table (server/error_codes.h), and the reply of a storage change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/status.hpp>

#include "error_codes.h"
#include "storage.h"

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

// The reply a storage change answered with, or the storage's error when it did not run
// to its end.
[[nodiscard]] Reply replyOf(Ending ending);
// Queues a change whose answer is a Reply and resumes with the reply.
[[nodiscard]] boost::asio::awaitable<Reply> store(Storage& storage, Storage::Work work);

}  // namespace backend
