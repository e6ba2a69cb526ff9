// The round's review on the result screens: a second page of the word card with the best
// words the round allowed, and after an online game the players' longest and top words.
#include "localization/localized_labels.h"
#include "results/review_table.h"
#include "results/word_meanings.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

namespace scenes {

namespace {

using build::Object;

Object* reviewRow(Object* parent, const std::string& name, float width, float height, build::Color strip) {
    using namespace build;
    Object* row = rect(parent, name, {width, height});
    image(row, strip, theme::kRoundSmall);
    label(row, "word", "", {width * 0.66f, height - 8}, {-width * 0.13f, 0}, style(28, theme::kInk, true, engine::Align::Left));
    label(row, "score", "", {width * 0.26f, height - 8}, {width * 0.34f, 0}, style(28, theme::kAccentDark, true, engine::Align::Right));
    row->addComponent<WordMeaningTap>();
    row->setActive(false);
    return row;
}

// A label whose text a component sets: its own localization would write over it.
engine::Label* ownedText(Object* o) {
    if (auto* lt = o->getComponent<LocalizedText>()) lt->setEnabled(false);
    return o->getComponent<engine::Label>();
}

} // namespace

void reviewPages(Object* card, Object* heading, const std::vector<Object*>& own, Object* templates, const ReviewLook& look) {
    using namespace build;
    // The control that turns the pages sits at the card's foot; the tables make room.
    constexpr float kFoot = 70;
    Object* ownPage = rect(card, "OwnPage", look.cardSize, {0, 0});
    for (Object* o : own) {
        o->setParent(ownPage, false);
        if (o->getComponent<engine::ScrollView>()) {
            const build::Vec2 s = o->rectSize();
            o->setSizeDelta({s.x, s.y - kFoot});
            const engine::Vec3 p = o->localPosition();
            o->setLocalPosition({p.x, p.y + kFoot / 2, p.z});
        }
    }

    Object* page = rect(card, "ReviewPage", look.cardSize, {0, 0});
    // Room under the table for the players' words of an online round.
    const build::Vec2 size{look.tableSize.x, look.tableSize.y - 90 - kFoot};
    engine::ScrollView* sv = scrollView(page, "ReviewTable", size, {look.tablePos.x, look.tablePos.y + 45 + kFoot / 2});
    auto* table = sv->content->addComponent<ReviewTable>();
    table->oddRow = reviewRow(templates, "ReviewOddRow", look.rowWidth, look.rowHeight, theme::kCard);
    table->evenRow = reviewRow(templates, "ReviewEvenRow", look.rowWidth, look.rowHeight, theme::kTile);
    table->scrollView = sv;
    table->rowSize = look.rowHeight;
    Object* none = localLabel(page, "NoReview", "review_none", {look.tableSize.x - 40, 120}, {0, look.tablePos.y + 45},
                              style(theme::kBody, theme::kTextMuted));
    none->setActive(false);
    table->noneNote = none;
    TextStyle players = style(theme::kCaption, theme::kTextLight, false, engine::Align::Left);
    table->playersLine = label(page, "Players", "", {look.tableSize.x - 20, 80},
                               {0, look.tablePos.y - look.tableSize.y / 2 + 40 + kFoot}, players)
                             ->getComponent<engine::Label>();
    page->setActive(false);

    auto* sw = card->addComponent<ReviewSwitch>();
    sw->ownPage = ownPage;
    sw->reviewPage = page;
    sw->ownKey = look.ownKey;
    sw->heading = ownedText(heading);
    ButtonStyle turn = secondaryStyle(theme::kCaption);
    Object* b = textButton(card, "ReviewButton", "review_show_best", {260, 52},
                           {0, look.top - look.cardSize.y + kFoot / 2 + 6}, on(sw, &ReviewSwitch::toggle), turn);
    sw->caption = ownedText(b->find("Text"));
}

} // namespace scenes
