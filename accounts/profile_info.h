// The two views of account data: the profile screen's statistics, and the choice between
// the account on the device and another one the player just signed in to.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

// Rounds to the nearest integer, halves to even.
[[nodiscard]] long long averageScore(long long total, long long games);

class ProfileInfo : public engine::Behaviour<ProfileInfo> {
public:
    engine::Ref<engine::Label> userName, gameCount, totalScore, topScore, avgScore;
    engine::Ref<engine::InputField> userNameInput;

    void onEnable() override;
    void update() override;
    void updateInfoTexts();

    void remapRefs(const engine::CloneMap& m) override;
};

class CompareProfiles : public engine::Behaviour<CompareProfiles> {
public:
    engine::Ref<engine::Label> userNameCur, gameCountCur, totalScoreCur, topScoreCur, jokerLockCur, joker2xCur,
        jokerLetterCur;
    engine::Ref<engine::Label> userNameNew, gameCountNew, totalScoreNew, topScoreNew, jokerLockNew, joker2xNew,
        jokerLetterNew;

    void onEnable() override;
    void update() override;
    void updateInfoTexts();
    void changeUser();
    void cancelNewLogin();

    void remapRefs(const engine::CloneMap& m) override;

private:
    static void closePopups();
};
