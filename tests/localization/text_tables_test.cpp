// Checks the shipped text tables "localizedText_tr" and "localizedText_en": their shape,
// that both hold the same keys, that every key the code looks up is there, and that
// placeholders the code fills in appear in both languages alike.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Reads the shipped JSON tables and holds them against each other and against the game's C++
// sources. loadTable keeps the items in file order, so repeated keys stay visible until asMap
// folds them for lookups. keysInSources scans the source folders for string literals shaped like
// text keys, and hand-kept lists below cover what such a scan cannot decide. The parameterized
// tests run once per language, and the plain ones compare the two tables.
struct TextTable {
    std::vector<std::pair<std::string, std::string>> items;  // In file order
    std::string error;                                        // Empty when the file loaded
};

// Stops at the first fault and describes it in error, so callers must check error before they rely
// on items: those read before the fault stay in the list.
[[nodiscard]] TextTable loadTable(const std::string& lang) {
    TextTable table;
    const std::string path = std::string(QOR_RESOURCES_DIR) + "/localizedText_" + lang;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        table.error = "cannot open " + path;
        return table;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value, which the next line
    // tests.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) {
        table.error = "not valid JSON";
        return table;
    }
    // The order matters: the checks short-circuit, so "items" is read only once it is known to
    // exist. The size check also rejects extra top-level members.
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("items") || !doc["items"].is_array()) {
        table.error = R"(top level must be {"items":[...]})";
        return table;
    }
    for (std::size_t i = 0; i < doc["items"].size(); ++i) {
        const auto& item = doc["items"][i];
        // Exactly the two string members are allowed, so an additional field is an error as well.
        if (!item.is_object() || item.size() != 2 || !item.contains("key") || !item.contains("value") ||
            !item["key"].is_string() || !item["value"].is_string()) {
            table.error = "item " + std::to_string(i) + R"( must be {"key":string,"value":string})";
            return table;
        }
        table.items.emplace_back(item["key"].get<std::string>(), item["value"].get<std::string>());
    }
    return table;
}

// Repeated keys fold into one entry here, so the test for repeats works on the item list.
[[nodiscard]] std::map<std::string, std::string> asMap(const TextTable& table) {
    return {table.items.begin(), table.items.end()};
}

// Every "{{name}}" token of a text, sorted, repeats kept.
[[nodiscard]] std::vector<std::string> placeholders(const std::string& text) {
    // The group captures the name without its braces. "{{oyuncu}} - {{kelime}}" gives kelime and
    // oyuncu after the sort.
    static const std::regex token(R"(\{\{([^{}]*)\}\})");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    // Sorted because the two languages may put the same tokens in a different order.
    std::sort(found.begin(), found.end());
    return found;
}

// The game's source folders, where every text key it shows is written out: the build's
// list, so that a new folder is read too.
[[nodiscard]] std::vector<std::string> gameFolders() {
    std::vector<std::string> out;
    std::string_view list = QOR_GAME_DIRS;
    while (!list.empty()) {
        const auto comma = list.find(',');
        // For "a,b" this takes "a" and then "b". Without a comma left, find returns npos and
        // substr takes the whole rest.
        out.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return out;
}

// Lower-case words joined by underscores are text keys, but for these names of other
// kinds: analytics events, parameters and content types, resource names, the social
// sign-in's permission names and a scene object.
const std::set<std::string> kNotTextKeys = {"error_code", "error_type", "pratik_modu_giris", "pratik_modu_puan",
                                            "oyunlar_tr", "oyunlar_en", "words_v", "sign_up", "sign_up_method",
                                            "public_profile", "shr_ui_helper"};

// Keys that the code takes from a reply rather than writing them out.
constexpr std::string_view kKeysFromReplies[] = {"EP3", "EP5"};

// Both maps are filled with emplace, so the file kept for a key is the first one that named it.
struct SourceKeys {
    std::map<std::string, std::string> keys;      // key -> a file that names it
    std::map<std::string, std::string> prefixes;  // "tips_" of "tips_" + n -> a file
};

// Every text key the sources name, and the prefixes of the keys they compose.
[[nodiscard]] SourceKeys keysInSources() {
    // Matches quoted lower-case words with at least one underscore between parts.
    // "menu_online_count" is a whole key, while the final underscore of "tutorial_step_" lands in
    // the second group and marks a prefix.
    static const std::regex literal(R"re("([a-z][a-z0-9]*(?:_[a-z0-9]+)+)(_?)")re");
    SourceKeys out;
    const auto folders = gameFolders();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A short folder
    // list would otherwise shrink the search unnoticed.
    EXPECT_GE(folders.size(), 10u) << QOR_GAME_DIRS;
    for (const auto& folder : folders) {
        // Not recursive: a nested folder is read only if the build's list names it.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QOR_SOURCE_DIR) / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const std::string src = text.str();
            const std::string where = folder + "/" + entry.path().filename().string();
            for (auto it = std::sregex_iterator(src.begin(), src.end(), literal); it != std::sregex_iterator(); ++it) {
                const std::string name = (*it)[1].str();
                if ((*it)[2].length() > 0) out.prefixes.emplace(name + "_", where);
                else if (!kNotTextKeys.contains(name)) out.keys.emplace(name, where);
            }
        }
    }
    return out;
}

// Placeholders that the showing code replaces, so the text must carry them.
const std::vector<std::pair<std::string_view, std::vector<std::string>>> kFilledPlaceholders = {
    {"popup_change_name_success", {"name"}},
    {"send_score_longest", {"puan"}},
    {"send_score_best_value", {"puan"}},
    {"popup_message_share_game_body", {"link"}},
    {"menu_online_count", {"kisi"}},
    {"popup_ref_joker_text", {"joker", "kisi"}},
    {"popup_daily_joker_text", {"joker"}},
    {"result_share_text", {"score"}},
    {"review_longest", {"kelime", "oyuncu"}},
    {"review_top", {"kelime", "oyuncu", "puan"}},
    {"result_percentile", {"oyuncu", "yuzde"}},
    {"meaning_none", {"kelime"}},
};

// A new placeholder name has to be added here, or the test for known placeholders fails in each
// language that uses it.
const std::set<std::string> kKnownPlaceholders = {"kisi", "joker", "score", "name", "puan", "link",
                                                  "min", "max", "kelime", "oyuncu", "yuzde"};

class TextTableFile : public ::testing::TestWithParam<std::string> {};

TEST_P(TextTableFile, LoadsAsItemsOfKeyAndValue) {
    const auto table = loadTable(GetParam());
    ASSERT_EQ(table.error, "");
    EXPECT_FALSE(table.items.empty());
}

TEST_P(TextTableFile, HoldsEachKeyOnce) {
    const auto table = loadTable(GetParam());
    ASSERT_EQ(table.error, "");
    std::set<std::string> seen;
    for (const auto& [key, value] : table.items) {
        // insert reports false in second when the key is already in the set.
        EXPECT_TRUE(seen.insert(key).second) << "repeated key " << key;
    }
}

TEST_P(TextTableFile, HasNoEmptyKeyOrValue) {
    const auto table = loadTable(GetParam());
    ASSERT_EQ(table.error, "");
    for (const auto& [key, value] : table.items) {
        EXPECT_FALSE(key.empty());
        // A value made up only of spaces, tabs or line ends counts as empty.
        EXPECT_NE(value.find_first_not_of(" \t\r\n"), std::string::npos) << "empty value for " << key;
    }
}

TEST_P(TextTableFile, HoldsEveryKeyTheCodeLooksUp) {
    const auto map = asMap(loadTable(GetParam()));
    const SourceKeys used = keysInSources();
    // An empty search result would make the loops below pass without checking anything.
    ASSERT_GT(used.keys.size(), 50u) << "the sources were not found";
    for (const auto& [key, file] : used.keys) {
        EXPECT_TRUE(map.contains(key)) << "missing " << key << " (named in " << file << ")";
    }
    for (const auto key : kKeysFromReplies) {
        EXPECT_TRUE(map.contains(std::string(key))) << "missing " << key;
    }
    for (const auto& [prefix, file] : used.prefixes) {
        // lower_bound finds the first key not less than the prefix. If any key starts with the
        // prefix, this one does: "tutorial_step_" leads to "tutorial_step_0".
        const auto at = map.lower_bound(prefix);
        EXPECT_TRUE(at != map.end() && at->first.starts_with(prefix))
            << "no key starts with " << prefix << " (composed in " << file << ")";
    }
}

TEST_P(TextTableFile, UsesOnlyWellFormedKnownPlaceholders) {
    const auto table = loadTable(GetParam());
    ASSERT_EQ(table.error, "");
    static const std::regex token(R"(\{\{[^{}]*\}\})");
    for (const auto& [key, value] : table.items) {
        for (const auto& name : placeholders(value)) {
            EXPECT_TRUE(kKnownPlaceholders.contains(name)) << key << ": unknown {{" << name << "}}";
        }
        // Braces left after removing the tokens mean a mistyped placeholder.
        const auto rest = std::regex_replace(value, token, "");
        // "{{kisi} online" holds no full token, so the loop above does not see it, but its braces
        // are still there to be found.
        EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << key << ": stray brace in \"" << value << '"';
    }
}

TEST_P(TextTableFile, CarriesThePlaceholdersTheCodeFillsIn) {
    const auto map = asMap(loadTable(GetParam()));
    for (const auto& [key, wanted] : kFilledPlaceholders) {
        const auto it = map.find(std::string(key));
        // Stops here, because the iterator is dereferenced next.
        ASSERT_NE(it, map.end()) << "missing " << key;
        auto found = placeholders(it->second);
        // unique drops only neighbouring repeats and relies on the sorted order. A text may use a
        // placeholder twice and still match.
        found.erase(std::unique(found.begin(), found.end()), found.end());
        // An exact comparison, so a surplus placeholder fails too. The wanted names have to be
        // listed in alphabetical order to match the sorted ones.
        EXPECT_EQ(found, wanted) << key;
    }
}

// The language code is both the suffix of the table's file name and the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Languages, TextTableFile, ::testing::Values("tr", "en"),
                         [](const auto& info) { return info.param; });

TEST(TextTables, BothLanguagesHoldTheSameKeys) {
    const auto tr = asMap(loadTable("tr"));
    const auto en = asMap(loadTable("en"));
    // Both directions are needed: one loop alone would miss keys that exist only in the other
    // table.
    for (const auto& [key, value] : tr) {
        EXPECT_TRUE(en.contains(key)) << key << " is only in the Turkish table";
    }
    for (const auto& [key, value] : en) {
        EXPECT_TRUE(tr.contains(key)) << key << " is only in the English table";
    }
}

TEST(TextTables, PlaceholdersMatchAcrossLanguages) {
    const auto tr = asMap(loadTable("tr"));
    const auto en = asMap(loadTable("en"));
    // Guards the loop, which would pass on an empty table.
    ASSERT_FALSE(tr.empty());
    for (const auto& [key, value] : tr) {
        const auto it = en.find(key);
        // A key missing from English is skipped here; the test before this one reports it.
        if (it != en.end()) {
            // Repeats count in this comparison: a token used twice in one language must be used
            // twice in the other.
            EXPECT_EQ(placeholders(value), placeholders(it->second)) << key;
        }
    }
}

// The tutorial feeds each language its own words; the step texts must name those.
TEST(TextTables, TutorialStepsNameTheWordsOfTheirLanguage) {
    struct Case {
        std::string_view key, turkish, english;
    };
    constexpr Case cases[] = {
        {"tutorial_step_6", "ÖZ", "ZIP"},          {"tutorial_step_9", "KALEM", "WATER"},
        {"tutorial_step_10", "JANDARMA", "MAXIMIZE"}, {"tutorial_step_12", "JANDARMA", "MAXIMIZE"},
        {"tutorial_step_14", "VİDA", "BYTE"},
    };
    const auto tr = asMap(loadTable("tr"));
    const auto en = asMap(loadTable("en"));
    for (const auto& c : cases) {
        const std::string key(c.key);
        // Checked first, because at() throws on a missing key.
        ASSERT_TRUE(tr.contains(key) && en.contains(key)) << "missing " << key;
        EXPECT_NE(tr.at(key).find(c.turkish), std::string::npos) << key;
        EXPECT_NE(en.at(key).find(c.english), std::string::npos) << key;
        // Looking for the other language's word as well catches a step text pasted into the wrong
        // table.
        EXPECT_EQ(tr.at(key).find(c.english), std::string::npos) << key << " names the English word";
        EXPECT_EQ(en.at(key).find(c.turkish), std::string::npos) << key << " names the Turkish word";
    }
    // Steps 0 to 19 must all exist, without a gap, in both tables.
    for (int step = 0; step < 20; ++step) {
        const auto key = "tutorial_step_" + std::to_string(step);
        EXPECT_TRUE(tr.contains(key) && en.contains(key)) << "missing " << key;
    }
}

}  // namespace
