/*
 * Maps the way a storage change ended to the reply for it.
 */
#include "change_reply.h"

#include <any>
#include <utility>

#include <boost/asio/use_awaitable.hpp>

namespace backend {

Reply replyOf(Ending ending) {
    switch (ending.kind) {
        case Ending::Kind::Answered:
            // The change must have answered with a Reply; any other type in the std::any makes
            // this cast throw std::bad_any_cast.
            return std::any_cast<Reply>(std::move(ending.answer));
        case Ending::Kind::Stopping:
            return errorReply(ErrorCode::Stopping, "server is stopping");
        case Ending::Kind::Failed:
            break;
    }
    return storageErrorReply();
}

boost::asio::awaitable<Reply> store(Storage& storage, Storage::Work work) {
    co_return replyOf(co_await storage.submit(std::move(work), boost::asio::use_awaitable));
}

}  // namespace backend
