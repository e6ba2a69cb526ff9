/*
 * Gathers statistics about the running game and tests achievement conditions against them. The
 * manager's awake() claims the shared instance, clears the statistics and then builds the lists,
 * in that order because each entry copies the instance when it is built. GameStart clears the
 * per-game values, ProcessCombo and ProcessGame write new ones, and checkFunction() picks a
 * condition by groupId and reads them back. The conditions only read, except comboInc, which also
 * writes to the manager.
 */
#include "achievements/achievement_manager.h"

#include "platform/log.h"

#include <numeric>

// An entry built before a manager has claimed the instance holds none, and checkFunction() then
// returns false for it.
Achievement::Achievement(int id_, int groupId_, std::string name_, std::string desc, bool completed_, int achieved_,
                         int goal_, int n_, int m_)
    : id(id_), groupId(groupId_), name(std::move(name_)), description(std::move(desc)), completed(completed_),
      ins(AchievementManager::instance), achieved(achieved_), goal(goal_), n(n_), m(m_) {}

// A completed entry returns false from then on, so a caller sees true once, at the moment the
// condition is met. The meaning of n and m changes with the group.
bool Achievement::checkFunction() {
    if (completed || !ins) return false;
    bool met = false;
    switch (groupId) {
        case 1: met = a1Check(); break;
        case 2: met = a2Check(n, m); break;
        case 3: met = a3Check(n, m); break;
        case 4: met = toplamScoreCheck(n); break;
        case 5: met = noErrorCheck(n); break;
        case 6: met = toplamKelimeCheck(n); break;
        case 7: met = kelimePuanCheck(n); break;
        case 8: met = toplamJokersizScoreCheck(n); break;
        case 9: met = jokerUseCheck(); break;
        case 10: met = tekTipScoreCheck(n, m); break;
        case 11: met = comboMax(n); break;
        case 12: met = comboTime(n, m); break;
        case 13: met = comboInc(n); break;
        case 14: met = barHist(n, m); break;
        case 15: met = barLen(n, m); break;
        case 16: met = gameCount(n); break;
        case 17: met = letterStreak(n); break;
        default: return false;
    }
    if (met) completed = true;
    return met;
}

namespace {
template <std::size_t N>
int cell(const std::array<int, N>& a, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < N ? a[static_cast<std::size_t>(i)] : 0;
}
// A count condition on an index outside its array never holds.
template <std::size_t N>
bool atLeast(const std::array<int, N>& a, int i, int m) {
    return i >= 0 && static_cast<std::size_t>(i) < N && a[static_cast<std::size_t>(i)] >= m;
}
} // namespace

bool Achievement::a1Check() const { return ins->word == ins->expectedWord; }
bool Achievement::a2Check(int n_, int m_) const { return atLeast(ins->wordHistogram, n_, m_); }
bool Achievement::a3Check(int n_, int m_) const { return atLeast(ins->wordComboCounter, n_, m_); }
bool Achievement::toplamScoreCheck(int n_) const { return ins->gameScore >= n_; }
bool Achievement::noErrorCheck(int n_) const { return ins->noErrorCounter >= n_; }
bool Achievement::toplamKelimeCheck(int n_) const {
    return std::accumulate(ins->wordHistogram.begin(), ins->wordHistogram.end(), 0) >= n_;
}
bool Achievement::kelimePuanCheck(int n_) const { return ins->wordScore >= n_; }
bool Achievement::toplamJokersizScoreCheck(int n_) const {
    return !ins->joker2xUsed && !ins->jokerComboUsed && !ins->jokerTileUsed && ins->gameScore >= n_;
}
bool Achievement::jokerUseCheck() const { return ins->joker2xUsed && ins->jokerComboUsed && ins->jokerTileUsed; }
// With n_ 3 and m_ 5, four words at index 3 and none elsewhere pass at a score of 12, but a single
// word at index 4 fails. Indexes 0 and 1 are not looked at.
bool Achievement::tekTipScoreCheck(int n_, int m_) const {
    for (int len = 2; len <= 8; ++len)
        if (len != n_ && cell(ins->wordHistogram, len) != 0) return false;
    return ins->gameScore >= m_;
}
bool Achievement::comboMax(int n_) const { return ins->comboVal >= n_; }
bool Achievement::comboTime(int n_, int m_) const { return ins->comboVal >= n_ && ins->lastComboTime <= m_; }
// A drop is seen only if this runs before the next ProcessCombo replaces the pair. With combos 1,
// 3, 2 the last call compares 2 with 3 and clears comboIncState, and a later 5 cannot restore it.
bool Achievement::comboInc(int n_) {
    if (ins->gameFinishedState) return ins->comboVal >= n_ && ins->comboIncState;
    // While the game runs, one drop of the multiplier seen here spoils the whole game.
    ins->comboIncState = ins->comboIncState && ins->comboVal >= ins->lastComboVal;
    return false;
}
bool Achievement::barHist(int n_, int m_) const { return atLeast(ins->wordBarCounter, n_, m_); }
bool Achievement::barLen(int n_, int m_) const {
    // Length in letters: Turkish letters take two bytes.
    int letters = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are not counted, so "çay" has 4 bytes
    // but 3 letters.
    for (unsigned char c : ins->word) letters += (c & 0xc0) != 0x80;
    return ins->wordComboVal == n_ && letters == m_;
}
bool Achievement::gameCount(int n_) const { return ins->gameCount >= n_; }
bool Achievement::letterStreak(int n_) const { return ins->letterStreak >= n_; }

void AchievementManager::awake() {
    if (!engine::claimInstance(this, instance, /*persist=*/true)) return;
    resetGameData();
    createAchievements();
}

void AchievementManager::GameStart(const std::string& /*gameId*/) { resetGameData(); }

// gameCount runs on across games, as resetGameData() leaves it alone. The finished flag makes
// comboInc() give its verdict and stays up until the next reset.
void AchievementManager::ProcessGame(const std::string& /*gameId*/, int score) {
    gameScore = score;
    gameFinishedState = true;
    ++gameCount;
}

void AchievementManager::ProcessCombo(int combo, int time) {
    // The old multiplier has to be saved before it is overwritten, or comboInc() would compare a
    // value with itself.
    lastComboVal = comboVal;
    comboVal = combo;
    lastComboTime = time;
}

void AchievementManager::ProcessWord(const std::string& /*gameId*/, const std::string& /*wrd*/, int /*rawPts*/,
                                     int /*pts*/, bool /*acceped*/, int /*combo*/) {}

void AchievementManager::resetGameData() {
    word.clear();
    wordComboVal = 0;
    gameScore = 0;
    wordScore = 0;
    noErrorCounter = 0;
    wordHistogram = {};
    wordComboCounter = {};
    wordBarCounter = {};
    joker2xUsed = jokerComboUsed = jokerTileUsed = false;
    // Both start at 1, so a first combo of 1 does not count as a drop.
    comboVal = 1;
    lastComboVal = 1;
    lastComboTime = 0;
    comboIncState = true;
    gameFinishedState = false;
    letterStreak = 0;
}

// Assigning replaces both lists, so a second call would lose the completed marks.
void AchievementManager::createAchievements() {
    auto make = [](int id, const char* name, int n, int m) { return Achievement(id, id, name, name, false, 10, 20, n, m); };
    achievementList = {make(1, "Günün Kelimesi", -1, -1)};
    dailyList = {make(91, "Kelime Puanı", 10, -1), make(92, "Jokersiz En Yüksek", 50, -1),
                 make(93, "Tüm Jokerler", -1, -1), make(94, "Tek Tip", 3, 5)};
}

void AchievementManager::getReward(const std::string& id) { engine::logInfo("Alindi: {}", id); }
