/*
 * Turns the player's rank and the review's player count into a whole percentage, and rewrites the
 * label only when the resulting sentence differs from the one shown.
 */
#include "results/percentile.h"

#include "game_core/game_record.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"

#include <cstdlib>

namespace results {

std::optional<int> betterThanPercent(int rank, int players) {
    if (players < 2 || rank < 1 || rank > players) return std::nullopt;
    // Multiplying before dividing keeps the fraction from being lost: rank 330 of 1240 gives 91000
    // / 1240 = 73, and rank 1 gives 99, not 100.
    return static_cast<int>(100L * (players - rank) / players);
}

std::string groupedNumber(long n, const std::string& lang) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    const char sep = lang == "tr" ? '.' : ',';
    // Working from the right keeps the remaining indexes valid: 1234567 is cut at 4, then at 1; i
    // > 0 prevents a leading separator on 123.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), 1, sep);
    return n < 0 ? "-" + digits : digits;
}

} // namespace results

void PercentileLabel::update() {
    auto* l = label.get();
    if (!l) return;
    int players = 0;
    const auto& reply = GameRecord::scoresArray;
    if (reply.is_object())
        if (const auto r = reply.find("review"); r != reply.end() && r->is_object())
            if (const auto p = r->find("players"); p != r->end() && p->is_string()) players = std::atoi(p->get_ref<const std::string&>().c_str());
    // An estimated rank gives no percentage, and a player count still at 0 is refused by
    // betterThanPercent; either way the label is emptied.
    const auto percent = GameRecord::isEstimadedRank ? std::nullopt : results::betterThanPercent(GameRecord::rank, players);
    std::string text;
    if (percent) {
        auto* lm = LocalizationManager::localizationManager.get();
        const std::string lang = lm ? lm->currentLanguage : "tr";
        text = lm ? lm->GetLocalizedValue("result_percentile") : "";
        text = replaceAll(text, "{{yuzde}}", std::to_string(*percent));
        text = replaceAll(text, "{{oyuncu}}", results::groupedNumber(players, lang));
    }
    if (l->text != text) l->text = text;
}
