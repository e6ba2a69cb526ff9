#include "jokers/joker_manager.h"

void JokerManager::awake() {
    if (!engine::claimInstance(this, jokers, /*persist=*/true)) return;
}

void JokerManager::initAll(int hc, int dw, int tj) {
    holdComboBarJokerdCount = hc;
    doubleWordJokerCount = dw;
    tileJokerCount = tj;
}

void JokerManager::setInfiniteJoker(float time) {
    infiniteJokerRemainingTime = time > 0 ? time : 0;
    hasInfiniteJoker = time > 0;
}

bool JokerManager::hasHoldComboBarJoker() const { return holdComboBarJokerdCount > 0 || hasInfiniteJoker; }
bool JokerManager::hasDoubleWordJoker() const { return doubleWordJokerCount > 0 || hasInfiniteJoker; }
bool JokerManager::hasTileJokerCount() const { return tileJokerCount > 0 || hasInfiniteJoker; }

void JokerManager::deactivateHoldComboBarJoker() {
    holdComboBarRemainingTime = 0;
    isHoldComboBarJokerActive = false;
}

void JokerManager::deactivateDoubleWordScoreJoker() { isDoubleWordScoreJokerActive = false; }

void JokerManager::deactivateTileJoker() { isTileJokerActive = false; }
