/*
 * Builds JSON replies; the error builders share one helper that takes status and code from the
 * code's table row.
 */
#include "reply.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace backend {

namespace {

Reply errorIn(const char* member, ErrorCode code, std::string_view message) {
    const ErrorCodeRow& row = errorCodeRow(code);
    // The object's keys are dumped in sorted order, so the code member comes before
    // "errorMessage"; App::countOnline recognises an error by that start of the text.
    const nlohmann::json j = {{member, row.code}, {"errorMessage", message}};
    // dump() escapes the message but throws if it is not valid UTF-8.
    return {static_cast<boost::beast::http::status>(row.status), j.dump(), nullptr, {}, {}, {}};
}

}  // namespace

// The body must already be serialized JSON; it is moved in unchecked.
Reply jsonReply(boost::beast::http::status status, std::string body) { return {status, std::move(body), nullptr, {}, {}, {}}; }

Reply errorReply(ErrorCode code, std::string_view message) { return errorIn("errorCode", code, message); }

Reply jokerErrorReply(ErrorCode code, std::string_view message) { return errorIn("errCode", code, message); }

Reply storageErrorReply() { return errorReply(ErrorCode::InternalError, "storage error"); }
}  // namespace backend
