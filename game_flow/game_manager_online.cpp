// The online game routines and the profile routine.
//
// [join]     fetching the active game, the waiting room
// [play]     playing until the clock runs out
// [score]    sending the score, fetching the game's ranking, the word log
// [next]     the result and the start of the next game
// [profile]  the profile screen
//
// The client follows the server's clock only: every wait is measured from a reply's
// `timeLeft` on the frame clock, never on the device's own time of day.
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "achievements/achievement_manager.h"
#include "game_core/loading_manager.h"
#include "game_core/popup_message_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/letter_queue.h"
#include "localization/localization_manager.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/share_sheet.h"
#include "requests/http_req.h"
#include "words/sozluk_manager.h"

#include <algorithm>

namespace {

constexpr int kGameSeconds = 150;
constexpr int kPauseSeconds = 30;
// A game is joined late only with this much left or more.
constexpr int kLateJoinFrom = 16;

// The random wait that spreads the players' requests after a game.
double spread() { return engine::random().range(0, 5); }

} // namespace

std::optional<GameManager::ActiveGame> GameManager::ActiveGame::of(const nlohmann::json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto info = reply.find("gameInfo");
    if (info == reply.end() || !info->is_object()) return std::nullopt;
    const auto id = replyText(info->value("gameId", nlohmann::json()));
    const auto left = replyInt(info->value("timeLeft", nlohmann::json()));
    if (!id || !left) return std::nullopt;
    ActiveGame g;
    g.gameId = *id;
    g.timeLeft = *left;
    g.data = replyText(info->value("data", nlohmann::json())).value_or("");
    g.wordInfo = reply.value("wordInfo", nlohmann::json());
    return g;
}

std::string GameManager::fillScore(std::string text, int score) {
    static constexpr std::string_view kToken = "{{score}}";
    const std::string value = std::to_string(score);
    for (auto at = text.find(kToken); at != std::string::npos; at = text.find(kToken, at + value.size()))
        text.replace(at, kToken.size(), value);
    return text;
}

// --- [join] -----------------------------------------------------------------------------

engine::Routine GameManager::startGame() {
    isInit = false;
    session.gameMode = GameModes::MULTI;
    if (auto* loading = LoadingManager::instance.get()) loading->enableLoading("", 5, false, "");
    session.score = 0;

    const Reply reply = co_await request("game/getActiveGame", FormFields(), GET);
    const std::optional<ActiveGame> game = reply.good() ? ActiveGame::of(reply.json) : std::nullopt;
    if (!game) {
        showLocalisedMessage("popup_message_game_cannot_started");
        disableLoading();
        co_return;
    }
    session.timeLeft = game->timeLeft;
    session.gameId = game->gameId;
    randomWords = game->wordInfo;
    disableLoading();

    GameStates next = GAME;
    if (session.timeLeft >= kGameSeconds || session.timeLeft < kLateJoinFrom) {
        waitForGameTime = static_cast<float>(session.timeLeft >= kGameSeconds ? session.timeLeft - kGameSeconds : session.timeLeft + kPauseSeconds);
        changeMenu(2);
        next = WAIT_FOR_GAME;
    } else {
        session.queueString = game->data;
        changeMenu(1);
    }
    timeSinceLevelLoad = 0;
    gameState = next;
    isInit = true;
}

engine::Routine GameManager::waitForGame() {
    isInit = false;
    engine::analytics().logSelectContent("oyun bekleme");

    const float a = waitForGameTime - 20;
    if (a > 0 && a > timeSinceLevelLoad) co_await engine::seconds(a - timeSinceLevelLoad);

    std::optional<ActiveGame> game;
    co_await takeNextGame(&game);
    if (!game) co_return;
    session.timeLeft = game->timeLeft;
    const float replyAt = timeSinceLevelLoad;

    waitForGameTime = static_cast<float>(session.timeLeft - kGameSeconds);
    co_await engine::seconds(waitForGameTime);

    if (enterGame(game->timeLeft, replyAt)) waitToGameStarted = true;
}

engine::Routine GameManager::takeNextGame(std::optional<ActiveGame>* out) {
    const Reply reply = co_await request("game/getActiveGame", FormFields(), GET, false);
    *out = reply.good() ? ActiveGame::of(reply.json) : std::nullopt;
    if (!*out) {
        showLocalisedMessage("popup_message_game_cannot_started");
        timeSinceLevelLoad = 0;
        gameState = MAIN_MENU;
        isInit = true;
        co_return;
    }
    session.gameId = (*out)->gameId;
    session.queueString = (*out)->data;
    randomWords = (*out)->wordInfo;
    session.gameTime = 0;
}

bool GameManager::enterGame(int replyTimeLeft, float replyAt) {
    session.timeLeft = kGameSeconds;
    // The reply came after the game had started (a slow reply, a refetch late): the
    // player enters the running game with the time it has left, as a late join does,
    // or waits for the next one, so that the client's clock stays the server's.
    if (replyTimeLeft < kGameSeconds) {
        const int left = replyTimeLeft - static_cast<int>(timeSinceLevelLoad - replyAt);
        if (left < kLateJoinFrom) {
            waitForGameTime = static_cast<float>(left + kPauseSeconds);
            if (gameState != WAIT_FOR_GAME) changeMenu(2);
            timeSinceLevelLoad = 0;
            gameState = WAIT_FOR_GAME;
            isInit = true;
            return false;
        }
        session.timeLeft = left;
    }
    changeMenu(1);
    timeSinceLevelLoad = 0;
    gameState = GAME;
    isInit = true;
    return true;
}

// --- [play] -----------------------------------------------------------------------------

engine::Routine GameManager::playGame() {
    isInit = false;
    engine::analytics().logSelectContent("oyuna girme");

    co_await playUntilTimeUp();

    if (!calcFinalScore()) co_return;
    if (auto* ach = AchievementManager::instance.get()) ach->ProcessGame(session.gameId, session.score);
    sortWordsByPoints();
    changeMenu(3);
    timeSinceLevelLoad = 0;
    gameState = SEND_SCORE;
    isInit = true;
}

engine::Routine GameManager::playUntilTimeUp() {
    session.isLastSeconds = false;
    const double d = session.timeLeft - timeSinceLevelLoad - 10;
    if (d >= 0) co_await engine::seconds(d);

    session.isLastSeconds = true;
    co_await engine::seconds(session.timeLeft - timeSinceLevelLoad);

    session.isLastSeconds = false;
    if (auto* j = JokerManager::jokers.get()) j->deactivateHoldComboBarJoker();
}

void GameManager::sortWordsByPoints() {
    auto& list = session.writtenWords.words;
    std::stable_sort(list.begin(), list.end(), [](const WordInfo& a, const WordInfo& b) { return a.pts > b.pts; });
}

// --- [score] ----------------------------------------------------------------------------

std::string GameManager::playedGameId() {
    return LetterQueue::gameId.empty() ? session.gameId : LetterQueue::gameId;
}

engine::Routine GameManager::finishGame() {
    isInit = false;
    bool success = false;
    engine::analytics().logSelectContent("skor gönderme");

    co_await engine::seconds(spread());

    const std::string played = playedGameId();
    FormFields form{{"userId", LoginManager::userId}, {"score", std::to_string(session.score)}, {"gameId", played}};
    const Reply finish = co_await request("game/finish", std::move(form), POST, false, 2);
    if (!finish.good()) {
        showLocalisedMessage("popup_message_score_cannot_send");
    } else {
        if (auto* login = LoginManager::login.get())
            if (auto online = replyText(finish.json.value("onlineUsers", nlohmann::json()))) login->onlineUsers = *online;
        success = true;
    }
    if (!marketPopupShowed) {
        auto& prefs = engine::prefs();
        prefs.setInt("playedGameCount", prefs.getInt("playedGameCount", 0) + 1);
    }

    if (timeSinceLevelLoad < 10) co_await engine::seconds(10 - timeSinceLevelLoad);

    FormFields listForm{{"gameId", played}};
    const Reply list = co_await request("game/scores", std::move(listForm), POST, false, 1);
    if (!list.good()) {
        showLocalisedMessage("popup_message_score_table_cannot_receive");
        timeSinceLevelLoad = 0;
        gameState = MAIN_MENU;
        isInit = true;
        co_return;
    }
    scoresArray = list.json;
    isScoreRefreshed = true;
    rank = 0;
    isEstimadedRank = false;
    // The ranking is the authority: a score whose "game/finish" reply was lost (a
    // time-out, then a repeat that found the game closed) stands in it all the same.
    realRank();
    if (!success && rank == 0) engine::logInfo("the score did not reach the server; the rank is estimated");
    if (rank == 0) estimatedRank();

    // Without it, the next game ends 180 s after this one, which ended as this screen came.
    session.timeLeft = replyInt(list.json.value("timeLeft", nlohmann::json()))
                   .value_or(kGameSeconds + kPauseSeconds - static_cast<int>(timeSinceLevelLoad));
    sceneTime = timeSinceLevelLoad;

    if (timeSinceLevelLoad < 15) co_await engine::seconds(15 - timeSinceLevelLoad);

    showScoreWaitTime = static_cast<float>(session.timeLeft) - (timeSinceLevelLoad - sceneTime) - kGameSeconds;
    gameState = SHOW_GAME_SCORES;
    isInit = true;
}

engine::Routine GameManager::sendWords() {
    co_await engine::seconds(spread());

    const std::string lang = LocalizationManager::localizationManager ? LocalizationManager::localizationManager->currentLanguage : "tr";
    session.writtenWords.user_id = LoginManager::userId;
    session.writtenWords.game_id = playedGameId();
    session.writtenWords.app_version = LoginManager::login ? LoginManager::login->buildVersion : 0;
    session.writtenWords.lang = lang;
    if (auto* dict = SozlukManager::instance.get()) session.writtenWords.dic_version = dict->versionOf(lang);
    const std::string text = engine::toJsonText(session.writtenWords);

    FormFields form{{"data", text}};
    const RequestOptions options{
        .until = TryUntil::Once, .apiLink = engine::platform().setting("client.wordLogAddress"), .timeoutLimit = 0};
    const Reply reply = co_await sendRequest("", std::move(form), options);
    // Whatever came back, nothing is shown: the log is for the analysis of games.
    if (!reply.statusOk()) engine::logInfo("the word log was not taken ({})", reply.code);
}

// --- [next] -----------------------------------------------------------------------------

engine::Routine GameManager::showScores() {
    isInit = false;
    engine::analytics().logSelectContent("skor gösterme");
    changeMenu(4);
    timeSinceLevelLoad = 0;

    // The scene's share sheet, bound the first time a result is shown.
    if (!shareSheet)
        if (auto* s = engine::app().findComponent<engine::ShareSheet>()) shareSheet = &s->object();
    if (engine::Object* sheet = shareSheet.get()) {
        if (auto* s = sheet->getComponent<engine::ShareSheet>()) {
            // Until the server has sent its share text, the game's own says the same.
            std::string text = LoginManager::login ? LoginManager::login->shareText : std::string();
            if (text.empty()) text = LocalizationManager::localized("result_share_text");
            s->text = fillScore(std::move(text), session.score);
        }
    }

    std::optional<ActiveGame> game;
    co_await takeNextGame(&game);
    if (!game) co_return;
    const float replyAt = timeSinceLevelLoad;

    if (timeSinceLevelLoad < showScoreWaitTime) co_await engine::seconds(showScoreWaitTime - timeSinceLevelLoad);

    session.score = 0;
    if (engine::Object* helper = engine::app().find("shr_ui_helper"))
        if (auto* layout = helper->getComponent<engine::ShareLayout>()) layout->restoreLayout();
    (void)enterGame(game->timeLeft, replyAt);
}

// --- [profile] --------------------------------------------------------------------------

engine::Routine GameManager::showProfile() {
    isInit = false;
    engine::analytics().logSelectContent("profil");
    FormFields form{{"userId", LoginManager::userId}};
    const Reply reply = co_await request("profile/getUser", std::move(form));
    if (!reply.good()) {
        showLocalisedMessage("connection_failed");
        co_return;
    }
    profileInfo = reply.json;
    disableLoading();
    changeMenu(6);
}
