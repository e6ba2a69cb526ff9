// The automation protocol through a real pipe to a headless client.
#include "client_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using nlohmann::json;

// Drives a headless client by JSON lines, one answer per command, and checks both the answers and
// what stays on disk. The first test walks through the commands in a single session, where later
// checks count on earlier input. The others send malformed lines, start on a settings file that
// can't be read, and carry a setting from one process to the next through a copied data folder.
TEST(Automation, RoundTripOfEveryCommand) {
    ClientProcess qor({"--scene", "demo", "--seed", "7"});
    json r = qor.send({{"cmd", "advance"}, {"frames", 10}});
    ASSERT_TRUE(r["ok"]);
    EXPECT_EQ(r["frame"], 10);

    r = qor.send({{"cmd", "objects"}});
    ASSERT_TRUE(r["ok"]);
    // Without this flag the loop would pass silently if the button were missing from the list.
    bool sawButton = false;
    for (auto& o : r["objects"])
        if (o["path"] == "Canvas/Card/Button") {
            sawButton = true;
            EXPECT_EQ(o["interactable"], true);
            EXPECT_EQ(o["rect"].size(), 4u);
        }
    EXPECT_TRUE(sawButton);

    r = qor.send({{"cmd", "find"}, {"name", "Subtitle"}});
    ASSERT_TRUE(r["ok"]);
    EXPECT_NE(r["object"]["text"].get<std::string>().find("İstanbul"), std::string::npos);

    EXPECT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/Card/Button"}})["ok"]);
    // The rect is read as x, y, width, height, and the press goes to its centre: 100, 40, 60, 20
    // gives x 130 and y 50.
    const json pos = qor.send({{"cmd", "find"}, {"path", "Canvas/Card/Button"}})["object"]["rect"];
    const int x = pos[0].get<int>() + pos[2].get<int>() / 2, y = pos[1].get<int>() + pos[3].get<int>() / 2;
    EXPECT_TRUE(qor.send({{"cmd", "press"}, {"x", x}, {"y", y}})["ok"]);
    // A drag of two pixels must still count as a click on release.
    EXPECT_TRUE(qor.send({{"cmd", "drag"}, {"x", x + 2}, {"y", y}})["ok"]);
    EXPECT_TRUE(qor.send({{"cmd", "release"}, {"x", x + 2}, {"y", y}})["ok"]);
    // One click from the tap and one from the press and release make two.
    EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "demo.clicks"}})["value"], 2);
    EXPECT_EQ(qor.send({{"cmd", "find"}, {"name", "Count"}})["object"]["text"], "Dokunuş: 2");

    EXPECT_TRUE(qor.send({{"cmd", "back"}})["ok"]);
    EXPECT_TRUE(qor.send({{"cmd", "setting"}, {"key", "soundOn"}, {"int", 0}})["ok"]);
    // Without a value the command reads the setting; with one it writes and answers the new value.
    EXPECT_EQ(qor.send({{"cmd", "setting"}, {"key", "soundOn"}})["value"], 0);
    EXPECT_EQ(qor.send({{"cmd", "setting"}, {"key", "lang"}, {"string", "en"}})["value"], "en");
    // A key that was never stored is still a successful read, answered with null.
    EXPECT_TRUE(qor.send({{"cmd", "setting"}, {"key", "absent"}})["value"].is_null());

    const std::string shot = qor.dataDir() + "/shot.png";
    r = qor.send({{"cmd", "screenshot"}, {"file", shot}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    EXPECT_TRUE(qor.send({{"cmd", "quit"}})["ok"]);
    EXPECT_EQ(qor.finish(), 0);
}

TEST(Automation, ErrorsAnswerAndTheSessionGoesOn) {
    ClientProcess qor({"--scene", "demo"});
    // Covers text that isn't JSON, JSON that isn't a command, missing or out-of-range arguments,
    // targets that don't exist, and nesting 100,000 deep. 4294967296 is 2^32, one more than 32
    // bits can hold.
    const std::vector<std::string> bad = {
        "not json", "[1,2]", R"({"nocmd":1})", R"({"cmd":"fly"})", R"({"cmd":"find","path":"No/Such"})",
        R"({"cmd":"advance"})", R"({"cmd":"advance","frames":-3})", R"({"cmd":"tap"})",
        R"({"cmd":"get","name":"nothing"})", R"({"cmd":"setting","key":"k","int":"x"})",
        R"({"cmd":"screenshot","file":"/no/such/dir/x.png"})", R"({"cmd":"type","text":"abc"})",
        // Members of the wrong type, which once aborted the client.
        R"({"cmd":"pause","paused":"no"})", R"({"cmd":"type","text":5})", R"({"cmd":"type","submit":"yes"})",
        R"({"cmd":"advance","seconds":1e300})", R"({"cmd":"setting","key":"k","int":4294967296})",
        R"({"cmd":"tap","x":"1","y":2})", std::string(100'000, '[') + std::string(100'000, ']')};
    for (const auto& line : bad) {
        // Sent raw, because send() takes parsed JSON and couldn't carry the broken lines.
        const json r = qor.sendLine(line);
        EXPECT_EQ(r["ok"], false) << line;
        EXPECT_TRUE(r["error"].is_string()) << line;
    }
    // The same process must still obey after all the refusals, then exit with 0.
    EXPECT_TRUE(qor.send({{"cmd", "advance"}, {"seconds", 0.5}})["ok"]);
    EXPECT_EQ(qor.finish(), 0);
}

TEST(Automation, StartsOverAnUnreadableSettingsFileAndKeepsIt) {
    char tmpl[] = "/tmp/qor-client-XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    // Nested so deep that writing it back crashed every start.
    const std::string bad = R"({"tutorial":1,"user":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    std::FILE* f = std::fopen((dir + "/settings.json").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(bad.data(), 1, bad.size(), f);
    std::fclose(f);
    {
        // The helper passes its own temporary folder first, so this later --data-dir has to win.
        // The block ends the client before the files are examined.
        ClientProcess qor({"--scene", "demo", "--data-dir", dir});
        EXPECT_TRUE(qor.send({{"cmd", "advance"}, {"frames", 5}})["ok"]);
        // The file held tutorial 1, so null shows that nothing was taken from it.
        EXPECT_TRUE(qor.send({{"cmd", "setting"}, {"key", "tutorial"}})["value"].is_null());
        EXPECT_EQ(qor.send({{"cmd", "setting"}, {"key", "tutorial"}, {"int", 0}})["value"], 0);
        EXPECT_EQ(qor.finish(), 0);
    }
    std::FILE* kept = std::fopen((dir + "/settings.json.unreadable").c_str(), "r");
    ASSERT_NE(kept, nullptr) << "the player's file is kept beside the new one";
    // One byte more than expected, so a kept file that had grown would show up as a longer text
    // instead of being cut to a match.
    std::string text(bad.size() + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), kept));
    std::fclose(kept);
    EXPECT_EQ(text, bad);
    std::filesystem::remove_all(dir);
}

TEST(Automation, SettingsPersistAcrossRuns) {
    std::string dir;
    {
        ClientProcess first({"--scene", "demo"});
        first.send({{"cmd", "setting"}, {"key", "tutorial"}, {"int", 1}});
        dir = first.dataDir() + "-kept";
        // The copy must be made while the first client lives, as its destructor deletes the
        // folder. It is also taken before finish(), so the setting has to be on disk once its
        // command is answered.
        std::filesystem::copy(first.dataDir(), dir);
        first.finish();
    }
    ClientProcess second({"--scene", "demo", "--data-dir", dir});
    EXPECT_EQ(second.send({{"cmd", "setting"}, {"key", "tutorial"}})["value"], 1);
    second.finish();
    // The second client's destructor removes just the temporary folder it made itself, so this one
    // is removed here.
    std::filesystem::remove_all(dir);
}

} // namespace
