// A game of the test's own for a game screen built without a game controller: every piece
// under root that works with the game being played takes it, as it would the controller's.
#pragma once

#include "game_core/game_record.h"
#include "letter_play/game_timeout_animation.h"
#include "letter_play/joker_check.h"
#include "letter_play/letter_queue.h"
#include "letter_play/tile_word.h"
#include "letter_play/word_check.h"
#include "platform/object.h"

#include <vector>

namespace test_support {

template <class... Pieces>
void handSessionTo(engine::Object* root, GameSession* game) {
    auto hand = [&]<class T>(T*) {
        std::vector<T*> all;
        root->getComponentsInChildren<T>(all, /*includeInactive=*/true);
        for (T* piece : all) piece->session = game;
    };
    (hand(static_cast<Pieces*>(nullptr)), ...);
}

inline void handSession(engine::Object* root, GameSession* game) {
    handSessionTo<WordCheck, Score, LetterQueue, JokerCheck, GameTimeoutAnimation, TileWord>(root, game);
}

} // namespace test_support
