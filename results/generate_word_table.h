// The word table of the result screens: one row per accepted word of the game's log, in
// log order (best first after a game), alternating between two row templates.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

// On the scroll content of a word table; the rows become its children.
class GenerateWordTable : public engine::Behaviour<GenerateWordTable> {
public:
    // Row templates (each with text children "word" and "score"), kept outside the table.
    engine::ObjRef oddRow, evenRow;
    engine::Ref<engine::ScrollView> scrollView;
    float rowSize = 61;
    int spaceSize = 8;
    bool isInit = true;
    // Rows made by the last rebuild.
    int rowCount = 0;

    // Rebuilds the table from the controller's word log.
    void createAllRows();
    void createTableRow(const std::string& word, const std::string& score, bool isOdd);

    void remapRefs(const engine::CloneMap& m) override {
        oddRow.remap(m);
        evenRow.remap(m);
        scrollView.remap(m);
    }
};
