#include "results/generate_table.h"

#include "game_core/game_record.h"
#include "results/table_rows.h"

namespace {

// A member of a list entry as it is shown: text as it came, a number in decimal.
std::string shown(const nlohmann::json& entry, const char* key) {
    // Anything but a string or an integer gives an empty cell: 1200 shows as "1200", while 12.5,
    // null or a missing key shows as "".
    if (!entry.is_object()) return {};
    const auto it = entry.find(key);
    if (it == entry.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// The pointer leads into list itself, so it holds only while list is unchanged. Null means there
// is no "scores" array, which createAllRows() counts as zero entries.
const nlohmann::json* entries(const nlohmann::json& list) {
    if (!list.is_object()) return nullptr;
    const auto it = list.find("scores");
    return it != list.end() && it->is_array() ? &*it : nullptr;
}

} // namespace

void GenerateTable::setBottomInset(float inset) {
    if (!viewport) return;
    viewport->setOffsetMin({viewport->offsetMin().x, inset});
}

void GenerateTable::createAllRows(bool isAllScores) {
    // Despite the names, yourScoreEnableOffset (14) is the inset without a pinned row and
    // yourScoreDisableOffset (89) the one with it.
    setBottomInset(yourScoreEnableOffset);
    if (yourRowBottom) yourRowBottom->setActive(false);
    engine::Object& table = object();
    // Runs backwards so that removing a child cannot shift the indices still to be visited.
    for (int i = table.childCount() - 1; i >= 0; --i) table.child(i)->destroy();
    rowCount = 0;

    const nlohmann::json& list = GameRecord::scoresArray;
    if (list.is_null()) {
        table.setSizeDelta({0, 0});
        return;
    }
    const nlohmann::json* scores = entries(list);
    const int total = scores ? static_cast<int>(scores->size()) : 0;
    const int n = std::min(total, kMaxRows);
    const int rank = GameRecord::rank;
    const bool estimated = GameRecord::isEstimadedRank;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        const nlohmann::json& e = (*scores)[static_cast<std::size_t>(i)];
        int rowType = i % 2;
        // Ranks count from 1, so rank 3 marks the row at i = 2. An estimated rank marks no row,
        // even if its number falls inside the list.
        if (rank - 1 == i && !estimated) {
            rowType = 2;
            found = true;
        }
        createTableRow(shown(e, "pos"), shown(e, "userName"), shown(e, "score"), rowType);
    }
    const float gap = static_cast<float>(spaceSize);
    // With the default sizes, 50 rows take (61 + 8) * 50 + 8 = 3458.
    table.setSizeDelta({0, (rowSize + gap) * static_cast<float>(n) + gap});

    const std::string name = playerName ? playerName() : std::string();
    // An estimated rank is always pinned. Otherwise, with rank 60 of 100, a game's list pins its
    // own entry 59, while the leaderboard pins "60" with the account name and scoreTableScore.
    // Rank -1 on the leaderboard pins nothing.
    if (estimated) {
        pin(std::to_string(rank), name, std::to_string(GameRecord::scoreTableScore), n);
    } else if (!found && !isAllScores && rank >= 1 && rank <= total) {
        // A game's list: the player beyond the rows drawn, as the list has them.
        const nlohmann::json& e = (*scores)[static_cast<std::size_t>(rank - 1)];
        pin(shown(e, "pos"), shown(e, "userName"), shown(e, "score"), n);
    } else if (!found && isAllScores && rank != -1) {
        pin(std::to_string(rank), name, std::to_string(GameRecord::scoreTableScore), n);
    } else if (scrollView) {
        scrollView->setVerticalNormalizedPosition(1);
    }
}

void GenerateTable::pin(const std::string& rank, const std::string& name, const std::string& score, int n) {
    if (engine::Object* bottom = yourRowBottom.get()) {
        bottom->setActive(true);
        results::setRowText(bottom, "rank", rank);
        results::setRowText(bottom, "name", name);
        results::setRowText(bottom, "score", score);
    }
    setBottomInset(yourScoreDisableOffset);
    const float gap = static_cast<float>(spaceSize);
    // Replaces the height set by createAllRows() with one for an extra row: 14 + 69 * 51 + 8 =
    // 3541 for 50 rows.
    object().setSizeDelta({0, yourScoreEnableOffset + (rowSize + gap) * static_cast<float>(n + 1) + gap});
    if (scrollView) scrollView->setVerticalNormalizedPosition(1);
}

void GenerateTable::createTableRow(const std::string& rank, const std::string& name, const std::string& score,
                                   int rowType) {
    const engine::ObjRef& tmpl = rowType == 1 ? evenRow : rowType == 2 ? yourRow : oddRow;
    engine::Object* row = results::stackRow(object(), tmpl, rowCount, rowSize, spaceSize);
    // rowCount stays as it was, so the next row takes this place.
    if (!row) return;
    ++rowCount;
    results::setRowText(row, "rank", rank);
    results::setRowText(row, "name", name);
    results::setRowText(row, "score", score);
    if (auto* r = row->getComponent<TableRow>()) {
        r->rank = rank;
        r->emlakName = name;
        r->score = score;
        r->isInit = true;
    }
}
