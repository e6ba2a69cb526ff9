/*
 * Draws account data into labels for two views: one player's statistics, and the current account
 * beside a candidate account. Each view draws when enabled and again on an update that finds its
 * refresh flag raised; drawing lowers the flag. The statistics pass reads the shared profile
 * record and also hands it to the login manager's current-user elements, which the comparison
 * draws from. The player's choice goes to the login manager first, and then the popups close.
 */
#include "accounts/profile_info.h"

#include "accounts/login_manager.h"
#include "game_core/game_record.h"
#include "game_core/popup_panel.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Reads a count stored as a number or as text. Text is parsed from its leading digits, so "12abc"
// gives 12, while "abc" or a value too large for long long leaves n at 0. A fractional JSON number
// also gives 0.
long long asInteger(const nlohmann::json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key)) return 0;
    const auto& v = obj[key];
    if (v.is_number_integer()) return v.get<long long>();
    if (!v.is_string()) return 0;
    const auto& s = v.get_ref<const std::string&>();
    long long n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

std::string asText(const nlohmann::json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key)) return "0";
    const auto& v = obj[key];
    // dump() would put quotes around a string, so strings are taken directly and only other values
    // are dumped.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

void put(const engine::Ref<engine::Label>& l, const std::string& t) {
    if (engine::Label* label = l.get()) label->text = t;
}

} // namespace

long long averageScore(long long total, long long games) {
    if (games == 0) return 0;
    // With the default rounding mode, 5 points over 2 games is 2.5 and gives 2, while 7 over 2 is
    // 3.5 and gives 4.
    return static_cast<long long>(std::nearbyint(static_cast<double>(total) / static_cast<double>(games)));
}

// --- ProfileInfo --------------------------------------------------------------------------

void ProfileInfo::onEnable() { updateInfoTexts(); }

void ProfileInfo::update() {
    if (LoginManager::refreshed) updateInfoTexts();
}

void ProfileInfo::updateInfoTexts() {
    const nlohmann::json& info = GameRecord::profileInfo;
    if (auto* login = LoginManager::login.get()) login->currentUserElements.setInfo_2(info);
    if (auto* input = userNameInput.get()) input->setText(LoginManager::userNameText);
    put(userName, LoginManager::userNameText);
    put(gameCount, asText(info, "totalPlayed"));
    put(totalScore, asText(info, "totalScore"));
    put(topScore, asText(info, "topScore"));
    put(avgScore, std::to_string(averageScore(asInteger(info, "totalScore"), asInteger(info, "totalPlayed"))));
    LoginManager::refreshed = false;
}

void ProfileInfo::remapRefs(const engine::CloneMap& m) {
    for (auto* r : {&userName, &gameCount, &totalScore, &topScore, &avgScore}) r->remap(m);
    userNameInput.remap(m);
}

// --- CompareProfiles ----------------------------------------------------------------------

void CompareProfiles::onEnable() { updateInfoTexts(); }

void CompareProfiles::update() {
    // The flag belongs to the login manager object, so the manager is tested first.
    if (auto* login = LoginManager::login.get(); login && login->infoRefreshed) updateInfoTexts();
}

void CompareProfiles::updateInfoTexts() {
    auto* login = LoginManager::login.get();
    // Without a login manager the labels keep their last text.
    if (!login) return;
    const ProfileElements& cur = login->currentUserElements;
    const ProfileElements& cand = login->profileUserElements;
    put(userNameCur, cur.userName);
    put(gameCountCur, cur.gameCount);
    put(totalScoreCur, cur.totalScore);
    put(topScoreCur, cur.topScore);
    put(jokerLockCur, cur.jokerLock);
    put(joker2xCur, cur.joker2x);
    put(jokerLetterCur, cur.jokerLetter);
    put(userNameNew, cand.userName);
    put(gameCountNew, cand.gameCount);
    put(totalScoreNew, cand.totalScore);
    put(topScoreNew, cand.topScore);
    put(jokerLockNew, cand.jokerLock);
    put(joker2xNew, cand.joker2x);
    put(jokerLetterNew, cand.jokerLetter);
    login->infoRefreshed = false;
}

void CompareProfiles::closePopups() {
    // A popup that is not found, or has no PopupPanel, is skipped, so this works whichever of the
    // two is present.
    for (const char* name : {"SelectUserPopupBase", "MailLoginPopupBase"})
        if (engine::Object* o = engine::app().find(name))
            if (auto* p = o->getComponent<PopupPanel>()) p->closePanel();
}

void CompareProfiles::changeUser() {
    if (auto* login = LoginManager::login.get()) login->changeUser();
    closePopups();
}

void CompareProfiles::cancelNewLogin() {
    if (auto* login = LoginManager::login.get()) login->cancelCandidate();
    closePopups();
}

void CompareProfiles::remapRefs(const engine::CloneMap& m) {
    for (auto* r : {&userNameCur, &gameCountCur, &totalScoreCur, &topScoreCur, &jokerLockCur, &joker2xCur,
                    &jokerLetterCur, &userNameNew, &gameCountNew, &totalScoreNew, &topScoreNew, &jokerLockNew,
                    &joker2xNew, &jokerLetterNew})
        r->remap(m);
}
