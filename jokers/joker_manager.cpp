// Sections: [stock] counts and the infinite-joker period, [activation] the three jokers
// switched on and spent, [effects] switched off, [server] the use report and the video
// reward.
#include "jokers/joker_manager.h"

#include "achievements/achievement_manager.h"
#include "game_core/game_record.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "game_core/tutorial_event_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "requests/http_req.h"

#include <charconv>
#include <chrono>

namespace {

// A pressed control stays so until the game screen is left: each kind once per game.
void lockControl(const engine::ObjRef& control) {
    // An empty reference, or a control with no button, is passed over, so a joker can be activated
    // with no screen bound.
    if (auto* b = control ? control->getComponent<engine::Button>() : nullptr) b->interactable = false;
}

// A count as the server sends it: a whole number, or its decimal text.
std::optional<int> wholeNumber(const nlohmann::json& j) {
    if (j.is_number_integer()) return j.get<int>();
    if (!j.is_string()) return std::nullopt;
    const auto& s = j.get_ref<const std::string&>();
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The parser stops at the first character it cannot use, so it must have reached the end of
    // the text: "12" gives 12 and "-3" gives -3, but "12a", "1.5", " 12" and a number too large
    // for an int give nothing.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Kept in the preferences under one total for the three kinds; the activations skip it in the
// tutorial and in practice games.
void countUse() {
    auto& prefs = engine::prefs();
    prefs.setInt("usedJokerCount", prefs.getInt("usedJokerCount", 0) + 1);
}

AchievementManager* achievements() { return AchievementManager::instance.get(); }

} // namespace

const char* jokerTypeName(JokerTypes type) {
    switch (type) {
        case JokerTypes::jokerLock: return "jokerLock";
        case JokerTypes::joker2x: return "joker2x";
        case JokerTypes::jokerLetter: return "jokerLetter";
    }
    // Reached only by a number cast to the enum that matches none of its names.
    return "jokerLock";
}

// --- [stock] ----------------------------------------------------------------------------

void JokerManager::awake() {
    if (!engine::claimInstance(this, jokers, /*persist=*/true)) return;
    auto& e = engine::app();
    // Wraps a field reader so that the manager is looked up at each read instead of being
    // captured: a published value turns into JSON null when the manager is gone.
    const auto value = [](auto read) {
        return [read] {
            const JokerManager* j = jokers.get();
            return j ? nlohmann::json(read(*j)) : nlohmann::json();
        };
    };
    e.publish("JokerManager.holdComboBarJokerdCount", value([](const JokerManager& j) { return j.holdComboBarJokerdCount; }));
    e.publish("JokerManager.doubleWordJokerCount", value([](const JokerManager& j) { return j.doubleWordJokerCount; }));
    e.publish("JokerManager.tileJokerCount", value([](const JokerManager& j) { return j.tileJokerCount; }));
    e.publish("JokerManager.hasInfiniteJoker", value([](const JokerManager& j) { return j.hasInfiniteJoker; }));
    e.publish("JokerManager.infiniteJokerRemainingTime",
              value([](const JokerManager& j) { return j.infiniteJokerRemainingTime; }));
    e.publish("JokerManager.isHoldComboBarJokerActive",
              value([](const JokerManager& j) { return j.isHoldComboBarJokerActive; }));
    e.publish("JokerManager.holdComboBarRemainingTime",
              value([](const JokerManager& j) { return j.holdComboBarRemainingTime; }));
    e.publish("JokerManager.isDoubleWordScoreJokerActive",
              value([](const JokerManager& j) { return j.isDoubleWordScoreJokerActive; }));
    e.publish("JokerManager.isTileJokerActive", value([](const JokerManager& j) { return j.isTileJokerActive; }));
}

void JokerManager::update() {
    infiniteJokerRemainingTime -= engine::deltaTime();
    // With no period in force the time still drops below zero, is put back to 0 and clears the
    // flag again. The flag therefore cannot outlast its time, and the two have to be set together,
    // through setInfiniteJoker.
    if (infiniteJokerRemainingTime < 0) {
        infiniteJokerRemainingTime = 0;
        hasInfiniteJoker = false;
    }
}

// Overwrites the stock instead of adding to it, so taking the same totals twice does no harm. The
// infinite period and the effects in force are left alone.
void JokerManager::initAll(int hc, int dw, int tj) {
    holdComboBarJokerdCount = hc;
    doubleWordJokerCount = dw;
    tileJokerCount = tj;
}

// Replaces the time left without adding up: 30 set while 100 remain leaves 30. Zero or a negative
// time ends the period at once.
void JokerManager::setInfiniteJoker(float time) {
    infiniteJokerRemainingTime = time > 0 ? time : 0;
    hasInfiniteJoker = time > 0;
}

bool JokerManager::hasHoldComboBarJoker() const { return holdComboBarJokerdCount > 0 || hasInfiniteJoker; }
bool JokerManager::hasDoubleWordJoker() const { return doubleWordJokerCount > 0 || hasInfiniteJoker; }
bool JokerManager::hasTileJokerCount() const { return tileJokerCount > 0 || hasInfiniteJoker; }

// --- [activation] -------------------------------------------------------------------------

void JokerManager::activateHoldComboBarJoker(bool isTutorial, bool isSingle) {
    isHoldComboBarJokerActive = true;
    lockControl(jLockControl);
    // Begins a full hold, which runs down only through decreaseAndDeactivateHoldComboBarJoker. A
    // tutorial use gets the same effect but returns before the stock, the report and the
    // achievement flag.
    holdComboBarRemainingTime = kHoldSeconds;
    if (isTutorial) {
        TutorialEventManager::TriggerEvent("nextStep");
        return;
    }
    // A practice game spends and reports nothing, yet the use is still marked for the achievements
    // below.
    if (!isSingle) {
        decreaseHoldComboBarJokerCount(1);
        countUse();
    }
    if (auto* a = achievements()) a->jokerComboUsed = true;
}

void JokerManager::activateDoubleWordScoreJoker(bool isTutorial, bool isSingle) {
    lockControl(j2xControl);
    // The child "bar" is locked as well, since locking the control reaches only the button on the
    // control itself.
    if (j2xControl) lockControl(j2xControl->find("bar"));
    isDoubleWordScoreJokerActive = true;
    if (isTutorial) {
        TutorialEventManager::TriggerEvent("nextStep");
        return;
    }
    if (!isSingle) {
        decreaseDoubleWordScoreJokerCount(1);
        countUse();
    }
    if (auto* a = achievements()) a->joker2xUsed = true;
}

void JokerManager::activateTileJoker(bool isTutorial, bool isSingle) {
    lockControl(jTileControl);
    isTileJokerActive = true;
    // Done ahead of the tutorial test, so that the tutorial gets its tile too.
    if (placeJokerTile) placeJokerTile(*this);
    else engine::logWarn("jokers: no game screen to put a joker tile on");
    if (isTutorial) return;
    if (!isSingle) {
        decreaseTileJokerCount(1);
        countUse();
    }
    if (auto* a = achievements()) a->jokerTileUsed = true;
}

// The count is a reference to one of the three stock fields, which lets one body serve every kind.
// In an infinite period the stock stays as it is but the use is still reported. The stock is not
// tested here: ask the matching has function before activating.
void JokerManager::spend(int& count, int used, JokerTypes type) {
    if (!hasInfiniteJoker) count -= used;
    // The effect is already in force; the report does not hold it up.
    startRoutine("useJokerRequest", useJokerRequest(type));
}

void JokerManager::decreaseHoldComboBarJokerCount(int count) {
    spend(holdComboBarJokerdCount, count, JokerTypes::jokerLock);
}

void JokerManager::decreaseDoubleWordScoreJokerCount(int count) {
    spend(doubleWordJokerCount, count, JokerTypes::joker2x);
}

void JokerManager::decreaseTileJokerCount(int count) { spend(tileJokerCount, count, JokerTypes::jokerLetter); }

// --- [effects] ----------------------------------------------------------------------------

void JokerManager::decreaseAndDeactivateHoldComboBarJoker() {
    // Each call takes one frame's time off, so a second call in the same frame would shorten the
    // hold.
    holdComboBarRemainingTime -= engine::deltaTime();
    if (holdComboBarRemainingTime < 0) {
        holdComboBarRemainingTime = 0;
        isHoldComboBarJokerActive = false;
    }
}

void JokerManager::deactivateHoldComboBarJoker() {
    holdComboBarRemainingTime = 0;
    isHoldComboBarJokerActive = false;
}

void JokerManager::deactivateDoubleWordScoreJoker() { isDoubleWordScoreJokerActive = false; }

void JokerManager::deactivateTileJoker() { isTileJokerActive = false; }

// Touches the effects alone; the stock, the infinite period and the locked controls stay as they
// are.
void JokerManager::deactivateAll() {
    deactivateHoldComboBarJoker();
    deactivateDoubleWordScoreJoker();
    deactivateTileJoker();
}

// --- [server] -------------------------------------------------------------------------------

std::string JokerManager::userId() const { return signedInUser ? signedInUser() : std::string(); }

// User "u7" at 1700000000 gives "u71700000000"; two calls for one user within the same second give
// the same id.
std::string JokerManager::transactionId(const std::string& userId, long long unixSeconds) {
    return userId + std::to_string(unixSeconds);
}

bool JokerManager::takeCounts(const nlohmann::json& userInfo) {
    if (!userInfo.is_object()) return false;
    const auto member = [&](const char* key) {
        const auto it = userInfo.find(key);
        return it == userInfo.end() ? std::nullopt : wholeNumber(*it);
    };
    // A missing member and an unreadable one both come back empty. All three are read before
    // initAll stores them, so old and new counts cannot mix.
    const auto lock = member("jokerLock"), twice = member("joker2x"), letter = member("jokerLetter");
    if (!lock || !twice || !letter) return false;
    initAll(*lock, *twice, *letter);
    return true;
}

void JokerManager::addPack(std::string receipt) { startRoutine("addPackRequest", addPackRequest(std::move(receipt))); }

engine::Routine JokerManager::addPackRequest(std::string receipt) {
    const std::string id = userId();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    FormFields form{{"userId", id}, {"enum", "1"}, {"transId", receipt.empty() ? transactionId(id, now.count()) : receipt}};
    // Without the request object there is no configured number of tries, and one is asked for.
    const int tries = HttpReq::req ? HttpReq::req->maxTry : 1;
    const RequestOptions options{.maxTry = tries};
    const Reply reply = co_await sendRequest("profile/getJokerPack", std::move(form), options);
    // Only a granted pack is announced; a refusal or no answer says so, and the counts stay.
    if (reply.json.is_null()) {
        showLocalisedMessage("connection_failed");
        co_return;
    }
    // A reply that is not an object yields end() here, which stops the test below before the
    // iterator is read.
    const auto info = reply.json.is_object() ? reply.json.find("userInfo") : reply.json.end();
    // The order matters: takeCounts changes the stock, so it comes last and runs only for a good
    // reply that has no "errCode" and does have a "userInfo".
    if (!reply.good() || reply.json.contains("errCode") || info == reply.json.end() || !takeCounts(*info)) {
        engine::logWarn("jokers: the video reward was not granted ({}: {})", reply.code, reply.json.dump());
        showLocalisedMessage("popup_message_video_joker_refused");
        co_return;
    }
    (void)openPopup("VideoJokerPopupBase");
}

engine::Routine JokerManager::useJokerRequest(JokerTypes type) {
    FormFields form{{"userId", userId()}, {"type", jokerTypeName(type)}};
    const int tries = HttpReq::req ? HttpReq::req->maxTry : 1;
    // Both a success and an error reply end the waiting.
    const RequestOptions options{.maxTry = tries};
    const Reply reply = co_await sendRequest("profile/useJoker", std::move(form), options);

    const nlohmann::json& r = reply.json;
    // No answer, or one of another shape, lets the use stand and the game go on.
    if (!r.is_object()) co_return;
    const auto code = r.find("errCode");
    // Only this code abandons the game; a reply with another error code is passed over without a
    // message.
    if (code == r.end() || !code->is_string() || *code != "asdfg") co_return;
    // The server refuses the use: the game in progress is abandoned.
    engine::logWarn("jokers: the server refused a {}", jokerTypeName(type));
    showLocalisedMessage("popup_message_joker_hack");
    GameRecord::requestState(GameRecord::MAIN_MENU);
}
