// The round's review at a game's close: the best words off the storage, the players'
// words from the replayed word logs on a read connection.
#include "round_review.h"
#include "routes/app.h"

#include <iostream>

namespace backend {

boost::asio::awaitable<void> App::reviewGame(Language& lang, std::int64_t gameId) {
    // Read at the start; the first close after it waits for the list once.
    const words::WordFinder* finder = lang.reviewWords.valid() ? lang.reviewWords.get().get() : nullptr;
    const std::shared_ptr<const GameData> game = lang.content.game(gameId);
    std::string text = bestWordsJson(finder, lang.code, game->letters).dump();
    // The work is a named value moved in: g++ 12 may destroy a temporary of a co_await
    // expression twice.
    auto players = [base = text, code = lang.code, gameId](Db& db) {
        nlohmann::json review = nlohmann::json::parse(base);
        addPlayersWords(db, code, gameId, review);
        return review.dump();
    };
    try {
        std::string full = co_await storage_->read(std::move(players));
        text = std::move(full);
    } catch (const std::exception& e) {
        std::cerr << "qor-server: game " << gameId << " (" << lang.code << "): the players' words of the review are left out: "
                  << e.what() << '\n';
    }
    lang.rankings.setReview(gameId, std::move(text));
}

} // namespace backend
