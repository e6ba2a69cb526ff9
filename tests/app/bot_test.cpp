// The practice bot as a process: it plays a whole practice game headless and prints it.
#include "client_process.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

struct BotRun {
    int code = -1;
    std::string out;
};

BotRun playPractice(const std::string& lang, int seed) {
    char tmpl[] = "/tmp/qor-bot-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return {};
    BotRun run;
    std::FILE* to = nullptr;
    std::FILE* from = nullptr;
    const pid_t pid = spawnClient(dir, {"--bot", "practice", "--lang", lang, "--seed", std::to_string(seed)}, to, from);
    if (pid > 0) {
        std::fclose(to);
        for (int c; (c = std::fgetc(from)) != EOF;) run.out += static_cast<char>(c);
        std::fclose(from);
        int status = 0;
        waitpid(pid, &status, 0);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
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
        ASSERT_TRUE(result.is_object()) << c.name << ": " << first.out;
        EXPECT_GT(result["score"].get<int>(), 0) << c.name;
        EXPECT_FALSE(result["words"].empty()) << c.name;
        EXPECT_EQ(playPractice(c.lang, c.seed).out, first.out) << c.name;
    }
}

} // namespace
