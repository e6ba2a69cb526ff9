// Writes the practice letter sequences "oyunlar_tr" and "oyunlar_en": one sequence per
// line, line k made from seed k, so the files are the same on every run.
#include "tools/letterseq/letter_sequence.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kLines = 120;
constexpr std::size_t kLength = 200;

bool writeSequences(const std::filesystem::path& dir, std::string_view lang) {
    const std::filesystem::path file = dir / ("oyunlar_" + std::string(lang));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::size_t k = 1; k <= kLines && out; ++k) {
        out << letterseq::generate(lang, k, kLength) << '\n';
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "qor-letterseq: cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--out") {
        std::fprintf(stderr, "usage: qor-letterseq --out DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[2]);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "qor-letterseq: not a directory: %s\n", argv[2]);
        return 1;
    }
    return writeSequences(dir, "tr") && writeSequences(dir, "en") ? 0 : 1;
}
