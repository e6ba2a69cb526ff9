#include "results/all_scores.h"

void AllScores::start() {
    if (tablePanel) GT = tablePanel->getComponentInChildren<GenerateTable>(true);
}

void AllScores::onEnable() { refreshButtons(); }

void AllScores::update() {
    if (!GameRecord::isScoreRefreshed) return;
    // Cleared so that one refresh causes one rebuild, not one every frame.
    GameRecord::isScoreRefreshed = false;
    if (!GT && tablePanel) GT = tablePanel->getComponentInChildren<GenerateTable>(true);
    if (GT) GT->createAllRows(true);
    // Must follow createAllRows(), which sets rowCount.
    if (emptyNote && GT) emptyNote->setActive(GT->rowCount == 0);
    refreshButtons();
}

void AllScores::refreshButtons() {
    const struct {
        engine::ObjRef* button;
        engine::Ref<engine::Label>* caption;
        GameRecord::ScoreStates period;
    } tabs[] = {{&dayButton, &day, GameRecord::DAY},
                {&weekButton, &week, GameRecord::WEEK},
                {&monthButton, &month, GameRecord::MONTH},
                {&allButton, &all, GameRecord::ALL}};
    for (const auto& t : tabs) {
        // Compares with scoreStateFinished, not the scoreState that ask() writes, so a press alone
        // does not move the highlight.
        const bool chosen = t.period == GameRecord::scoreStateFinished;
        if (*t.button)
            if (auto* img = (*t.button)->getComponent<engine::Image>()) img->sprite = chosen ? activeSprite : deactiveSprite;
        if (auto* l = t.caption->get()) l->color = chosen ? activeColor : deactiveColor;
    }
}

void AllScores::ask(GameRecord::ScoreStates period) { GameRecord::requestScores(period); }

void AllScores::dayScores() { ask(GameRecord::DAY); }
void AllScores::weekScores() { ask(GameRecord::WEEK); }
void AllScores::monthScores() { ask(GameRecord::MONTH); }
void AllScores::allScores() { ask(GameRecord::ALL); }

// Resets the requested period to the day, but unlike ask() leaves isInit alone.
void AllScores::mainMenu() {
    GameRecord::scoreState = GameRecord::DAY;
    GameRecord::isBackClicked = true;
}
