// The statistics screen, opened from the profile: online games from the server
// ("profile/getStats"), practice games from the device, each with its games, average and
// best score, best word, longest combo and a plot of its last 50 scores.
#pragma once

#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/ui.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Bars of the last scores, oldest on the left, scaled to the best of them, with the best
// and the average written beside the bars.
class ScorePlot : public engine::Behaviour<ScorePlot> {
public:
    std::vector<engine::Ref<engine::Image>> bars;   // as many as scores are plotted
    float height = 160;                              // of a full bar
    engine::Ref<engine::Label> maxLabel;
    engine::ObjRef averageLine;

    void plot(const std::vector<int>& scores);
    void remapRefs(const engine::CloneMap& m) override {
        for (auto& b : bars) b.remap(m);
        maxLabel.remap(m);
        averageLine.remap(m);
    }
};

// One column of numbers: the labels of the five values and the plot.
struct StatsColumn {
    engine::Ref<engine::Label> games, average, best, bestWord, combo, note;
    engine::Ref<ScorePlot> plot;
};

class StatsView : public engine::Behaviour<StatsView> {
public:
    StatsColumn online, practice;
    // The player's user id at the game server; the accounts, above, set it.
    std::function<std::string()> userId;

    // Fills both columns: the practice games' at once, the online games' once the server
    // answers. The profile's control calls it as it opens the screen.
    void refresh();
    // Shows a statistics object (the shape of "profile/getStats"); a missing one shows
    // the note's message instead of numbers.
    static void show(StatsColumn& column, const nlohmann::json& stats, const std::string& messageKey);
    void remapRefs(const engine::CloneMap& m) override;

private:
    engine::Routine fetchOnline();
};
