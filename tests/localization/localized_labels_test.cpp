// The language choice at start, lookups, broken text tables and the labels.
#include "screens/shell_fixture.h"

#include "localization/localized_labels.h"
#include "platform/log.h"

#include <fstream>

namespace {

// Creates a LocalizationManager on a prepared platform and reads back its language, its text map
// and the stored preferences. Every test calls initPlatform and sets any preferences before the
// manager exists, because the manager picks its language while it is being added. Broken tables
// and letter sequences are written to temporary resource folders. The label test hides and shows
// objects, since being shown is what makes a label read the table.
struct Start {
    const char* name;
    const char* system;
    int firstPlay;          // -1: not stored
    const char* lang;       // nullptr: not stored
    const char* expected;
};

class LanguageChoice : public ::testing::TestWithParam<Start> {};

TEST_P(LanguageChoice, AtStart) {
    const Start& c = GetParam();
    shelltest::initPlatform(c.system);
    // A preference the row marks as not stored is left out altogether, which differs from storing
    // an empty one: the last row stores an empty language and gets English on a Turkish system.
    if (c.firstPlay >= 0) engine::prefs().setInt("firstPlay", c.firstPlay);
    if (c.lang) engine::prefs().setString("lang", c.lang);
    engine::Engine e;
    auto* lm = engine::Object::create("L")->addComponent<LocalizationManager>();
    // Ready as soon as the component is added; no frame has run.
    EXPECT_TRUE(lm->GetIsReady());
    EXPECT_EQ(lm->currentLanguage, c.expected);
    // The choice is written back and firstPlay becomes 1, so the next start goes by the stored
    // language and no longer by the system's.
    EXPECT_EQ(engine::prefs().getString("lang"), c.expected);
    EXPECT_EQ(engine::prefs().getInt("firstPlay", 0), 1);
    EXPECT_EQ(lm->GetLocalizedValue("msg_soon"), std::string(c.expected) == "en" ? "Coming soon!" : lm->localizedText["msg_soon"]);
}

const Start kStarts[] = {
    {"FirstStartTurkishSystem", "tr", -1, nullptr, "tr"},
    {"FirstStartOtherSystem", "en", -1, nullptr, "en"},
    {"LaterStartStoredTurkish", "en", 1, "tr", "tr"},
    {"LaterStartStoredEnglish", "tr", 1, "en", "en"},
    {"LaterStartEmptyLangIsEnglish", "tr", 1, "", "en"},
};
// The row's name becomes part of the test's name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Localization, LanguageChoice, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Localization, LookupsAndSecondCopy) {
    shelltest::initPlatform("tr");
    engine::Engine e;
    auto* lm = engine::Object::create("L")->addComponent<LocalizationManager>();
    ASSERT_EQ(lm->currentLanguage, "tr");
    EXPECT_EQ(lm->GetLocalizedValue("no_such_key"), "Localized text not found");
    // A key with an empty value is found and gives the empty text; only an absent key gives the
    // not-found message.
    lm->localizedText["empty"] = "";
    EXPECT_EQ(lm->GetLocalizedValue("empty"), "");
    EXPECT_NE(lm->GetLocalizedValue("msg_soon"), "Localized text not found");

    // A later copy goes, and the live one chooses the stored language again.
    lm->LoadLocalizedText("en");
    // The loaded language is now English and the stored one Turkish, so ending on Turkish proves
    // that the second copy made the live one choose again.
    engine::prefs().setString("lang", "tr");
    auto* second = engine::Object::create("L2");
    second->addComponent<LocalizationManager>();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(LocalizationManager::localizationManager.get(), lm);
    EXPECT_EQ(lm->currentLanguage, "tr");
}

TEST(Localization, BrokenTableFallsBackToTheOtherLanguage) {
    struct Case {
        const char* name;
        const char* trText;    // nullptr: file missing
        const char* why;
    };
    const Case cases[] = {
        {"missing", nullptr, "missing"},
        {"notJson", "{\"items\": [", "not valid JSON"},
        {"repeatedKey", R"({"items":[{"key":"a","value":"1"},{"key":"a","value":"2"}]})", "occurs twice"},
        {"wrongShape", R"({"items":[{"key":"a"}]})", "item 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = shelltest::tempDir(std::string("res-") + c.name);
        // Only the English table is intact in this folder, so the Turkish system language has to
        // fall back to it.
        std::filesystem::copy_file(std::string(QOR_RESOURCES_DIR) + "/localizedText_en", dir / "localizedText_en");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the manager reads it.
        if (c.trText) std::ofstream(dir / "localizedText_tr") << c.trText;
        shelltest::initPlatform("tr", dir.string());
        engine::Engine e;
        auto* lm = engine::Object::create("L")->addComponent<LocalizationManager>();
        EXPECT_TRUE(lm->GetIsReady());
        EXPECT_EQ(lm->currentLanguage, "en");
        EXPECT_EQ(lm->GetLocalizedValue("msg_soon"), "Coming soon!");
        const std::string log = engine::lastLogProblem();
        // The log must name both the file and the reason, so a broken table can be found from the
        // message alone.
        EXPECT_NE(log.find("localizedText_tr"), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        // A failed switch later keeps the table that is loaded.
        lm->LoadLocalizedText("tr");
        EXPECT_EQ(lm->currentLanguage, "en");
        EXPECT_EQ(lm->GetLocalizedValue("msg_soon"), "Coming soon!");
    }
}

TEST(Localization, LabelsTakeTheLanguageWhenShown) {
    shelltest::initPlatform("en");
    engine::Engine e;
    auto* managers = engine::Object::create("Managers");
    managers->addComponent<LocalizationManager>();
    auto* login = managers->addComponent<LoginManager>();
    login->onlineUsers = "12";
    auto* lm = LocalizationManager::localizationManager.get();
    // The token stands twice in the text, so replacing only the first one would fail the test.
    lm->localizedText["online"] = "{{kisi}} online, {{kisi}} playing";

    auto* text = engine::Object::create("Text");
    // Inactive from the start, so the key can be set before the component first looks up its text.
    text->setActive(false);
    auto* label = text->addComponent<engine::Label>();
    text->addComponent<LocalizedText>()->key = "msg_soon";
    auto* count = engine::Object::create("Count");
    count->setActive(false);
    auto* countLabel = count->addComponent<engine::Label>();
    count->addComponent<OnlineCountLocalized>()->key = "online";
    auto* flag = engine::Object::create("Flag");
    flag->setActive(false);
    auto* flagImage = flag->addComponent<engine::Image>();
    auto* check = flag->addComponent<CheckFlagSprite>();
    check->trFlag = "flag_tr";
    check->enFlag = "flag_en";

    // Becoming active is the moment at which all three read the language.
    for (auto* o : {text, count, flag}) o->setActive(true);
    EXPECT_EQ(label->text, "Coming soon!");
    EXPECT_EQ(countLabel->text, "12 online, 12 playing");
    EXPECT_EQ(flagImage->sprite, "flag_en");

    lm->LoadLocalizedText("tr");
    EXPECT_EQ(flagImage->sprite, "flag_en") << "labels change only when shown again";
    flag->setActive(false);
    flag->setActive(true);
    EXPECT_EQ(flagImage->sprite, "flag_tr");
}

TEST(Localization, LetterSequencesFollowTheLanguage) {
    const auto dir = shelltest::tempDir("seq");
    // The folder replaces the resource folder as a whole, so the text tables have to be there as
    // well.
    for (const char* f : {"localizedText_tr", "localizedText_en"})
        std::filesystem::copy_file(std::string(QOR_RESOURCES_DIR) + "/" + f, dir / f);
    // Binary mode keeps the line ends as written. The text mixes CRLF, LF, blank lines and a last
    // line without an end, and must still give exactly three sequences without a stray carriage
    // return.
    std::ofstream(dir / "oyunlar_tr", std::ios::binary) << "ABC\r\n\r\nÇĞI\n\nDEF";
    std::ofstream(dir / "oyunlar_en", std::ios::binary) << "XYZ\n";
    for (const char* lang : {"tr", "en"}) {
        SCOPED_TRACE(lang);
        shelltest::initPlatform(lang, dir.string());
        shelltest::Shell s;
        s.frames(1);
        EXPECT_EQ(s.gm->queueStringArrayTR, (std::vector<std::string>{"ABC", "ÇĞI", "DEF"}));
        EXPECT_EQ(s.gm->queueStringArrayEN, (std::vector<std::string>{"XYZ"}));
        // Both lists are loaded whatever the language is; only the list in use follows it.
        EXPECT_EQ(s.gm->queueStringArray, std::string(lang) == "tr" ? s.gm->queueStringArrayTR : s.gm->queueStringArrayEN);
    }
}

} // namespace
