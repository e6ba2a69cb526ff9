/*
 * Counts the screen's 15 s down and types three captions in turn as it passes. The one-shot flags,
 * set again by onEnable, let each caption start once per showing, and all three share one
 * TypedCaption, whose type() stops the text before it. The captions follow the clock alone, not
 * the progress of a request.
 */
#include "results/score_scene.h"

#include "game_core/game_record.h"
#include "localization/localization_manager.h"

#include <cmath>
#include <vector>

namespace {

// Byte offsets at which each character of a UTF-8 text ends.
std::vector<std::size_t> characterEnds(const std::string& s) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length, so "aş" ends at 1 and 3; a stray byte counts as one
        // character.
        const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 1;
        i = std::min(s.size(), i + n);
        ends.push_back(i);
    }
    return ends;
}

} // namespace

void TypedCaption::type(engine::Label* label, const std::string& text, float duration, float delay) {
    // An earlier tween would otherwise keep writing its own text into the label.
    stop();
    if (!label) return;
    label->text.clear();
    shown_ = 0;
    const auto ends = characterEnds(text);
    engine::Ref<engine::Label> ref(label);
    // The typing dies with its label.
    tween_ = engine::tweenFloat(
                 label, [this] { return shown_; },
                 [this, ref, text, ends](float v) {
                     shown_ = v;
                     // At v = 2.7 two characters show; cutting at a recorded end keeps a
                     // multi-byte letter whole.
                     auto n = static_cast<std::size_t>(std::floor(v));
                     if (n > ends.size()) n = ends.size();
                     if (auto* l = ref.get()) l->text = n == 0 ? std::string() : text.substr(0, ends[n - 1]);
                 },
                 static_cast<float>(ends.size()), duration)
                 .setEase(engine::Ease::Linear)
                 .setDelay(delay);
}

void TypedCaption::stop() { tween_.kill(); }

void ScoreScene::onEnable() {
    scoreSceneTime = 0;
    waitingTime = 15;
    firstStep = secondStep = thirdStep = true;
    if (scoreText) scoreText->text = std::to_string(GameRecord::shownSession().score);
}

void ScoreScene::update() {
    scoreSceneTime += engine::deltaTime();
    // The cast drops the fraction, so 10 is reached once just over 4 s have passed, and 5 just
    // after 9 s.
    remainingTime = static_cast<int>(static_cast<float>(waitingTime) - scoreSceneTime);
    if (remainingTime < 0) remainingTime = 0;
    if (remainingTimeText) remainingTimeText->text = std::to_string(remainingTime);

    if (firstStep) {
        firstStep = false;
        caption_.type(remainingTimeLabel.get(), LocalizationManager::localized("send_score_gonderiliyor"), 0.5f, 0.5f);
    }
    if (secondStep && remainingTime <= 10) {
        secondStep = false;
        caption_.type(remainingTimeLabel.get(), LocalizationManager::localized("send_score_hesaplaniyor"), 0.5f, 0);
    }
    // After one long frame both later steps can fire together; this caption, typed last, is the
    // one that stays.
    if (thirdStep && remainingTime <= 5) {
        thirdStep = false;
        caption_.type(remainingTimeLabel.get(), LocalizationManager::localized("send_score_aliniyor"), 0.5f, 0);
    }
}
