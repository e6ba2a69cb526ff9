// Plain records to JSON and back, in declaration order.
#include "platform/json_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns records into JSON text and back through the field lists given to QOR_JSON_RECORD,
// including a vector of records within a record. The fields are deliberately out of alphabetical
// order, so output with sorted keys would fail the comparison.
struct Item {
    std::string zeta;
    int alpha = 0;
    float middle = 0;
    bool flag = false;
};
QOR_JSON_RECORD(Item, zeta, alpha, middle, flag)

struct Holder {
    std::string name;
    std::vector<Item> items;
};
QOR_JSON_RECORD(Holder, name, items)

TEST(JsonRecord, KeepsDeclarationOrderAndEscapes) {
    Holder h{"çay", {{"b", 2, 12.5f, true}, {"a", 1, 0.25f, false}}};
    EXPECT_EQ(engine::toJsonText(h),
              R"({"name":"çay","items":[{"zeta":"b","alpha":2,"middle":12.5,"flag":true},)"
              R"({"zeta":"a","alpha":1,"middle":0.25,"flag":false}]})");
}

TEST(JsonRecord, ReadsBackAndRejectsOtherShapes) {
    Holder h;
    ASSERT_TRUE(engine::fromJsonText(R"({"name":"x","items":[{"alpha":3}]})", h));
    EXPECT_EQ(h.name, "x");
    // Members left out of the text are no error: zeta stays empty.
    ASSERT_EQ(h.items.size(), 1u);
    EXPECT_EQ(h.items[0].alpha, 3);
    EXPECT_EQ(h.items[0].zeta, "");
    Holder untouched{"keep", {}};
    EXPECT_FALSE(engine::fromJsonText("not json", untouched));
    // A number where a string belongs fails the whole read, and the target keeps its earlier name.
    EXPECT_FALSE(engine::fromJsonText(R"({"name":5})", untouched));
    EXPECT_EQ(untouched.name, "keep");
}

} // namespace
