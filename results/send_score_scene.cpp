/*
 * Shows the score and rank when enabled, rebuilds both tables when new results are flagged, and
 * counts down to 0 without acting on it. The flag GameRecord::isScoreRefreshed is cleared by
 * whichever result screen reads it first. SendScoreAnim works apart from this, sliding its two
 * strips on a delay.
 */
#include "results/send_score_scene.h"

#include "game_core/game_record.h"
#include "localization/localization_manager.h"

void SendScoreScene::start() {
    if (scoreTablePanel) GT = scoreTablePanel->getComponentInChildren<GenerateTable>(true);
    if (wordTablePanel) GTWord = wordTablePanel->getComponentInChildren<GenerateWordTable>(true);
}

void SendScoreScene::onEnable() {
    scoreSceneTime = 0;
    waitingTime = GameRecord::showScoreWaitTime;
    if (score) score->text = std::to_string(GameRecord::shownSession().score);
    if (rank) rank->text = std::to_string(GameRecord::rank);
    if (rankCaption)
        rankCaption->text =
            LocalizationManager::localized(GameRecord::isEstimadedRank ? "result_estimated_rank" : "result_your_rank");
}

void SendScoreScene::update() {
    if (GameRecord::isScoreRefreshed) {
        GameRecord::isScoreRefreshed = false;
        // The tables may not have been found yet, so the lookup is repeated before they are
        // needed.
        if (!GT || !GTWord) start();
        if (GT) GT->createAllRows(false);
        if (GTWord) GTWord->createAllRows();
        // rowCount is current only after createAllRows, so the note is set last.
        if (emptyNote && GTWord) emptyNote->setActive(GTWord->rowCount == 0);
    }
    scoreSceneTime += engine::deltaTime();
    remainingTime = static_cast<int>(waitingTime - scoreSceneTime);
    if (remainingTime < 0) remainingTime = 0;
    if (remainingTimeText) remainingTimeText->text = std::to_string(remainingTime);
}

void SendScoreScene::markShareTooltipAsUsed() {
    // Calling an empty std::function throws, so an unset hook is skipped.
    if (shareTooltipUsed) shareTooltipUsed();
}

void SendScoreAnim::onEnable() {
    for (engine::ObjRef* strip : {&sliderBg, &sliderText}) {
        engine::Object* o = strip->get();
        if (!o) continue;
        // A slide left from an earlier showing would move the strip off again after the reset.
        engine::killTweens(o);
        o->setAnchoredPosition({0, 0});
        engine::anchorPosTo(o, {-1600, 0}, 0.3f).setDelay(7);
    }
}

void SendScoreAnim::onDisable() {
    for (engine::ObjRef* strip : {&sliderBg, &sliderText})
        if (*strip) engine::killTweens(strip->get());
}
