// Per-game statistics and the lists of achievements and daily quests. The game flows and
// the word checker feed the statistics; the queue and joker activation write theirs
// directly. Conditions exist on the records, but no step of the game evaluates them.
#pragma once

#include "platform/engine.h"

#include <array>
#include <string>
#include <vector>

class AchievementManager;

class Achievement {
public:
    int id = 0;
    int groupId = 0;
    std::string name;
    std::string description;
    bool completed = false;
    // The manager whose statistics the condition reads.
    engine::Ref<AchievementManager> ins;
    int achieved = 0;
    int goal = 0;
    int n = -1;
    int m = -1;

    Achievement(int id, int groupId, std::string name, std::string desc, bool completed, int achieved, int goal,
                int n, int m);

    // Evaluates the condition of groupId once; true (and completed) when it is met now.
    bool checkFunction();

    bool operator==(const Achievement&) const = default;

private:
    [[nodiscard]] bool a1Check() const;
    [[nodiscard]] bool a2Check(int n, int m) const;
    [[nodiscard]] bool a3Check(int n, int m) const;
    [[nodiscard]] bool toplamScoreCheck(int n) const;
    [[nodiscard]] bool noErrorCheck(int n) const;
    [[nodiscard]] bool toplamKelimeCheck(int n) const;
    [[nodiscard]] bool kelimePuanCheck(int n) const;
    [[nodiscard]] bool toplamJokersizScoreCheck(int n) const;
    [[nodiscard]] bool jokerUseCheck() const;
    [[nodiscard]] bool tekTipScoreCheck(int n, int m) const;
    [[nodiscard]] bool comboMax(int n) const;
    [[nodiscard]] bool comboTime(int n, int m) const;
    bool comboInc(int n);
    [[nodiscard]] bool barHist(int n, int m) const;
    [[nodiscard]] bool barLen(int n, int m) const;
    [[nodiscard]] bool gameCount(int n) const;
    [[nodiscard]] bool letterStreak(int n) const;
};

class AchievementManager : public engine::Behaviour<AchievementManager> {
public:
    static inline engine::Ref<AchievementManager> instance;
    bool operator==(const AchievementManager&) const = default;

    // Statistics of the current game.
    std::string word;
    std::string expectedWord = "DENEME";
    int wordComboVal = 0;
    int gameScore = 0;
    int wordScore = 0;
    int noErrorCounter = 0;
    std::array<int, 9> wordHistogram{};
    std::array<int, 9> wordComboCounter{};
    std::array<int, 7> wordBarCounter{};
    bool joker2xUsed = false;
    bool jokerComboUsed = false;
    bool jokerTileUsed = false;
    int comboVal = 1;
    int lastComboVal = 1;
    int lastComboTime = 0;
    bool comboIncState = true;
    bool gameFinishedState = false;
    int gameCount = 0;
    int letterStreak = 0;

    std::vector<Achievement> achievementList;
    std::vector<Achievement> dailyList;

    void awake() override;

    void GameStart(const std::string& gameId);
    void ProcessGame(const std::string& gameId, int score);
    void ProcessCombo(int combo, int time);
    void ProcessWord(const std::string& gameId, const std::string& wrd, int rawPts, int pts, bool acceped, int combo);
    void resetGameData();
    void createAchievements();
    void getReward(const std::string& id);
};
