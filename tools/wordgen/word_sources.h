// Reading the installed word lists into the game's word lists, and writing the word
// files made from them. Everything here is deterministic: the same package files give
// the same bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wordgen {

inline constexpr std::size_t kMinLetters = 2;
inline constexpr std::size_t kMaxLetters = 8;

struct Sources {
    std::filesystem::path hunspellDic;   // hunspell-tr
    std::filesystem::path americanList;  // wamerican-large
    std::filesystem::path britishList;   // wbritish-large
    std::filesystem::path wordnetDir;    // wordnet-base
};

// Where Debian installs the packages.
[[nodiscard]] Sources defaultSources();

// Upper-case words sorted by their bytes, no duplicates; or an error for the user.
struct WordListResult {
    std::vector<std::string> words;
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Upper-cases a word of lower-case Turkish letters with Turkish rules (i to İ, ı to I);
// nothing if it holds any other character or is not 2 to 8 letters long.
[[nodiscard]] std::optional<std::string> upperTurkish(std::string_view lower);
// The same for English: a to z only.
[[nodiscard]] std::optional<std::string> upperEnglish(std::string_view lower);

// Turns an ISO-8859-9 text into UTF-8.
[[nodiscard]] std::string latin5ToUtf8(std::string_view text);

// Stems of a hunspell dictionary: the entries that carry affix flags. `dicText` must be
// UTF-8; `turkishDictionary` reads the file and converts it if its .aff says ISO8859-9.
[[nodiscard]] std::vector<std::string> turkishStems(std::string_view dicText);
[[nodiscard]] WordListResult turkishDictionary(const std::filesystem::path& dic);

// The union of plain word lists (one word a line).
[[nodiscard]] std::vector<std::string> englishWords(std::span<const std::string_view> listTexts);
[[nodiscard]] WordListResult englishDictionary(std::span<const std::filesystem::path> lists);

// The words each language must hold because the tutorial plays them.
[[nodiscard]] std::span<const std::string_view> requiredWords(std::string_view lang);
// Required words missing from a sorted list.
[[nodiscard]] std::vector<std::string> missingWords(const std::vector<std::string>& sorted,
                                                    std::span<const std::string_view> required);

// The digest file: one digest a line, sorted, "\n" after each.
[[nodiscard]] std::string digestFileText(const std::vector<std::string>& words);
// The plain list: one word a line, "\n" after each.
[[nodiscard]] std::string plainListText(const std::vector<std::string>& words);

// Reads a whole file; nothing on failure.
[[nodiscard]] std::optional<std::string> readFile(const std::filesystem::path& file);
// Writes a whole file; an error message on failure, empty on success.
[[nodiscard]] std::string writeFile(const std::filesystem::path& file, std::string_view text);

}  // namespace wordgen
