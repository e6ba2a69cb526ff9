// Writes the practice letter sequences "oyunlar_tr" and "oyunlar_en": one sequence per
// line from seeds 1, 2, 3, ..., so the files are the same on every run. With --words DIR
// (the plain lists words_tr.txt and words_en.txt) a seed is passed over when some screen
// of its letters holds no word of four letters or more.
#include "tools/letterseq/letter_sequence.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kLines = 120;
constexpr std::size_t kLength = 200;

// Seeds tried per line kept before giving up on a word list that cannot fill screens.
constexpr std::uint64_t kMaxSeedsPerLine = 50;

std::optional<std::string> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

bool writeSequences(const std::filesystem::path& dir, std::string_view lang, const std::filesystem::path& wordsDir) {
    std::optional<letterseq::ScreenCheck> check;
    if (!wordsDir.empty()) {
        const auto list = wordsDir / ("words_" + std::string(lang) + ".txt");
        const auto text = readAll(list);
        if (!text) {
            std::fprintf(stderr, "qor-letterseq: cannot read %s\n", list.string().c_str());
            return false;
        }
        check.emplace(lang, *text);
        if (check->empty()) {
            std::fprintf(stderr, "qor-letterseq: no words of four letters or more in %s\n", list.string().c_str());
            return false;
        }
    }
    const std::filesystem::path file = dir / ("oyunlar_" + std::string(lang));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::uint64_t seed = 1;
    std::size_t skipped = 0;
    for (std::size_t line = 0; line < kLines && out; ++line) {
        std::string sequence = letterseq::generate(lang, seed++, kLength);
        for (std::uint64_t tries = 1; check && check->firstBareWindow(sequence); ++tries) {
            if (tries == kMaxSeedsPerLine) {
                std::fprintf(stderr, "qor-letterseq: the %.*s list leaves too many screens without a word\n",
                             static_cast<int>(lang.size()), lang.data());
                return false;
            }
            ++skipped;
            sequence = letterseq::generate(lang, seed++, kLength);
        }
        out << sequence << '\n';
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "qor-letterseq: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("oyunlar_%.*s: %zu sequences, %zu seeds passed over\n", static_cast<int>(lang.size()), lang.data(),
                kLines, skipped);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir;
    std::filesystem::path wordsDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--out") {
            dir = argv[i + 1];
        } else if (flag == "--words") {
            wordsDir = argv[i + 1];
        } else {
            dir.clear();
            break;
        }
    }
    if (argc % 2 == 0 || dir.empty()) {
        std::fprintf(stderr, "usage: qor-letterseq --out DIR [--words DIR]\n");
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "qor-letterseq: not a directory: %s\n", dir.string().c_str());
        return 1;
    }
    return writeSequences(dir, "tr", wordsDir) && writeSequences(dir, "en", wordsDir) ? 0 : 1;
}
