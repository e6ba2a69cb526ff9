// The game controller: the application's top-level state, the class-wide record of the
// current game, the per-frame state switch, the menu change, the back handling, the
// scene change and pause and resume.
//
// The operations are spread over several sources by subsystem:
//   game_manager.cpp           creation, the frame switch, menu change, back, pause
//   game_manager_online.cpp    the online game routines and the profile routine
//   game_manager_practice.cpp  the practice game, the final score and the ranks
//   game_manager_request.cpp   the generic request routine
//   game_manager_extras.cpp    leaderboard, tutorial entry, referral links
#pragma once

#include "platform/engine.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class AdScript;
// The word log of a game, defined with the word records.
struct WordInfoList;

// The top-level enumerations are scoped: their names (SINGLE, ACHIEVEMENTS) would
// otherwise clash with the controller's states.
enum class GameModes : std::int32_t { SINGLE = 0, MULTI = 1 };
enum class AchievementStates : std::int32_t { DAILY = 0, ACHIEVEMENTS = 1 };

class GameManager : public engine::Behaviour<GameManager> {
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

    // --- Class-wide record of the application and the current game ------------------
    static inline engine::Ref<GameManager> Instance;
    static inline GameStates gameState = MAIN_MENU;
    static inline AchievementStates achState = AchievementStates::DAILY;
    static inline bool isAchRefreshed = false;
    static inline ScoreStates scoreState = DAY;
    static inline ScoreStates scoreStateFinished = DAY;
    static inline GameModes gameMode = GameModes::SINGLE;
    static inline bool isInit = false;
    static inline bool allScoresInit = false;
    static inline bool isBackClicked = false;
    static inline bool isBackButtonClicked = false;
    static inline std::string queueString = "AJAN";
    static inline std::string gameId;
    static inline int timeLeft = 500;
    static inline float gameTime = 0;
    static inline float waitForGameTime = 0;
    static inline int score = 0;
    static inline int scoreTableScore = 0;
    static inline float showScoreWaitTime = 0;
    static inline nlohmann::json scoresArray;
    static inline int rank = 0;
    static inline bool isEstimadedRank = false;
    static inline bool isScoreRefreshed = false;
    static inline nlohmann::json profileInfo;
    static inline int loginChainDay = 3;
    static inline engine::Ref<AdScript> ads;
    static inline bool isMenuChanged = false;
    // Defined beside the word records (they own the type).
    static WordInfoList writtenWords;
    static inline nlohmann::json randomWords;
    static inline float cameraScaleParam = 1;
    static inline bool isLastSeconds = false;
    static inline bool waitToGameStarted = false;
    static inline bool marketPopupShowed = false;

    // --- Per-instance fields ---------------------------------------------------------
    std::string language = "tr";
    // The object that carries the text the share control sends.
    engine::ObjRef shareSheet;
    float sceneTime = 0;
    engine::ObjRef popupPanel;
    bool ispopupPanelOpen = false;
    bool isMarketPopupPanelOpen = false;
    bool isPaused = false;
    bool isInternetAccessMessageShowed = false;
    float timeSinceLevelLoad = 0;
    nlohmann::json reqJsn;
    int stCode = 0;
    std::vector<std::string> queueStringArray;
    std::vector<std::string> queueStringArrayTR;
    std::vector<std::string> queueStringArrayEN;
    int singleGameTime = 150;

    // --- Lifecycle ------------------------------------------------------------------
    void awake() override;
    void start() override;
    void update() override;

    // --- Main loop (game_manager.cpp) ------------------------------------------------
    void changeMenu(int toScene);
    // stopRoutine: the name of the routine to end when going back, or none.
    void checkBackButton(GameStates toState, bool hasConfirm, std::optional<std::string> stopRoutine);
    engine::Routine changeScene(std::string sceneName);
    // The app goes to the background (true) or returns (false); runs the pause handler
    // as the routine "onApplicationPause".
    void onApplicationPause(bool paused) override;
    engine::Routine applicationPause(bool paused);
    engine::Routine resumeGame();
    void showAchievements();

    // --- Online game and profile (game_manager_online.cpp) ---------------------------
    engine::Routine startGame();
    engine::Routine waitForGame();
    engine::Routine playGame();
    engine::Routine finishGame();
    engine::Routine sendWords();
    engine::Routine showScores();
    engine::Routine showProfile();

    // --- Practice game and final score (game_manager_practice.cpp) -------------------
    void startSoloGame();
    engine::Routine playGameSingle();
    void showScoresSingle();
    // False when the game is void.
    [[nodiscard]] bool calcFinalScore();
    void topScoreRank();
    void realRank();
    void estimatedRank();

    // --- Requests (game_manager_request.cpp) -----------------------------------------
    // The generic request on the shared carrier; the reply lands in reqJsn and stCode.
    engine::Routine request(std::string action, RequestTypes type, bool hasLoading, int maxTry);

    // --- Leaderboard, tutorial, referral links (game_manager_extras.cpp) -------------
    // type: the period code "1" to "4".
    engine::Routine showAllScores(std::string type, bool hasLoading);
    void toTutorial();
    // The dynamic-link service's handler of a received link.
    void OnDynamicLink(const std::string& url);
    engine::Routine sendRevardedRefJoker(std::string id);

    // The store-rating rule of the main menu's start work.
    void checkMarketPopup();
    // Period code of a leaderboard request for a period.
    [[nodiscard]] static std::string periodCode(ScoreStates s);
    // Puts the class-wide fields (but the word log) back to their initial values.
    static void resetStatics();

private:
    void publishValues();
};
