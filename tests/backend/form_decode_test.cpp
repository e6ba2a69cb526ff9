// The decoders of the forms of "game/finish" and the word log, which read no JSON tree:
// they see what the tree of every other route sees, and refuse what it refuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "form_fields.h"
#include "platform/json_parse.h"
#include "word_log_decode.h"

namespace {

using namespace backend;
using nlohmann::json;

// The key is derived on first use and then shared, so the bodies built here and the decoders under
// test work with the same key and iv.
const FormKey& key() {
    static const FormKey k = formKey("a passphrase of the tests");
    return k;
}

// The body of a form whose encrypted text is plain, as it stands.
std::string bodyOf(std::string_view plain) {
    // URL encoding comes last because the encrypted text may hold characters such as "+" that a
    // form body would read differently. The decoders undo these steps in reverse.
    return "param=" + urlEncode(Sec{}.EncryptString(plain, key().key, key().iv));
}

// nested(3) gives "[[[]]]", that is, one level for each count.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST(FormTexts, RefusesWhatTheTreeRefusesAndReadsWhatItReads) {
    const std::string_view names[] = {"userId", "score"};
    // The rows hold no expected result, because decodeForm supplies it. The outer object is itself
    // one level, so kJsonMaxDepth - 1 arrays inside it reach the limit exactly and one more passes
    // it. The 15 bytes cannot fill whole blocks; the 32 bytes can, and so get as far as the
    // padding check.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"a form", bodyOf(R"({"userId":"u1","score":"10"})")},
        {"no param", "other=1"},
        {"a pair without =", "param"},
        {"two params", bodyOf("{}") + "&" + bodyOf("{}")},
        {"bad URL encoding", "param=%zz"},
        {"not Base64", "param=!!!!"},
        {"not whole blocks", "param=" + urlEncode(base64Encode(std::vector<std::uint8_t>(15, 1)))},
        {"bad padding", "param=" + urlEncode(base64Encode(std::vector<std::uint8_t>(32, 7)))},
        {"an array", bodyOf(R"(["userId","u1"])")},
        {"not JSON", bodyOf(R"({"userId":"u1",})")},
        {"a lone surrogate", bodyOf(R"({"userId":"\ud800"})")},
        {"nested to the limit", bodyOf(R"({"a":)" + nested(engine::kJsonMaxDepth - 1) + "}")},
        {"nested past the limit", bodyOf(R"({"a":)" + nested(engine::kJsonMaxDepth) + "}")},
        {"fields of other types", bodyOf(R"({"userId":5,"score":null})")},
        {"a repeated name", bodyOf(R"({"userId":"first","score":"1","userId":"last"})")},
        {"a nested member of the name", bodyOf(R"({"x":{"userId":"inner"},"score":"\u0031\u00e7"})")},
    };
    for (const auto& c : cases) {
        const DecodedForm tree = decodeForm(c.body, key());
        std::array<FormText, 2> texts;
        const FormError e = decodeFormTexts(c.body, key(), names, texts);
        // The error must be the same one, not merely some error, so a form with two faults has to
        // be refused for the same reason by both decoders.
        EXPECT_EQ(e, tree.error) << c.name;
        if (e != FormError::None) continue;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto it = tree.fields.find(names[i]);
            // A name counts as present when it is a string at the top level. The 5, the null and
            // the userId inside "x" therefore all read as absent, without making the form an
            // error.
            const bool isText = it != tree.fields.end() && it->is_string();
            EXPECT_EQ(texts[i].present, isText) << c.name << ": " << names[i];
            if (isText) {
                EXPECT_EQ(texts[i].value, it->get<std::string>()) << c.name << ": " << names[i];
            }
        }
    }
}

// The client escapes every control character; the tree stopped at the first NUL and took
// what came before it.
TEST(FormTexts, ANulByteAfterTheObjectIsRefused) {
    const std::string_view names[] = {"userId"};
    std::array<FormText, 1> texts;
    // The NULs are added as a counted string, because a plain literal would end at the first one.
    EXPECT_EQ(decodeFormTexts(bodyOf(std::string(R"({"userId":"u1"})") + std::string(3, '\0')), key(), names, texts),
              FormError::NotJsonObject);
}

TEST(FormTexts, AFailedDecryptionLeavesTheNextFormWhole) {
    const std::string_view names[] = {"userId"};
    std::array<FormText, 1> texts;
    // 48 bytes are whole blocks, so decryption runs and fails at its end, on the padding. The good
    // form that follows uses the same key and output array, and would show anything the failure
    // left behind.
    const std::string bad = "param=" + urlEncode(base64Encode(std::vector<std::uint8_t>(48, 9)));
    EXPECT_EQ(decodeFormTexts(bad, key(), names, texts), FormError::BadPadding);
    ASSERT_EQ(decodeFormTexts(bodyOf(R"({"userId":"u2"})"), key(), names, texts), FormError::None);
    EXPECT_EQ(texts[0].value, "u2");
}

// A valid record, which the cases below spoil one member at a time, so a refusal points to that
// member.
json record() {
    return {{"kelime", "KALEM"}, {"accepted", true}, {"cheated", false}, {"combo_val", 2},
            {"relative_ts", 12}, {"raw_pts", 40}, {"pts", 52.5}};
}

TEST(WordLogDecode, ReadsTheClientsRecordsAndNothingElse) {
    const auto with = [](const char* member, json value) {
        json r = record();
        r[member] = std::move(value);
        // The braces around r make "words" a list with one record.
        return json{{"user_id", "u1"}, {"game_id", "7"}, {"lang", "tr"}, {"words", {r}}}.dump();
    };
    const auto without = [](const char* member) {
        json r = record();
        r.erase(member);
        return json{{"user_id", "u1"}, {"words", {r}}}.dump();
    };
    // There are two levels of refusal. Data that is no JSON object gives no log at all, while a
    // fault inside "words" gives a log whose words are absent. Bounds are exclusive: -999'999 is
    // read and 1'000'000 is not. The value above the signed range is the largest unsigned 64-bit
    // number, which would turn into -1 if converted first and so slip under the bound.
    const struct {
        const char* name;
        std::string data;
        bool isObject;
        bool wordsRead;
    } cases[] = {
        {"a log", with("kelime", "ÇİĞDEM"), true, true},
        {"a negative whole number", with("relative_ts", -999'999), true, true},
        {"whole points", with("pts", 40), true, true},
        {"a word at the length limit", with("kelime", std::string(256, 'A')), true, true},
        {"not an object", "[1]", false, false},
        {"not JSON", R"({"words":[})", false, false},
        {"nested past the limit", R"({"a":)" + nested(engine::kJsonMaxDepth) + "}", false, false},
        {"no words", R"({"user_id":"u1"})", true, false},
        {"words not a list", R"({"words":{}})", true, false},
        {"a record not an object", R"({"words":[1]})", true, false},
        {"a word too long", with("kelime", std::string(257, 'A')), true, false},
        {"a word not a string", with("kelime", 5), true, false},
        {"accepted not a boolean", with("accepted", 1), true, false},
        {"a fraction for a whole number", with("combo_val", 1.5), true, false},
        {"a whole number at its bound", with("raw_pts", 1'000'000), true, false},
        {"a whole number above the signed range", with("raw_pts", 18'446'744'073'709'551'615ULL), true, false},
        {"points not a number", with("pts", "5"), true, false},
        {"a member missing", without("cheated"), true, false},
        {"too many records", json{{"words", json::array()}}.dump().insert(10, [] {
             // Position 10 of {"words":[]} lies between the brackets, so the records built here
             // land inside the list.
             std::string list;
             // Counting up to and including the limit makes one record too many.
             for (std::size_t i = 0; i <= words::kMaxLoggedWords; ++i) list += (i ? "," : "") + record().dump();
             return list;
         }()), true, false},
    };
    for (const auto& c : cases) {
        // The decoder works on a copy, so the tree parses below read the case's text as written
        // whatever happens to the argument.
        std::string data = c.data;
        const auto log = decodeWordLog(data);
        ASSERT_EQ(log.has_value(), c.isObject) << c.name;
        // The tree agrees on what is a JSON object.
        EXPECT_EQ(engine::parseJson(c.data, engine::JsonShape::Object).ok(), c.isObject) << c.name;
        if (!log) continue;
        EXPECT_EQ(log->words.has_value(), c.wordsRead) << c.name;
        if (!log->words) continue;
        const json tree = json::parse(c.data);
        ASSERT_EQ(log->words->size(), 1U) << c.name;
        const json& r = tree["words"][0];
        const words::LoggedWord& w = log->words->front();
        EXPECT_EQ(w.kelime, r["kelime"].get<std::string>()) << c.name;
        EXPECT_EQ(w.accepted, r["accepted"].get<bool>()) << c.name;
        EXPECT_EQ(w.comboVal, r["combo_val"].get<int>()) << c.name;
        EXPECT_EQ(w.relativeTs, r["relative_ts"].get<int>()) << c.name;
        EXPECT_EQ(w.rawPts, r["raw_pts"].get<int>()) << c.name;
        // Exact comparison of doubles works here because 52.5 and 40 have exact binary forms.
        EXPECT_EQ(w.pts, r["pts"].get<double>()) << c.name;
        EXPECT_EQ(log->userId, "u1") << c.name;
    }
}

// The client writes no such number; the tree read it as a fraction, and the log then did
// not replay either.
TEST(WordLogDecode, AWholeNumberPast64BitsMakesTheLogMalformed) {
    // The number has 24 digits, while the largest unsigned 64-bit value has 20. It stands outside
    // the words, yet the whole log is refused and not just one field.
    std::string data = R"({"user_id":"u1","app_version":123456789012345678901234,"words":[]})";
    EXPECT_FALSE(decodeWordLog(data));
}

TEST(WordLogDecode, TextsOfOtherTypesAreEmptyAndTheLastOfANameCounts) {
    // The number in "game_id" reads as an empty text and leaves the log valid. For "words" the
    // later [] replaces the 5, which alone would have left the words absent.
    std::string data = R"({"user_id":"first","game_id":7,"lang":"en","user_id":"last","words":5,"words":[]})";
    const auto log = decodeWordLog(data);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->userId, "last");
    EXPECT_EQ(log->gameId, "");
    EXPECT_EQ(log->lang, "en");
    // An empty list is present with no records, which differs from words that could not be read.
    ASSERT_TRUE(log->words);
    EXPECT_TRUE(log->words->empty());
}

}  // namespace
