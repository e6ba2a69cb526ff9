// The table of error codes and the README's list of them stay alike, and the server
// answers with a code's row.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error_codes.h"
#include "reply.h"

namespace {

// The list's rows as the document writes them.
std::string tableRows() {
    // The result is compared as exact text, so spacing and the separator row matter as much as the
    // values.
    std::string out = "| Code | HTTP status | Meaning |\n|---|---|---|\n";
    for (const ErrorCodeRow& row : kErrorCodes) {
        out += "| " + std::string(row.code) + " | " + std::to_string(row.status) + " | " + std::string(row.meaning) + " |\n";
    }
    return out;
}

TEST(ErrorCodes, TheReadmeListsTheTable) {
    std::ifstream in(std::string(QOR_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in) << "README.md is missing";
    // The file is read whole because the table spans many lines and is searched for as one block.
    // README rows must therefore follow the order of kErrorCodes with nothing in between.
    std::stringstream text;
    text << in.rdbuf();
    const std::string rows = tableRows();
    EXPECT_NE(text.str().find(rows), std::string::npos) << "README.md should list this table under its error codes:\n" << rows;
}

TEST(ErrorCodes, EveryRowIsACodeWithAStatusOnceAndTheRepliesCarryIt) {
    // The key is the pair, so one code may appear again with a different status.
    std::set<std::pair<std::string_view, int>> seen;
    for (const ErrorCodeRow& row : kErrorCodes) {
        EXPECT_TRUE(seen.emplace(row.code, row.status).second) << row.code << " " << row.status << " twice";
        EXPECT_GE(row.status, 200);
        EXPECT_LT(row.status, 600);
        EXPECT_FALSE(row.meaning.empty()) << row.code;
        // Both reply builders are run for each row, since they name the code differently:
        // "errCode" for jokers and "errorCode" otherwise.
        for (const bool joker : {false, true}) {
            const backend::Reply r =
                joker ? backend::jokerErrorReply(row.id, "why") : backend::errorReply(row.id, "why");
            EXPECT_EQ(static_cast<int>(r.status), row.status) << row.code;
            const nlohmann::json j = nlohmann::json::parse(r.body);
            // A missing member yields the empty default and fails the comparison instead of
            // throwing.
            EXPECT_EQ(j.value(joker ? "errCode" : "errorCode", ""), row.code);
            EXPECT_EQ(j.value("errorMessage", ""), "why");
        }
    }
}

}  // namespace
