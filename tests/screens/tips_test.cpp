// The tips panel shows two different tips of the first twelve, each with its own icon.
#include "shell_fixture.h"

#include "platform/random.h"

#include <set>

namespace {

// Redraws the tips panel 400 times and traces each shown text back to its number in the string
// table. From that number it checks that the two tips differ, lie in the drawn range and carry the
// matching icon. The platform has to be set up before the localization manager, whose table
// supplies the texts.
TEST(Tips, TwoDifferentTipsOfTheFirstTwelve) {
    shelltest::initPlatform();
    test_support::GameFixture g(shelltest::kDt);
    engine::Object::create("LocalizationManager")->addComponent<LocalizationManager>();
    auto* panel = engine::Object::create("Tips");
    auto* tips = panel->addComponent<Tooltip>();
    auto* lm = LocalizationManager::localizationManager.get();
    ASSERT_NE(lm, nullptr);
    for (int i = 0; i < Tooltip::kTips; ++i) {
        EXPECT_EQ(tips->tooltipStrings[static_cast<std::size_t>(i)], "tips_" + std::to_string(i));
        // Each icon gets its own name, so a picture paired with the wrong tip is noticed.
        tips->tooltipIcons[static_cast<std::size_t>(i)] = "icon" + std::to_string(i);
    }
    auto slot = [&](const char* name) { return engine::Object::create(name, panel); };
    tips->tooltipText1 = slot("Text1")->addComponent<engine::Label>();
    tips->tooltipText2 = slot("Text2")->addComponent<engine::Label>();
    tips->tooltipImage1 = slot("Image1")->addComponent<engine::Image>();
    tips->tooltipImage2 = slot("Image2")->addComponent<engine::Image>();

    // Which tip a text is, by the table.
    auto indexOf = [&](const std::string& text) {
        for (int i = 0; i < Tooltip::kTips; ++i)
            if (lm->GetLocalizedValue("tips_" + std::to_string(i)) == text) return i;
        // -1 marks a text that is no tip, and the ASSERT_GE checks below stop the test on it.
        return -1;
    };
    std::set<int> seen;
    // A fixed seed repeats the same draws on each run, so the final count does not depend on luck.
    engine::random().reseed(7);
    for (int n = 0; n < 400; ++n) {
        // Switching the panel off and on again is what makes it draw a new pair.
        panel->setActive(false);
        panel->setActive(true);
        const int a = indexOf(tips->tooltipText1->text), b = indexOf(tips->tooltipText2->text);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_NE(a, b);
        EXPECT_LT(a, Tooltip::kDrawn);
        EXPECT_LT(b, Tooltip::kDrawn);
        EXPECT_EQ(tips->tooltipImage1->sprite, "icon" + std::to_string(a));
        EXPECT_EQ(tips->tooltipImage2->sprite, "icon" + std::to_string(b));
        seen.insert(a);
        seen.insert(b);
    }
    // Every one of the twelve comes up in time.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Tooltip::kDrawn));
}

} // namespace
