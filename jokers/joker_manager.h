// The joker stock and the joker effects in force during a game.
//
// JokerManager keeps the counts and the infinite-joker period that the game server hands
// over, switches each joker's effect on when its control is pressed and off when it ends,
// and, in online games, spends one joker per use and reports it ("profile/useJoker").
// After a watched video it asks the server for the reward ("profile/getJokerPack").
//
// The joker tile itself belongs to the game screen: createJokerTile is defined with the
// joker controls, which hand it over through placeJokerTile; this library never calls it.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

enum class JokerTypes : int { jokerLock = 0, joker2x = 1, jokerLetter = 2 };

// The name of a kind as the server receives it: "jokerLock", "joker2x", "jokerLetter".
[[nodiscard]] const char* jokerTypeName(JokerTypes type);

class JokerManager : public engine::Behaviour<JokerManager> {
public:
    static constexpr float kHoldSeconds = 10;

    static inline engine::Ref<JokerManager> jokers;
    // Puts a joker tile on the table; set by the joker controls, which know the screen.
    static inline void (*placeJokerTile)(JokerManager&) = nullptr;
    // The signed-in player's id for the server; set by the game controller.
    static inline std::function<std::string()> signedInUser;

    int holdComboBarJokerdCount = 0;
    int doubleWordJokerCount = 0;
    int tileJokerCount = 0;
    bool hasInfiniteJoker = false;
    float infiniteJokerRemainingTime = 0;
    bool isHoldComboBarJokerActive = false;
    float holdComboBarRemainingTime = 0;
    bool isDoubleWordScoreJokerActive = false;
    bool isTileJokerActive = false;

    // The joker controls of the game screen on view ("J2x", "JLock", "JTile"); the
    // screen's JokerCheck binds them when it is shown. None between games.
    engine::ObjRef j2xControl, jLockControl, jTileControl;

    bool operator==(const JokerManager&) const = default;

    void awake() override;
    // The infinite-joker clock runs on every screen.
    void update() override;

    void initAll(int hc, int dw, int tj);
    void setInfiniteJoker(float time);
    [[nodiscard]] bool hasHoldComboBarJoker() const;
    [[nodiscard]] bool hasDoubleWordJoker() const;
    [[nodiscard]] bool hasTileJokerCount() const;

    // isSingle: a practice game or the tutorial, where jokers are free.
    void activateHoldComboBarJoker(bool isTutorial, bool isSingle);
    void activateDoubleWordScoreJoker(bool isTutorial, bool isSingle);
    void activateTileJoker(bool isTutorial, bool isSingle);

    void decreaseHoldComboBarJokerCount(int count);
    void decreaseDoubleWordScoreJokerCount(int count);
    void decreaseTileJokerCount(int count);
    // Run by word scoring each frame while the hold is in force.
    void decreaseAndDeactivateHoldComboBarJoker();

    void deactivateHoldComboBarJoker();
    void deactivateDoubleWordScoreJoker();
    void deactivateTileJoker();
    // Every effect off: the game has ended or its screen was left.
    void deactivateAll();

    // Defined with the joker controls (joker_tile.cpp).
    void createJokerTile();

    // Starts addPackRequest with the advertising network's receipt of the watched video.
    void addPack(std::string receipt = {});
    // Asks the server for the reward of a watched video, takes the counts it answers and
    // opens "VideoJokerPopupBase"; a refusal, or no answer, is a message instead.
    // The transaction id is the network's receipt, which the server redeems once; without
    // one it is the user id and the time, which the server does not grant.
    engine::Routine addPackRequest(std::string receipt);
    // Reports one use; a refusal ends the game.
    engine::Routine useJokerRequest(JokerTypes type);

    // Takes the counts of a reply's "userInfo"; false (and nothing changed) unless all
    // three are whole numbers.
    bool takeCounts(const nlohmann::json& userInfo);
    // The transaction id of a video reward at a time: the user id and the Unix seconds.
    [[nodiscard]] static std::string transactionId(const std::string& userId, long long unixSeconds);

private:
    void spend(int& count, int used, JokerTypes type);
    [[nodiscard]] std::string userId() const;
};
