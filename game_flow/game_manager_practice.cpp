// The practice game, the final score and the ranks.
//
// Summing the word log, the achievements and the estimated rank come with word scoring;
// until then the final score is the running score that word scoring left.
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "jokers/joker_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/services.h"

#include <charconv>

namespace {

int intOf(const nlohmann::json& j) {
    if (j.is_number_integer()) return j.get<int>();
    if (!j.is_string()) return 0;
    const auto s = j.get<std::string>();
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

} // namespace

void GameManager::startSoloGame() {
    isInit = false;
    gameMode = GameModes::SINGLE;
    engine::analytics().logSelectContent("pratik_modu_giris");
    score = 0;
    timeLeft = singleGameTime;
    auto& rng = engine::random();
    gameId = std::to_string(rng.rangeInt(0, 1000)) + std::to_string(rng.rangeInt(0, 1000));
    if (!queueStringArray.empty())
        queueString = queueStringArray[static_cast<std::size_t>(rng.rangeInt(0, int(queueStringArray.size())))];
    changeMenu(10);
    gameState = GAME_SINGLE;
    isInit = true;
}

engine::Routine GameManager::playGameSingle() {
    isInit = false;
    isLastSeconds = false;
    const double d = timeLeft - timeSinceLevelLoad - 10;
    if (d >= 0) co_await engine::seconds(d);
    isLastSeconds = true;
    co_await engine::seconds(timeLeft - timeSinceLevelLoad);
    isLastSeconds = false;
    if (auto* j = JokerManager::jokers.get()) j->deactivateHoldComboBarJoker();
    if (!calcFinalScore()) co_return;
    isScoreRefreshed = true;
    changeMenu(11);
    gameState = SHOW_SINGLE_SCORE;
    isInit = true;
}

void GameManager::showScoresSingle() {
    isInit = false;
    engine::analytics().logSelectContent("pratik_modu_puan");
    gameTime = 0;
    score = 0;
    timeLeft = singleGameTime;
    timeSinceLevelLoad = 0;
}

bool GameManager::calcFinalScore() {
    engine::logDebug("final score not summed from the word log yet; keeping {}", score);
    return true;
}

void GameManager::topScoreRank() {
    rank = 0;
    if (!scoresArray.is_object()) return;
    rank = intOf(scoresArray.value("rank", nlohmann::json()));
    scoreTableScore = intOf(scoresArray.value("rankScore", nlohmann::json()));
}

void GameManager::realRank() {
    if (!scoresArray.is_object() || !scoresArray.contains("scores") || !scoresArray["scores"].is_array()) return;
    for (const auto& entry : scoresArray["scores"]) {
        if (entry.is_object() && entry.value("userName", std::string()) == LoginManager::userNameText) {
            rank = intOf(entry.value("pos", nlohmann::json()));
            return;
        }
    }
}

void GameManager::estimatedRank() {
    isEstimadedRank = true;
    scoreTableScore = score;
    engine::logDebug("rank not estimated yet; keeping {}", rank);
}
