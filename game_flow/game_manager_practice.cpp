// The practice game, the final score summed from the word log, and the three ways of
// getting the player's rank from a score list.
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "achievements/achievement_manager.h"
#include "game_core/popup_message_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/services.h"
#include "requests/http_req.h"
#include "words/word_info.h"

#include <algorithm>

namespace {

// Server numbers arrive as decimal text; anything else counts as 0.
int intOf(const nlohmann::json& j) { return replyInt(j).value_or(0); }

// Returns a pointer into the reply itself, so it holds only as long as that reply lives unchanged.
// A reply that is no object, or whose "scores" is missing or no array, gives null; an empty array
// is returned as it is.
const nlohmann::json* scoreList(const nlohmann::json& reply) {
    if (!reply.is_object()) return nullptr;
    auto it = reply.find("scores");
    return it != reply.end() && it->is_array() ? &*it : nullptr;
}

} // namespace

void GameManager::startSoloGame() {
    isInit = false;
    session.gameMode = GameModes::SINGLE;
    engine::analytics().logSelectContent("pratik_modu_giris");
    session.score = 0;
    session.timeLeft = singleGameTime;
    auto& rng = engine::random();
    const int a = rng.rangeInt(0, 1000);
    const int b = rng.rangeInt(0, 1000);
    session.gameId = std::to_string(a) + std::to_string(b);
    // With no strings loaded, the queue string of the previous game stays in place.
    if (!queueStringArray.empty())
        session.queueString = queueStringArray[static_cast<std::size_t>(rng.rangeInt(0, static_cast<int>(queueStringArray.size())))];
    changeMenu(10);
    gameState = GAME_SINGLE;
    isInit = true;
}

engine::Routine GameManager::playGameSingle() {
    isInit = false;
    if (auto* ach = AchievementManager::instance.get()) ach->GameStart(session.gameId);

    co_await playUntilTimeUp();

    if (!calcFinalScore()) co_return;
    if (auto* ach = AchievementManager::instance.get()) ach->ProcessGame(session.gameId, session.score);
    // Sorting has to follow calcFinalScore, whose combo check compares neighbouring words in the
    // order they were logged.
    sortWordsByPoints();
    isScoreRefreshed = true;
    changeMenu(11);
    gameState = SHOW_SINGLE_SCORE;
    isInit = true;
}

void GameManager::showScoresSingle() {
    isInit = false;
    engine::analytics().logSelectContent("pratik_modu_puan");
    session.gameTime = 0;
    session.score = 0;
    session.timeLeft = singleGameTime;
    timeSinceLevelLoad = 0;
}

// Walks the word log once, comparing each combo value with the one before it, starting from 1.
// Combos 1, 2, 5 pass, as the largest step is 3, while a first word with combo 5 voids the game; a
// drop of any size passes. A void game ends with score 0, and the callers then leave without
// changing menu or state.
bool GameManager::calcFinalScore() {
    int prev = 1;
    int sum = 0;
    for (const auto& w : session.writtenWords.words) {
        // A combo can rise by one per word; a jump of more than three means a forged log.
        if (w.combo_val - prev > 3) {
            showLocalisedMessage("popup_message_score_cheat");
            session.score = 0;
            isPaused = true;
            isBackClicked = true;
            return false;
        }
        // Rejected words add no points but still move the combo baseline.
        prev = w.combo_val;
        if (w.accepted) sum += static_cast<int>(w.pts);
    }
    session.score = sum;
    return true;
}

void GameManager::topScoreRank() {
    rank = 0;
    if (!scoresArray.is_object()) return;
    rank = intOf(scoresArray.value("rank", nlohmann::json()));
    scoreTableScore = intOf(scoresArray.value("rankScore", nlohmann::json()));
}

// Leaves rank untouched when there is no list or no entry with the player's name, so finishGame
// sets it to 0 first and takes a remaining 0 as the sign to estimate.
void GameManager::realRank() {
    const auto* list = scoreList(scoresArray);
    if (!list) return;
    for (const auto& entry : *list) {
        if (entry.is_object() && entry.value("userName", std::string()) == LoginManager::userNameText) {
            rank = intOf(entry.value("pos", nlohmann::json()));
            return;
        }
    }
}

void GameManager::estimatedRank() {
    isEstimadedRank = true;
    scoreTableScore = session.score;
    // The player stands right below every listed score that beats theirs.
    const auto* list = scoreList(scoresArray);
    if (!list || list->empty()) {
        rank = 0;
        return;
    }
    const auto above = std::count_if(list->begin(), list->end(), [&](const nlohmann::json& e) {
        return e.is_object() && intOf(e.value("score", nlohmann::json())) > scoreTableScore;
    });
    // Equal scores don't count as above: with 90, 80 and 70 listed, a score of 80 gives rank 2.
    rank = static_cast<int>(above) + 1;
}
