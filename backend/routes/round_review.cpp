// The round's review at a game's close: the best words off the storage, the players'
// words from the replayed word logs on a read connection, read in two passes on a thread
// of the review's own (a read of 100,000 logs holds a thread for half a second, which on
// a network thread would hold up every connection it serves).
#include "round_review.h"
#include "routes/app.h"
#include "routes/forms.h"

#include <iostream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace backend {

boost::asio::awaitable<void> App::reviewPass(Language* lang, std::int64_t gameId, ReviewDraft* draft, bool closing,
                                             bool* failed) {
    if (draft->gameId != gameId) {
        // Read at the start; the first review after it waits for the list once.
        const words::WordFinder* finder = lang->reviewWords.valid() ? lang->reviewWords.get().get() : nullptr;
        const std::shared_ptr<const GameData> game = lang->content.game(gameId);
        *draft = ReviewDraft{gameId, bestWordsJson(finder, lang->code, game->letters).dump(), {}};
    }
    auto pass = [players = &draft->players, code = lang->code, gameId](Db& db) {
        players->read(db, code, gameId);
        return true;
    };
    try {
        co_await storage_->read(std::move(pass));
        *failed = false;
    } catch (const std::exception& e) {
        *failed = true;
        std::cerr << "qor-server: game " << gameId << " (" << lang->code << "): the players' words of the review "
                  << (closing ? "are left out: " : "are read again at the close: ") << routes::logLine(e.what()) << '\n';
    }
}

boost::asio::awaitable<void> App::draftReview(Language& lang, std::int64_t gameId, ReviewDraft& draft) {
    bool failed = false;
    co_await boost::asio::co_spawn(reviewThread_, reviewPass(&lang, gameId, &draft, false, &failed),
                                   boost::asio::use_awaitable);
}

boost::asio::awaitable<void> App::reviewGame(Language& lang, std::int64_t gameId, ReviewDraft& draft) {
    bool failed = false;
    co_await boost::asio::co_spawn(reviewThread_, reviewPass(&lang, gameId, &draft, true, &failed),
                                   boost::asio::use_awaitable);
    nlohmann::json review = nlohmann::json::parse(draft.best);
    if (!failed) draft.players.addTo(review);
    lang.rankings.setReview(gameId, review.dump());
}

} // namespace backend
