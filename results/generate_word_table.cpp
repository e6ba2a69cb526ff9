#include "results/generate_word_table.h"

#include "game_flow/game_record.h"
#include "words/word_info.h"

namespace {

void setText(engine::Object* row, const char* child, const std::string& text) {
    if (auto* o = row->find(child))
        if (auto* l = o->getComponent<engine::Label>()) l->text = text;
}

} // namespace

void GenerateWordTable::createAllRows() {
    if (scrollView) scrollView->setVerticalNormalizedPosition(1);
    engine::Object& table = object();
    for (int i = table.childCount() - 1; i >= 0; --i) table.child(i)->destroy();

    rowCount = 0;
    const auto& log = GameRecord::writtenWords;
    for (const auto& w : log.words) {
        if (!w.accepted) continue;
        createTableRow(w.kelime, std::to_string(static_cast<int>(w.pts)), rowCount % 2 == 1);
        ++rowCount;
    }
    const float height = (rowSize + static_cast<float>(spaceSize)) * static_cast<float>(rowCount) +
                         static_cast<float>(spaceSize);
    table.setSizeDelta({0, height});
}

void GenerateWordTable::createTableRow(const std::string& word, const std::string& score, bool isOdd) {
    const engine::ObjRef& tmpl = isOdd ? evenRow : oddRow;
    if (!tmpl) return;
    engine::Object* row = tmpl->clone(&object(), false);
    row->setLocalEulerAngles({});
    // The rows stack from the top of the table, spaceSize apart.
    const float gap = static_cast<float>(spaceSize);
    // As wide as the table less the template's margin to the table's sides.
    const float inset = object().rectSize().x - tmpl->rectSize().x;
    row->setAnchors({0, 1}, {1, 1});
    row->setPivot({0.5f, 1});
    row->setSizeDelta({-inset, rowSize});
    row->setAnchoredPosition({0, -(gap + static_cast<float>(rowCount) * (rowSize + gap))});
    row->setActive(true);
    setText(row, "word", word);
    setText(row, "score", score);
}
