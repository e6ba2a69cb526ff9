// JSON from outside: the nesting limit, the top-level shape, and typed members.
#include "platform/json_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using engine::JsonShape;

// Feeds short texts to parseJson and readMember and checks what they accept and what they leave
// alone. nested(2) gives [[]], so the depth cases are built to an exact count. A table pairs each
// text with the shape asked for and the verdict, and a second test reads the members of one parsed
// object into variables that already hold a value, so that a refused read shows as the old value
// kept.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The limit is inclusive and counts arrays and objects together: 40 arrays, one object and 30 more
// arrays make 71 levels, though neither run of arrays alone passes 64. Brackets within a string
// add nothing, so the scan has to follow quotes and escapes.
TEST(JsonParse, DepthAndShapeDecide) {
    const struct {
        const char* name;
        std::string text;
        JsonShape shape;
        bool ok;
    } cases[] = {
        {"64 levels pass", nested(64), JsonShape::Any, true},
        {"65 levels do not", nested(65), JsonShape::Any, false},
        {"a million levels do not", nested(1'000'000), JsonShape::ObjectOrArray, false},
        {"objects count like arrays", std::string(40, '[') + "{\"a\":" + nested(30) + "}" + std::string(40, ']'),
         JsonShape::Any, false},
        {"brackets in strings do not count", "[\"" + std::string(100, '[') + "\"]", JsonShape::Any, true},
        {"an escaped quote does not end a string", R"(["\"[[[[", 1])", JsonShape::Any, true},
        {"an escaped backslash does", R"(["\\", [1]])", JsonShape::Any, true},
        {"not JSON", "{\"a\":", JsonShape::Any, false},
        {"empty", "", JsonShape::Any, false},
        {"an object where one is needed", R"({"a":1})", JsonShape::Object, true},
        {"an array where an object is needed", "[1]", JsonShape::Object, false},
        {"an array where either may come", "[1]", JsonShape::ObjectOrArray, true},
        {"a bare value where either may come", "\"x\"", JsonShape::ObjectOrArray, false},
        {"a bare value where anything may come", "12", JsonShape::Any, true},
    };
    for (const auto& c : cases) {
        const engine::JsonParse p = engine::parseJson(c.text, c.shape);
        EXPECT_EQ(p.ok(), c.ok) << c.name << ": " << p.problem;
        // The problem text is empty exactly when the parse succeeds, so either may be used to
        // tell.
        EXPECT_EQ(p.problem.empty(), c.ok) << c.name;
        if (!c.ok) {
            // A refused text leaves a null value and no half-read data.
            EXPECT_TRUE(p.value.is_null()) << c.name;
        }
    }
    EXPECT_EQ(engine::parseJson(nested(65)).problem, "nested deeper than 64 levels");
    // The third argument replaces the default limit, and the message names the limit in force.
    EXPECT_EQ(engine::parseJson(nested(3), JsonShape::Any, 2).problem, "nested deeper than 2 levels");
}

TEST(JsonParse, MembersOfTheWrongTypeAreRefused) {
    const auto cmd = engine::parseJson(
        R"({"paused":"no","submit":true,"frames":12,"big":4294967296,"neg":-1,"x":1.5,"text":"a"})").value;
    // Starts as true so that a refusal which still wrote false would be noticed.
    bool b = true;
    EXPECT_FALSE(engine::readMember(cmd, "paused", b));
    EXPECT_TRUE(b) << "kept its value";
    EXPECT_TRUE(engine::readMember(cmd, "submit", b));
    EXPECT_TRUE(b);
    bool absent = true;
    // A missing member counts as success and keeps the value, which makes every member optional.
    // Only one that is there with the wrong type is refused.
    EXPECT_TRUE(engine::readMember(cmd, "nothing", absent));
    EXPECT_TRUE(absent);

    int i = 7;
    EXPECT_TRUE(engine::readMember(cmd, "frames", i));
    EXPECT_EQ(i, 12);
    // 4294967296 is 2 to the power 32, past an int's largest value of 2147483647. Cut down to 32
    // bits it would pass as 0.
    EXPECT_FALSE(engine::readMember(cmd, "big", i)) << "out of an int's range";
    EXPECT_FALSE(engine::readMember(cmd, "x", i)) << "not whole";
    EXPECT_FALSE(engine::readMember(cmd, "text", i));
    EXPECT_EQ(i, 12);
    std::uint32_t u = 0;
    // Converted without a check, -1 would become 4294967295.
    EXPECT_FALSE(engine::readMember(cmd, "neg", u));
    EXPECT_TRUE(engine::readMember(cmd, "frames", u));
    EXPECT_EQ(u, 12u);

    double d = 0;
    EXPECT_TRUE(engine::readMember(cmd, "x", d));
    EXPECT_EQ(d, 1.5);
    // A whole number may be read as a double, but 1.5 was not accepted as an int.
    EXPECT_TRUE(engine::readMember(cmd, "frames", d));
    EXPECT_EQ(d, 12.0);
    std::string s;
    EXPECT_FALSE(engine::readMember(cmd, "frames", s));
    EXPECT_TRUE(engine::readMember(cmd, "text", s));
    EXPECT_EQ(s, "a");
    EXPECT_EQ(engine::jsonText(cmd, "text"), "a");
    // A member that is not a string gives an empty text, so this call cannot tell it from an empty
    // string.
    EXPECT_EQ(engine::jsonText(cmd, "frames"), "");
    EXPECT_FALSE(engine::readMember(nlohmann::json::array(), "text", s)) << "not an object";
}

} // namespace
