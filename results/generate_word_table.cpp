/*
 * Clears the table's children, stacks one template row per accepted word of the shown session,
 * then sizes the content to fit; rowCount is both the running position and the result screens'
 * test for an empty table.
 */
#include "results/generate_word_table.h"

#include "game_core/game_record.h"
#include "results/table_rows.h"
#include "words/word_info.h"

void GenerateWordTable::createAllRows() {
    if (scrollView) scrollView->setVerticalNormalizedPosition(1);
    engine::Object& table = object();
    for (int i = table.childCount() - 1; i >= 0; --i) table.child(i)->destroy();

    rowCount = 0;
    const auto& log = GameRecord::shownSession().writtenWords;
    for (const auto& w : log.words) {
        if (!w.accepted) continue;
        // createTableRow places the row by rowCount, so the count rises only afterwards; the
        // second row has index 1 and takes evenRow.
        createTableRow(w.kelime, std::to_string(static_cast<int>(w.pts)), rowCount % 2 == 1);
        ++rowCount;
    }
    // Three rows of 61 with gaps of 8 give 69 * 3 + 8 = 215.
    const float height = (rowSize + static_cast<float>(spaceSize)) * static_cast<float>(rowCount) +
                         static_cast<float>(spaceSize);
    table.setSizeDelta({0, height});
}

void GenerateWordTable::createTableRow(const std::string& word, const std::string& score, bool isOdd) {
    engine::Object* row = results::stackRow(object(), isOdd ? evenRow : oddRow, rowCount, rowSize, spaceSize);
    results::setRowText(row, "word", word);
    results::setRowText(row, "score", score);
}
