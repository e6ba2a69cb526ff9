// The practice bot as a player runs it, over many seeds in both languages: each game must
// finish and every word the bot plays from the plain list must be accepted.
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct BotRun {
    std::string lang;
    int seed = 0;
    pid_t pid = -1;
    int out = -1;
    std::string dataDir;
};

// Starts `qor --headless --bot practice` with a data folder of its own.
BotRun start(const std::string& lang, int seed) {
    BotRun run;
    run.lang = lang;
    run.seed = seed;
    std::string pattern = (std::filesystem::temp_directory_path() / "qor-bot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return run;
    run.dataDir = pattern;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    run.pid = fork();
    if (run.pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The log goes to a file beside the data, shown only when the game goes wrong.
        if (std::FILE* log = std::fopen((run.dataDir + "/log.txt").c_str(), "w")) dup2(fileno(log), 2);
        std::vector<std::string> args = {QOR_BINARY, "--headless", "--bot", "practice", "--lang", lang,
                                         "--seed", std::to_string(seed), "--data-dir", run.dataDir};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    run.out = pipeFds[0];
    return run;
}

// Reads the bot's report, its log and its exit status; the status is -1 when it did not exit.
int finish(BotRun& run, std::string& output, std::string& log) {
    char buffer[4096];
    for (ssize_t n; (n = read(run.out, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(run.out);
    int status = 0;
    const bool exited = waitpid(run.pid, &status, 0) == run.pid && WIFEXITED(status);
    std::ifstream in(run.dataDir + "/log.txt");
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    if (!run.dataDir.empty()) std::filesystem::remove_all(run.dataDir, ec);
    return exited ? WEXITSTATUS(status) : -1;
}

void expectGoodGame(const BotRun& run, int status, const std::string& output, const std::string& log) {
    const std::string which = run.lang + " seed " + std::to_string(run.seed);
    ASSERT_EQ(status, 0) << which << " did not finish its game:\n" << log;
    const auto report = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(report.is_object() && report.contains("words")) << which << ": " << output;
    EXPECT_FALSE(report["words"].empty()) << which << " played no word";
    for (const auto& w : report["words"]) {
        EXPECT_TRUE(w.value("accepted", false)) << which << " played " << w.value("word", "") << ", which was refused";
    }
}

TEST(PracticeBot, FinishesEverySeedWithOnlyAcceptedWords) {
    // Seed 3 in Turkish and 19 in English once crashed the bot.
    std::vector<std::pair<std::string, int>> pending;
    for (const char* lang : {"tr", "en"}) {
        for (int seed = 1; seed <= 50; ++seed) pending.emplace_back(lang, seed);
    }
    // A few games at a time: the machine is shared, and each game is a second or two.
    const std::size_t parallel = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    for (std::size_t first = 0; first < pending.size(); first += parallel) {
        std::vector<BotRun> batch;
        for (std::size_t i = first; i < std::min(pending.size(), first + parallel); ++i) {
            batch.push_back(start(pending[i].first, pending[i].second));
            ASSERT_GT(batch.back().pid, 0) << "could not start the bot";
        }
        for (auto& run : batch) {
            std::string output;
            std::string log;
            const int status = finish(run, output, log);
            expectGoodGame(run, status, output, log);
        }
    }
}

}  // namespace
