// The game's shared record: the top-level state, the current game's data and the flags
// that the pieces below the game controller poll. The controller (GameManager) is this
// record plus the frame switch and the sequences; the letter queue, the tiles, the word
// checker, the result screens and the popups read the record alone, so they never include
// the controller. They never write its state: they ask the live controller to enter one
// (requestState), and the controller, which implements the record's requests, does.
#pragma once

#include "platform/log.h"
#include "platform/object.h"
#include "words/word_info.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// The top-level enumerations are scoped: their names (SINGLE, ACHIEVEMENTS) would
// otherwise clash with the controller's states.
enum class GameModes : std::int32_t { SINGLE = 0, MULTI = 1 };
enum class AchievementStates : std::int32_t { DAILY = 0, ACHIEVEMENTS = 1 };

class AdScript;

// The game being played: its kind, id, letters and clock, which the controller keeps, and
// the score and word log that the word check adds to, the result screens show and the
// controller sends. The controller owns it and hands it to the pieces that need it; a
// piece standing alone may be handed one of its own.
struct GameSession {
    GameModes gameMode = GameModes::SINGLE;
    // The game's id: the server's online, one of its own in practice.
    std::string gameId;
    // The letters the queue deals.
    std::string queueString = "AJAN";
    // Seconds the game runs for, counted from when the player came in.
    int timeLeft = 500;
    // Seconds played since the game last started or resumed from the background.
    float gameTime = 0;
    // Seconds of the game played before it last resumed from the background, where gameTime
    // starts again: the word log counts a word's second from the game's start.
    float gameTimeBefore = 0;
    // The last ten seconds of the clock.
    bool isLastSeconds = false;
    int score = 0;
    WordInfoList writtenWords;
    bool operator==(const GameSession&) const = default;
};

class GameRecord {
public:
    // Unscoped so that states compare directly with the screen codes (plain ints).
    enum GameStates : std::int32_t {
        MAIN_MENU = 0,
        GAME_LOADING = 1,
        GAME_LOADING_SINGLE = 2,
        START_GAME = 3,
        GAME = 4,
        GAME_SINGLE = 5,
        SHOW_SINGLE_SCORE = 6,
        SEND_SCORE = 7,
        SHOW_ALL_SCORES = 8,
        GET_SCORES = 9,
        SHOW_GAME_SCORES = 10,
        WAIT_FOR_GAME = 11,
        LOGIN_PAGE = 12,
        SELECT_LANGUAGE = 14,
        TUTORIAL = 15,
        EXIT = 16,
        ACHIEVEMENTS = 17,
    };
    enum ScoreStates : std::int32_t { DAY = 0, WEEK = 1, MONTH = 2, ALL = 3 };
    enum RequestTypes : std::int32_t { GET = 0, POST = 1 };

    // --- Class-wide ------------------------------------------------------------------
    static inline GameStates gameState = MAIN_MENU;
    static inline AchievementStates achState = AchievementStates::DAILY;
    static inline bool isAchRefreshed = false;
    static inline ScoreStates scoreState = DAY;
    static inline ScoreStates scoreStateFinished = DAY;
    static inline bool isInit = false;
    static inline bool allScoresInit = false;
    static inline bool isBackClicked = false;
    static inline bool isBackButtonClicked = false;
    static inline float waitForGameTime = 0;
    static inline int scoreTableScore = 0;
    static inline float showScoreWaitTime = 0;
    static inline nlohmann::json scoresArray;
    static inline int rank = 0;
    static inline bool isEstimadedRank = false;
    static inline bool isScoreRefreshed = false;
    static inline nlohmann::json profileInfo;
    // The day of the daily-gift chain, 1 to 5; the registration counts it.
    static inline int loginChainDay = 1;
    // The advertising component on the controller's object.
    static inline engine::Ref<AdScript> ads;
    static inline bool isMenuChanged = false;
    static inline nlohmann::json randomWords;
    static inline float cameraScaleParam = 1;
    static inline bool waitToGameStarted = false;
    static inline bool marketPopupShowed = false;

    // --- Per instance -----------------------------------------------------------------
    // The game being played: the controller sets it up for every game; the word log starts
    // afresh when the table is shown for one.
    GameSession session;
    // The controller's popup fields, written by the popups.
    engine::ObjRef popupPanel;
    bool ispopupPanelOpen = false;
    bool isMarketPopupPanelOpen = false;

    // The live controller's record; none while there is no controller.
    [[nodiscard]] static GameRecord* live() { return liveOwner_ ? liveRecord_ : nullptr; }
    // The live controller's session, which a piece takes when it is not handed one.
    [[nodiscard]] static GameSession* liveSession() {
        GameRecord* r = live();
        return r ? &r->session : nullptr;
    }
    // The session a piece shows: the one it was handed, else the live controller's, else
    // an empty one.
    [[nodiscard]] static const GameSession& shownSession(const GameSession* handed = nullptr) {
        static const GameSession none;
        if (handed) return *handed;
        const GameSession* game = liveSession();
        return game ? *game : none;
    }

    // Asks the live controller to enter state s; its work starts on the controller's next
    // frame. Without a controller nothing happens but a log line.
    static void requestState(GameStates s) {
        if (GameRecord* r = live()) r->enterState(s);
        else engine::logWarn("no game controller to enter state {}", static_cast<int>(s));
    }
    // Asks the live controller for the leaderboard of another period on the screen that
    // shows one.
    static void requestScores(ScoreStates period) {
        if (GameRecord* r = live()) r->showScoresOf(period);
        else engine::logWarn("no game controller to show the scores of period {}", static_cast<int>(period));
    }

    // Puts the class-wide fields back to their initial values.
    static void resetRecord() {
        gameState = MAIN_MENU;
        achState = AchievementStates::DAILY;
        isAchRefreshed = false;
        scoreState = DAY;
        scoreStateFinished = DAY;
        isInit = false;
        allScoresInit = false;
        isBackClicked = false;
        isBackButtonClicked = false;
        waitForGameTime = 0;
        scoreTableScore = 0;
        showScoreWaitTime = 0;
        scoresArray = nullptr;
        rank = 0;
        isEstimadedRank = false;
        isScoreRefreshed = false;
        profileInfo = nullptr;
        loginChainDay = 1;
        ads = nullptr;
        isMenuChanged = false;
        randomWords = nullptr;
        cameraScaleParam = 1;
        waitToGameStarted = false;
        marketPopupShowed = false;
        setLive(nullptr, nullptr);
    }

    bool operator==(const GameRecord&) const = default;

protected:
    GameRecord() = default;
    GameRecord(const GameRecord&) = default;
    GameRecord& operator=(const GameRecord&) = default;
    virtual ~GameRecord() = default;
    // The controller's answers to the requests of the pieces below it.
    virtual void enterState(GameStates s) = 0;
    virtual void showScoresOf(ScoreStates period) = 0;

    // owner: the object of the controller; the record reads as none once it is gone.
    static void setLive(GameRecord* record, engine::Object* owner) {
        liveRecord_ = record;
        liveOwner_ = owner;
    }

private:
    static inline GameRecord* liveRecord_ = nullptr;
    static inline engine::ObjRef liveOwner_;
};
