// The reply of a storage change whose answer is a Reply: what the routes and modules send
// once the change has ended.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "reply.h"
#include "storage.h"

namespace backend {

// The reply a storage change answered with, or the storage's error when it did not run
// to its end.
[[nodiscard]] Reply replyOf(Ending ending);
// Queues a change whose answer is a Reply and resumes with the reply.
[[nodiscard]] boost::asio::awaitable<Reply> store(Storage& storage, Storage::Work work);

}  // namespace backend
