// Runs the client as a child process and talks to it through the automation protocol.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts the client headless on dataDir with the given options, its standard input and
// output on pipes; the child's id, or -1.
inline pid_t spawnClient(const std::string& dataDir, const std::vector<std::string>& options, std::FILE*& toChild,
                         std::FILE*& fromChild) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        std::vector<std::string> args = {QOR_BINARY, "--headless", "--data-dir", dataDir};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild = fdopen(in[1], "w");
    fromChild = fdopen(out[0], "r");
    return pid;
}

class ClientProcess {
public:
    explicit ClientProcess(std::vector<std::string> extra = {}) {
        char tmpl[] = "/tmp/qor-client-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dataDir_ = tmpl;
        extra.insert(extra.begin(), "--automate");
        pid_ = spawnClient(dataDir_, extra, to_, from_);
    }
    ~ClientProcess() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_);
    }
    // Sends one command and returns the answer (null on a closed pipe).
    nlohmann::json send(const nlohmann::json& cmd) { return sendLine(cmd.dump()); }
    nlohmann::json sendLine(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
        std::string answer;
        int c;
        while ((c = std::fgetc(from_)) != EOF && c != '\n') answer += static_cast<char>(c);
        return nlohmann::json::parse(answer, nullptr, false);
    }
    // Closes the input and waits; the exit code.
    int finish() {
        std::fclose(to_);
        to_ = nullptr;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    [[nodiscard]] const std::string& dataDir() const { return dataDir_; }

private:
    std::string dataDir_;
    pid_t pid_ = -1;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
};
