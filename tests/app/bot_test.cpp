// The practice bot as a process: it plays a whole practice game headless and prints it.
#include "client_process.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Runs the client as a child that plays one practice game and prints a JSON report, and gathers
// its output and exit code. The tests play a seed twice and compare the outputs byte for byte,
// first in fresh folders, then in one folder whose dictionary copy was cut short between the
// games.
struct BotRun {
    int code = -1;
    std::string out;
};

// Leaves dir in place, so a caller can play again over the files of an earlier game. The code
// stays -1 if the client can't be started.
BotRun playPracticeIn(const std::string& dir, const std::string& lang, int seed) {
    BotRun run;
    std::FILE* to = nullptr;
    std::FILE* from = nullptr;
    const pid_t pid = spawnClient(dir, {"--bot", "practice", "--lang", lang, "--seed", std::to_string(seed)}, to, from);
    if (pid > 0) {
        std::fclose(to);
        // Read to the end before waiting: a child blocked on a full pipe would never exit, and
        // waitpid would hang.
        for (int c; (c = std::fgetc(from)) != EOF;) run.out += static_cast<char>(c);
        std::fclose(from);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and is reported as -1, which no normal exit
        // can give.
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// A new folder for each game keeps stored files from influencing the comparison.
BotRun playPractice(const std::string& lang, int seed) {
    char tmpl[] = "/tmp/qor-bot-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return {};
    BotRun run = playPracticeIn(dir, lang, seed);
    std::filesystem::remove_all(dir);
    return run;
}

struct BotCase {
    const char* name;
    const char* lang;
    int seed;
};

const BotCase kBotCases[] = {
    {"english", "en", 1},
    // A tile the bot was dragging left the queue and was destroyed under it.
    {"turkish_tile_gone_while_dragged", "tr", 3},
};

TEST(PracticeBot, PlaysAWholeGameAndTheSameSeedPlaysTheSameGame) {
    for (const auto& c : kBotCases) {
        const BotRun first = playPractice(c.lang, c.seed);
        ASSERT_EQ(first.code, 0) << c.name;
        const json result = json::parse(first.out, nullptr, false);
        // Parsing without exceptions turns bad output into a discarded value, which fails here
        // with the raw text shown.
        ASSERT_TRUE(result.is_object()) << c.name << ": " << first.out;
        EXPECT_GT(result["score"].get<int>(), 0) << c.name;
        EXPECT_FALSE(result["words"].empty()) << c.name;
        EXPECT_EQ(playPractice(c.lang, c.seed).out, first.out) << c.name;
    }
}

TEST(PracticeBot, PlaysTheSameGameOverACutShortDictionaryCopy) {
    char tmpl[] = "/tmp/qor-bot-XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    const std::filesystem::path dir = made;
    const BotRun first = playPracticeIn(dir, "en", 1);
    ASSERT_EQ(first.code, 0);
    std::filesystem::path copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The version part of the name is left open, so a new word list version doesn't break the
        // search.
        if (name.starts_with("words_v") && name.ends_with("_en.txt")) copy = entry.path();
    }
    ASSERT_FALSE(copy.empty()) << "the first game stored the dictionary copy";
    const auto whole = std::filesystem::file_size(copy);
    // Cuts to a third: 900 bytes would become 300.
    std::filesystem::resize_file(copy, whole / 3);

    // Equal output shows that the bot played from the full word list, not from the shortened copy.
    EXPECT_EQ(playPracticeIn(dir, "en", 1).out, first.out);
    EXPECT_EQ(std::filesystem::file_size(copy), whole) << "the copy is whole again";
    std::filesystem::remove_all(dir);
}

} // namespace
