// The score table of the leaderboards and of an online game's result: one row per listed
// player (50 at most), the player's own row drawn with a template of its own, or pinned
// below the list when the player is not among the rows drawn.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <string>

// On each row made: what it shows.
class TableRow : public engine::Behaviour<TableRow> {
public:
    std::string rank;
    std::string emlakName;
    std::string score;
    bool isInit = true;
    void update() override { isInit = false; }
};

// On the scroll content of a score table; the rows become its children.
class GenerateTable : public engine::Behaviour<GenerateTable> {
public:
    static constexpr int kMaxRows = 50;

    // The player's name as the account has it; set by the scene, which knows the account.
    static inline std::function<std::string()> playerName;

    // Row templates (text children "rank", "name", "score"; a TableRow), kept outside the table.
    engine::ObjRef oddRow, evenRow, yourRow;
    engine::ObjRef viewport;
    // The player's row pinned below the list, with text children "rank", "name", "score".
    engine::ObjRef yourRowBottom;
    engine::Ref<engine::ScrollView> scrollView;
    float rowSize = 61;
    float yourScoreEnableOffset = 14;
    float yourScoreDisableOffset = 89;
    int spaceSize = 8;
    bool isInit = true;
    // Rows made by the last rebuild.
    int rowCount = 0;

    // Rebuilds the table from the controller's score list; isAllScores on the leaderboard.
    void createAllRows(bool isAllScores);
    // rowType 0 odd row, 1 even row, 2 the player's row.
    void createTableRow(const std::string& rank, const std::string& name, const std::string& score, int rowType);

    void remapRefs(const engine::CloneMap& m) override {
        oddRow.remap(m);
        evenRow.remap(m);
        yourRow.remap(m);
        viewport.remap(m);
        yourRowBottom.remap(m);
        scrollView.remap(m);
    }

private:
    void setBottomInset(float inset);
    void pin(const std::string& rank, const std::string& name, const std::string& score, int n);
};
