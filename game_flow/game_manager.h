// The game controller: the shared record of the game (game_record.h) with the per-frame
// state switch, the menu change, the back handling, the scene change, pause and resume,
// and the game sequences.
//
// The operations are spread over several sources by subsystem:
//   game_manager.cpp           creation, the frame switch, menu change, back, pause
//   game_manager_online.cpp    the online game routines and the profile routine
//   game_manager_practice.cpp  the practice game, the final score and the ranks
//   game_manager_request.cpp   the controller's request
//   game_manager_extras.cpp    leaderboard, tutorial entry, referral links
#pragma once

#include "game_core/game_record.h"
#include "platform/engine.h"
#include "requests/http_req.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class GameManager : public engine::Behaviour<GameManager>, public GameRecord {
public:
    static inline engine::Ref<GameManager> Instance;

    // --- Per-instance fields ---------------------------------------------------------
    std::string language = "tr";
    // The object that carries the text the share control sends.
    engine::ObjRef shareSheet;
    float sceneTime = 0;
    bool isPaused = false;
    bool isInternetAccessMessageShowed = false;
    float timeSinceLevelLoad = 0;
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
    // The members of a "game/getActiveGame" reply that the sequences read.
    struct ActiveGame {
        std::string gameId;
        int timeLeft = 0;
        std::string data;
        nlohmann::json wordInfo;
        // None when the reply lacks the game's id or its time left.
        [[nodiscard]] static std::optional<ActiveGame> of(const nlohmann::json& reply);
    };
    // The share text with every "{{score}}" filled in.
    [[nodiscard]] static std::string fillScore(std::string text, int score);

    engine::Routine startGame();
    engine::Routine waitForGame();
    engine::Routine playGame();
    engine::Routine finishGame();
    engine::Routine sendWords();
    engine::Routine showScores();
    engine::Routine showProfile();
    // The nested steps of both kinds of game: the clock with its last 10 s, and the word
    // log sorted by points, best first.
    engine::Routine playUntilTimeUp();
    void sortWordsByPoints();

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
    // A route with the loading overlay over it:
    // `Reply reply = co_await request("game/topScores", std::move(form));`
    [[nodiscard]] engine::Task<Reply> request(std::string action, FormFields form, RequestTypes type = POST,
                                              bool hasLoading = true, int maxTry = 1);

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
    // Puts the class-wide fields back to their initial values.
    static void resetStatics();

    bool operator==(const GameManager&) const = default;

protected:
    void enterState(GameStates s) override;
    void showScoresOf(ScoreStates period) override;

private:
    void publishValues();
    // The next game from the server into the record (id, letters, words); none in out
    // after the failure path (the message, the main menu).
    engine::Routine takeNextGame(std::optional<ActiveGame>* out);
    // Into the next game, whose reply came replyAt on the frame clock with replyTimeLeft;
    // false when it had started too long ago and the waiting room takes the player.
    bool enterGame(int replyTimeLeft, float replyAt);
    // The game the letter queue dealt, under which its score and words are sent.
    [[nodiscard]] std::string playedGameId();
    engine::Routine requestWithForm(std::string action, FormFields form, RequestTypes type, bool hasLoading,
                                    int maxTry, Reply* out);
};
