/*
 * Pops the final score in when enabled, and rebuilds the word table once each time
 * GameRecord::isScoreRefreshed is found raised.
 */
#include "results/single_player_show_score_scene.h"

#include "game_core/game_record.h"
#include "platform/tween.h"

void SinglePlayerShowScoreScene::start() {
    if (wordTablePanel) GTWord = wordTablePanel->getComponentInChildren<GenerateWordTable>(true);
}

void SinglePlayerShowScoreScene::onEnable() {
    if (!score) return;
    score->text = std::to_string(GameRecord::shownSession().score);
    // A small pop as the screen arrives.
    engine::Object* o = &score->object();
    engine::killTweens(o);
    // The score waits at 0.6 size for 0.25 s, then grows past full size and settles at 1.
    o->setLocalScale({0.6f, 0.6f, 1});
    engine::scaleTo(o, 1.f, 0.45f).setEase(engine::Ease::OutBack).setDelay(0.25f);
}

void SinglePlayerShowScoreScene::update() {
    if (!GameRecord::isScoreRefreshed) return;
    GameRecord::isScoreRefreshed = false;
    rebuild();
}

void SinglePlayerShowScoreScene::rebuild() {
    // Looks the table up again in case start() has not found it.
    if (!GTWord && wordTablePanel) GTWord = wordTablePanel->getComponentInChildren<GenerateWordTable>(true);
    if (!GTWord) return;
    GTWord->createAllRows();
    if (emptyNote) emptyNote->setActive(GTWord->rowCount == 0);
}
