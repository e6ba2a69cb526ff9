// Short definitions of common English words, taken from WordNet's database files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace wordgen {

struct WordInfoResult {
    std::string json;  // Array of {"kelime", "anlam", "baslikTur"}, sorted by word
    std::size_t count = 0;
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// The `count` words of 3 to 8 letters that are in `englishWords` (sorted, upper case)
// and most often tagged in WordNet's sense counts, each with the first gloss of its
// most used part of speech.
[[nodiscard]] WordInfoResult englishWordInfo(const std::filesystem::path& wordnetDir,
                                             const std::vector<std::string>& englishWords,
                                             std::size_t count = 1000);

}  // namespace wordgen
