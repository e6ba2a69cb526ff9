// The leaderboard screen: the best players of the day, week, month or all time, with
// the four period buttons; the button of the period on show is the chosen one.
#pragma once

#include "game_core/game_record.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "results/generate_table.h"

#include <string>

class AllScores : public engine::Behaviour<AllScores> {
public:
    engine::ObjRef tablePanel;
    engine::Ref<engine::Label> day, week, month, all;
    engine::ObjRef dayButton, weekButton, monthButton, allButton;
    std::string deactiveSprite, activeSprite;
    engine::Color deactiveColor{0.66f, 0.71f, 0.78f, 1};
    engine::Color activeColor{0.11f, 0.11f, 0.18f, 1};
    engine::Ref<GenerateTable> GT;
    // Shown instead of the rows when the period has no score yet.
    engine::ObjRef emptyNote;

    void start() override;
    void onEnable() override;
    void update() override;

    void dayScores();
    void weekScores();
    void monthScores();
    void allScores();
    void mainMenu();
    void refreshButtons();

    void remapRefs(const engine::CloneMap& m) override {
        tablePanel.remap(m);
        for (auto* l : {&day, &week, &month, &all}) l->remap(m);
        for (auto* b : {&dayButton, &weekButton, &monthButton, &allButton}) b->remap(m);
        GT.remap(m);
        emptyNote.remap(m);
    }

private:
    void ask(GameRecord::ScoreStates period);
};
