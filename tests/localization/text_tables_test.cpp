// Checks the shipped text tables "localizedText_tr" and "localizedText_en": their shape,
// that both hold the same keys, that every key the code looks up is there, and that
// placeholders the code fills in appear in both languages alike.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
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

struct TextTable {
    std::vector<std::pair<std::string, std::string>> items;  // In file order
    std::string error;                                        // Empty when the file loaded
};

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
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) {
        table.error = "not valid JSON";
        return table;
    }
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("items") || !doc["items"].is_array()) {
        table.error = R"(top level must be {"items":[...]})";
        return table;
    }
    for (std::size_t i = 0; i < doc["items"].size(); ++i) {
        const auto& item = doc["items"][i];
        if (!item.is_object() || item.size() != 2 || !item.contains("key") || !item.contains("value") ||
            !item["key"].is_string() || !item["value"].is_string()) {
            table.error = "item " + std::to_string(i) + R"( must be {"key":string,"value":string})";
            return table;
        }
        table.items.emplace_back(item["key"].get<std::string>(), item["value"].get<std::string>());
    }
    return table;
}

[[nodiscard]] std::map<std::string, std::string> asMap(const TextTable& table) {
    return {table.items.begin(), table.items.end()};
}

// Every "{{name}}" token of a text, sorted, repeats kept.
[[nodiscard]] std::vector<std::string> placeholders(const std::string& text) {
    static const std::regex token(R"(\{\{([^{}]*)\}\})");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Keys the game's code looks up by name; the scene's own label keys come on top.
constexpr std::string_view kKeysUsedByCode[] = {
    // Toasts and messages of the game flow, jokers and screens
    "connection_failed", "msg_soon", "popup_message_resume_game_finished",
    "popup_message_game_cannot_started", "popup_message_score_cannot_send",
    "popup_message_score_table_cannot_receive", "popup_message_score_cheat",
    "popup_message_joker_hack", "popup_message_tile_limit",
    // Invitation link
    "popup_message_share_game_link_tittle", "popup_message_share_game_link_description",
    "popup_message_share_game_link_error", "popup_message_share_game_link_copied",
    "popup_message_share_game_body", "popup_message_share_game_tittle",
    // Start-up screen and sign-in
    "splash_login_msg", "splash_continue_text", "splash_load_dict_msg", "splash_load_game_msg",
    "login_err_anonymous", "login_err_update_required", "login_err_general", "login_success_general",
    // E-mail and Facebook forms
    "mail_login_err_wrong_pass", "mail_login_err_block_requests", "mail_login_err_empty_pass",
    "mail_login_err_empty_mail", "mail_login_err_mail_format", "mail_login_err_pass_format",
    "mail_login_err_general", "mail_login_err_reset_pass_mail", "mail_login_err_facebook_connect",
    "mail_login_success_mail_register", "mail_login_success_reset_pass_mail",
    "mail_login_success_facebook_register", "popup_mail_login_sifre_login_text",
    "popup_mail_login_sifre_register_text", "EP3", "EP5",
    // Name change
    "popup_change_name_err_used", "popup_change_name_err_char_count", "popup_change_name_err_format",
    "popup_change_name_err_general", "popup_change_name_success",
    // Score sending screen and word tiles
    "send_score_gonderiliyor", "send_score_hesaplaniyor", "send_score_aliniyor",
    "send_score_longest", "send_score_best_value",
    // Tips panel
    "tips_0", "tips_1", "tips_2", "tips_3", "tips_4", "tips_5", "tips_6", "tips_7", "tips_8",
    "tips_9", "tips_10", "tips_11", "tips_12", "tips_13",
};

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
};

const std::set<std::string> kKnownPlaceholders = {"kisi", "joker", "score", "name", "puan", "link"};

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
        EXPECT_TRUE(seen.insert(key).second) << "repeated key " << key;
    }
}

TEST_P(TextTableFile, HasNoEmptyKeyOrValue) {
    const auto table = loadTable(GetParam());
    ASSERT_EQ(table.error, "");
    for (const auto& [key, value] : table.items) {
        EXPECT_FALSE(key.empty());
        EXPECT_NE(value.find_first_not_of(" \t\r\n"), std::string::npos) << "empty value for " << key;
    }
}

TEST_P(TextTableFile, HoldsEveryKeyTheCodeLooksUp) {
    const auto map = asMap(loadTable(GetParam()));
    for (const auto key : kKeysUsedByCode) {
        EXPECT_TRUE(map.contains(std::string(key))) << "missing " << key;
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
        EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << key << ": stray brace in \"" << value << '"';
    }
}

TEST_P(TextTableFile, CarriesThePlaceholdersTheCodeFillsIn) {
    const auto map = asMap(loadTable(GetParam()));
    for (const auto& [key, wanted] : kFilledPlaceholders) {
        const auto it = map.find(std::string(key));
        ASSERT_NE(it, map.end()) << "missing " << key;
        auto found = placeholders(it->second);
        found.erase(std::unique(found.begin(), found.end()), found.end());
        EXPECT_EQ(found, wanted) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextTableFile, ::testing::Values("tr", "en"),
                         [](const auto& info) { return info.param; });

TEST(TextTables, BothLanguagesHoldTheSameKeys) {
    const auto tr = asMap(loadTable("tr"));
    const auto en = asMap(loadTable("en"));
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
    ASSERT_FALSE(tr.empty());
    for (const auto& [key, value] : tr) {
        const auto it = en.find(key);
        if (it != en.end()) {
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
        ASSERT_TRUE(tr.contains(key) && en.contains(key)) << "missing " << key;
        EXPECT_NE(tr.at(key).find(c.turkish), std::string::npos) << key;
        EXPECT_NE(en.at(key).find(c.english), std::string::npos) << key;
        EXPECT_EQ(tr.at(key).find(c.english), std::string::npos) << key << " names the English word";
        EXPECT_EQ(en.at(key).find(c.turkish), std::string::npos) << key << " names the Turkish word";
    }
    for (int step = 0; step < 20; ++step) {
        const auto key = "tutorial_step_" + std::to_string(step);
        EXPECT_TRUE(tr.contains(key) && en.contains(key)) << "missing " << key;
    }
}

}  // namespace
