/*
 * Finds the review of the shown game, builds its page of best words, and switches a card between
 * that page and the player's own. currentReview takes an online game's review from the ranking
 * reply and a practice game's from a text file keyed by letters; show reads both in the same JSON
 * form. A null review, or one with no usable words, leaves an empty table and turns the note on.
 * ReviewSwitch holds the choice of page in one flag, from which showPage sets both pages and both
 * texts.
 */
#include "results/review_table.h"

#include "game_core/game_record.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/platform.h"
#include "results/table_rows.h"
#include "words/round_review.h"

#include <map>

using nlohmann::json;

namespace {

std::string member(const json& o, const char* key) {
    if (!o.is_object()) return {};
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "Longest: KALEMLER (ayse)", the player's name left out when the reply has none.
std::string playerWord(const json& review, const char* which, const std::string& key) {
    // On a null review find() returns end(), so show can pass one without a check.
    const auto it = review.find(which);
    if (it == review.end() || !it->is_object()) return {};
    const std::string word = member(*it, "word");
    if (word.empty()) return {};
    // The player's name goes in last, so placeholder text within a name is not filled in by the
    // other replacements.
    std::string line = replaceAll(LocalizationManager::localized(key), "{{kelime}}", word);
    line = replaceAll(line, "{{puan}}", member(*it, "points"));
    return replaceAll(line, "{{oyuncu}}", member(*it, "userName"));
}

} // namespace

json ReviewTable::practiceReview(const std::string& fileText, const std::string& letters) {
    std::size_t at = 0;
    while (at < fileText.size()) {
        std::size_t end = fileText.find('\n', at);
        // A last line without a newline ends at the text's end; at then passes size() and the loop
        // stops.
        if (end == std::string::npos) end = fileText.size();
        std::string_view line(fileText.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The whole text before the tab must equal letters, case and order included; a line
        // without a tab is skipped.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || line.substr(0, tab) != letters) continue;
        json best = json::array();
        for (const words::ReviewWord& w : words::parseReviewLine(line.substr(tab + 1)))
            best.push_back({{"word", w.word}, {"points", std::to_string(w.points)}});
        return {{"best", best}};
    }
    return nullptr;
}

json ReviewTable::currentReview() {
    const GameSession& game = GameRecord::shownSession();
    if (game.gameMode == GameModes::MULTI) {
        const json& reply = GameRecord::scoresArray;
        if (reply.is_object())
            if (const auto it = reply.find("review"); it != reply.end() && it->is_object()) return *it;
        return nullptr;
    }
    // The file is read once per language: it does not change while the game runs.
    static std::map<std::string, std::string> files;
    const std::string lang = LocalizationManager::language();
    auto it = files.find(lang);
    // A missing file is cached as empty text too, so it is not looked for again and each lookup in
    // that language gives null.
    if (it == files.end()) it = files.emplace(lang, engine::platform().loadText("review_" + lang).value_or("")).first;
    return practiceReview(it->second, game.queueString);
}

void ReviewTable::onEnable() { show(currentReview()); }

void ReviewTable::show(const json& review) {
    if (scrollView) scrollView->setVerticalNormalizedPosition(1);
    engine::Object& table = object();
    for (int i = table.childCount() - 1; i >= 0; --i) table.child(i)->destroy();
    rowCount = 0;
    if (review.is_object())
        if (const auto best = review.find("best"); best != review.end() && best->is_array())
            for (const json& w : *best) {
                const std::string word = member(w, "word");
                // Entries without a word make no row and leave no gap, as rowCount moves on only
                // for rows made.
                if (word.empty()) continue;
                engine::Object* row = results::stackRow(table, rowCount % 2 == 1 ? evenRow : oddRow, rowCount, rowSize, spaceSize);
                results::setRowText(row, "word", word);
                results::setRowText(row, "score", member(w, "points"));
                ++rowCount;
            }
    // Three rows of 56 with gaps of 8 give 64 * 3 + 8 = 200.
    table.setSizeDelta({0, (rowSize + static_cast<float>(spaceSize)) * static_cast<float>(rowCount) + static_cast<float>(spaceSize)});
    if (noneNote) noneNote->setActive(rowCount == 0);
    if (auto* l = playersLine.get()) {
        std::string line = playerWord(review, "longest", "review_longest");
        const std::string top = playerWord(review, "top", "review_top");
        if (!top.empty()) line += (line.empty() ? "" : "\n") + top;
        l->text = line;
    }
}

void ReviewSwitch::onEnable() {
    // The card opens on the player's own words each time, whichever page was left showing.
    showingReview = false;
    showPage();
}

void ReviewSwitch::toggle() {
    showingReview = !showingReview;
    showPage();
}

void ReviewSwitch::showPage() {
    if (ownPage) ownPage->setActive(!showingReview);
    if (reviewPage) reviewPage->setActive(showingReview);
    if (auto* h = heading.get()) h->text = LocalizationManager::localized(showingReview ? "review_title" : ownKey);
    if (auto* c = caption.get()) c->text = LocalizationManager::localized(showingReview ? "review_show_own" : "review_show_best");
}
