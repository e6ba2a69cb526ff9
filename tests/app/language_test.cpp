// The language switch as a player makes it, through the driver on the real client:
// the flag, the language popup, and the next start of the app.
#include "client_process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using nlohmann::json;

std::string textAt(ClientProcess& qor, const std::string& path) {
    const json r = qor.send({{"cmd", "find"}, {"path", path}});
    return r.value("ok", false) ? r["object"].value("text", "") : "<nothing at " + path + ">";
}

void advance(ClientProcess& qor, double seconds) { qor.send({{"cmd", "advance"}, {"seconds", seconds}}); }

// Without a network the start screen offers to go on offline once the dictionary is in.
void continueOffline(ClientProcess& qor) {
    advance(qor, 4);
    ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/ContinueButton"}})["ok"]);
    advance(qor, 1);
}

TEST(LanguageSwitch, OfflineToEnglishAndStillEnglishAfterARestart) {
    const test_support::TempDir kept("qor-language-kept");
    ASSERT_TRUE(kept.ok());
    {
        ClientProcess qor({"--lang", "tr", "--offline"});
        continueOffline(qor);
        ASSERT_EQ(textAt(qor, "Canvas/Menu/Practice/Text"), "Pratik");
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "LocalizationManager.currentLanguage"}})["value"], "tr");
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "TooltipManager.langOpened"}})["value"], false);

        ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/Menu/TopBar/Language"}})["ok"]);
        advance(qor, 0.6);
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "popup"}})["value"], "LanguagePopupBase");
        EXPECT_EQ(qor.send({{"cmd", "setting"}, {"key", "langOpened"}})["value"], 1);
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "TooltipManager.langOpened"}})["value"], true);

        ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/LanguagePopupBase/Base/Dialog/English"}})["ok"]);
        advance(qor, 2);
        EXPECT_TRUE(qor.send({{"cmd", "get"}, {"name", "popup"}})["value"].is_null()) << "the popup closes";
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "LocalizationManager.currentLanguage"}})["value"], "en");
        EXPECT_EQ(textAt(qor, "Canvas/Menu/Practice/Text"), "Practice");
        // Offline, the redrawn menu says so in the new language, counting nobody.
        EXPECT_EQ(textAt(qor, "Canvas/Menu/TopBar/Player/OnlineCount"), "Offline");
        EXPECT_EQ(qor.send({{"cmd", "setting"}, {"key", "lang"}})["value"], "en");
        std::filesystem::copy(qor.dataDir(), kept.path(), std::filesystem::copy_options::recursive);
        qor.finish();
    }
    // The device still says Turkish; the stored choice wins.
    ClientProcess again({"--lang", "tr", "--offline", "--data-dir", kept.path().string()});
    continueOffline(again);
    EXPECT_EQ(again.send({{"cmd", "get"}, {"name", "LocalizationManager.currentLanguage"}})["value"], "en");
    EXPECT_EQ(textAt(again, "Canvas/Menu/Practice/Text"), "Practice");
    again.finish();
}

} // namespace
