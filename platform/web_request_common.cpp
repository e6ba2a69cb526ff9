// What a web request is before it is sent, the same on the desktop (libcurl) and in the
// browser (fetch): its making, its headers and a routine's wait for it.
#include "platform/web_request.h"

#include <algorithm>

namespace engine {

std::shared_ptr<WebRequest> WebRequest::get(std::string url, int timeoutSeconds) {
    return std::make_shared<WebRequest>(Key{}, Method::Get, std::move(url), std::string(), timeoutSeconds);
}

std::shared_ptr<WebRequest> WebRequest::postForm(std::string url, std::string formBody, int timeoutSeconds) {
    return std::make_shared<WebRequest>(Key{}, Method::Post, std::move(url), std::move(formBody), timeoutSeconds);
}

std::shared_ptr<WebRequest> WebRequest::postJson(std::string url, std::string jsonBody, int timeoutSeconds) {
    return std::make_shared<WebRequest>(Key{}, Method::Post, std::move(url), std::move(jsonBody), timeoutSeconds,
                                        "application/json");
}

void WebRequest::setHeader(std::string name, std::string value) {
    // No line break may end a header early and start another.
    const auto clean = [](std::string& t) { std::erase_if(t, [](char c) { return c == '\r' || c == '\n'; }); };
    clean(name);
    clean(value);
    for (auto& h : headers_) {
        if (h.first == name) {
            h.second = std::move(value);
            return;
        }
    }
    headers_.emplace_back(std::move(name), std::move(value));
}


bool WebRequest::Finished::await_suspend(Routine::Handle h) {
    request->send();
    if (request->done()) return false;
    // The wait keeps the request; the awaiter lets go of it, because g++ 12 may destroy
    // this temporary twice if the routine is stopped while it waits.
    suspendOn(h, Wait::Kind::Until, 0, [r = std::move(request)] { return r->done(); });
    return true;
}

} // namespace engine
