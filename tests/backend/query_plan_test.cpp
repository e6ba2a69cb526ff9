// Every statement the server runs on SQLite finds its rows through an index: a scan of a
// table that grows with the players costs nothing in a small test and makes a game's end
// quadratic at 40,000 players. The statements are read from the server's own sources, so a
// new one is judged the day it is written.
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "sqlite_storage.h"
#include "temp_dir.h"

namespace {

struct Statement {
    std::string file;
    std::string sql;
};

// The string literals a call of query(, exec( or send( begins with, joined as the compiler
// joins them.
std::deque<Statement> serverStatements() {
    static const std::regex call(R"re(\b(?:query|exec|send)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    static const std::regex sqlStart(R"(^\s*(SELECT|UPDATE|DELETE|INSERT|WITH)\b)", std::regex::icase);
    std::deque<Statement> found;
    const std::filesystem::path root = std::filesystem::path(QOR_SOURCE_DIR) / "backend";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // PostgreSQL's own statements and its planner are another matter.
        if (entry.path().extension() != ".cpp" || name.find("postgres") != std::string::npos) continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
            const std::string literals = (*m)[1];
            std::string sql;
            for (std::sregex_iterator l(literals.begin(), literals.end(), literal); l != end; ++l) sql += (*l)[1];
            if (std::regex_search(sql, sqlStart)) {
                found.push_back({std::filesystem::relative(entry.path(), root).string(), sql});
            }
        }
    }
    return found;
}

TEST(QueryPlans, NoStatementScansATable) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.ok());
    backend::SqliteDb db((dir.path() / "qor.sqlite").string(), true);
    // Kept for the connection's life: it caches statements by their text's address.
    std::deque<std::string> plans;
    const std::deque<Statement> statements = serverStatements();
    // The reading of the sources itself must work, or the test would judge nothing.
    ASSERT_GT(statements.size(), 40u);
    for (const Statement& s : statements) {
        SCOPED_TRACE(s.file + ": " + s.sql);
        const std::string& plan = plans.emplace_back("EXPLAIN QUERY PLAN " + s.sql);
        backend::Query q = db.query(plan.c_str());
        while (q.next()) {
            const std::string detail = q.text(3);
            EXPECT_FALSE(detail.rfind("SCAN ", 0) == 0 && detail != "SCAN CONSTANT ROW") << detail;
        }
    }
}

}  // namespace
