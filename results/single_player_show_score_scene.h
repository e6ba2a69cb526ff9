// The practice result screen: the final score and the table of accepted words.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "results/generate_word_table.h"

class SinglePlayerShowScoreScene : public engine::Behaviour<SinglePlayerShowScoreScene> {
public:
    engine::Ref<engine::Label> score;
    engine::ObjRef wordTablePanel;
    engine::Ref<GenerateWordTable> GTWord;
    // Shown instead of the table when no word was accepted.
    engine::ObjRef emptyNote;

    void start() override;
    void onEnable() override;
    void update() override;

    void remapRefs(const engine::CloneMap& m) override {
        score.remap(m);
        wordTablePanel.remap(m);
        GTWord.remap(m);
        emptyNote.remap(m);
    }

private:
    void rebuild();
};
