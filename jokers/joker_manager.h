// The joker stock and the joker effects in force during a game.
//
// This holds the counts and switches the effects off; using a joker, its report to the
// game server and the video reward come with the joker controls.
#pragma once

#include "platform/engine.h"

enum class JokerTypes : int { jokerLock = 0, joker2x = 1, jokerLetter = 2 };

class JokerManager : public engine::Behaviour<JokerManager> {
public:
    static inline engine::Ref<JokerManager> jokers;
    bool operator==(const JokerManager&) const = default;

    int holdComboBarJokerdCount = 0;
    int doubleWordJokerCount = 0;
    int tileJokerCount = 0;
    bool hasInfiniteJoker = false;
    float infiniteJokerRemainingTime = 0;
    bool isHoldComboBarJokerActive = false;
    float holdComboBarRemainingTime = 0;
    bool isDoubleWordScoreJokerActive = false;
    bool isTileJokerActive = false;

    void awake() override;

    void initAll(int hc, int dw, int tj);
    void setInfiniteJoker(float time);
    [[nodiscard]] bool hasHoldComboBarJoker() const;
    [[nodiscard]] bool hasDoubleWordJoker() const;
    [[nodiscard]] bool hasTileJokerCount() const;

    void deactivateHoldComboBarJoker();
    void deactivateDoubleWordScoreJoker();
    void deactivateTileJoker();
};
