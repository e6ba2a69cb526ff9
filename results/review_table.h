// The round reviewed on a result screen: the best words the round's letters allowed,
// with their points, on a page beside the player's own words; after an online game also
// the longest and the highest-scoring word any player of the round played.
//
// A review is JSON: {"best": [{"word", "points"}], "longest": {"word", "userName",
// "points"}, "top": {...}}, numbers as decimal text. Online it comes with the game's
// ranking; a practice game's is looked up in the shipped file "review_<lang>".
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <nlohmann/json.hpp>
#include <string>

class ReviewTable : public engine::Behaviour<ReviewTable> {
public:
    engine::ObjRef oddRow, evenRow;
    engine::ScrollView* scrollView = nullptr;
    float rowSize = 56;
    int spaceSize = 8;
    // Shown when the round has no review; the line of the players' longest and top words.
    engine::ObjRef noneNote;
    engine::Ref<engine::Label> playersLine;
    int rowCount = 0;

    // Rebuilt from the review of the game just played, each time the page is shown.
    void onEnable() override;
    void show(const nlohmann::json& review);

    // The review of the game just played: the ranking reply's of an online game, the
    // shipped one of a practice game's letters; null when there is none.
    [[nodiscard]] static nlohmann::json currentReview();
    // A practice game's review from the text of a review file.
    [[nodiscard]] static nlohmann::json practiceReview(const std::string& fileText, const std::string& letters);

    void remapRefs(const engine::CloneMap& m) override {
        oddRow.remap(m);
        evenRow.remap(m);
        noneNote.remap(m);
        playersLine.remap(m);
    }
};

// A word card's two pages, the player's words and the review, turned by one control whose
// caption names the other page.
class ReviewSwitch : public engine::Behaviour<ReviewSwitch> {
public:
    engine::ObjRef ownPage, reviewPage;
    engine::Ref<engine::Label> heading, caption;
    std::string ownKey = "result_your_words";   // the heading's text key on the first page
    bool showingReview = false;

    void onEnable() override;
    void toggle();
    void remapRefs(const engine::CloneMap& m) override {
        ownPage.remap(m);
        reviewPage.remap(m);
        heading.remap(m);
        caption.remap(m);
    }

private:
    void showPage();
};
