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
    std::filesystem::path turkishRoots;  // libzemberek-tr-java (a jar)
    std::filesystem::path hunspellDic;   // hunspell-tr
    std::filesystem::path americanList;  // wamerican-large
    std::filesystem::path britishList;   // wbritish-large
    std::filesystem::path wordnetDir;    // wordnet-base
};

// Where Debian installs the packages.
[[nodiscard]] Sources defaultSources();

// One line of the generator's report: how many words a source or a rule gave.
struct WordCount {
    std::string label;
    std::size_t count = 0;
};

// Upper-case words sorted by their bytes, no duplicates, with the report's counts; or an
// error for the user.
struct WordListResult {
    std::vector<std::string> words;
    std::string error;
    std::vector<WordCount> bySource;  // Each word counted under the first source that has it
    std::vector<WordCount> byRule;    // Each word counted under the first rule that makes it
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Upper-cases a word of lower-case Turkish letters with Turkish rules (i to İ, ı to I);
// nothing if it holds any other character or is not 2 to 8 letters long.
[[nodiscard]] std::optional<std::string> upperTurkish(std::string_view lower);
// The same for English: a to z only.
[[nodiscard]] std::optional<std::string> upperEnglish(std::string_view lower);
// Folds the marked lower-case letters of an English loanword to a to z (café: cafe,
// encyclopædia: encyclopaedia); nothing if it holds any other character.
[[nodiscard]] std::optional<std::string> foldEnglish(std::string_view line);

// Turns an ISO-8859-9 text into UTF-8.
[[nodiscard]] std::string latin5ToUtf8(std::string_view text);

// The words a hunspell dictionary spells out: its entries without flags and each flagged
// entry with each of its suffixes. A flagged entry on its own is only the common start
// of its forms (bölebil, aladur) and is kept apart. Suffix rules that strip letters or
// carry a condition are not supported; `error` says so.
struct HunspellForms {
    std::vector<std::string> forms;      // Lower case, as written, duplicates possible
    std::vector<std::string> bareStems;  // Flagged entries on their own
    std::vector<std::size_t> stemOf;     // Per form: 1 + its stem's index, 0 for an entry without flags
    std::string error;
};
[[nodiscard]] HunspellForms hunspellForms(std::string_view dicText, std::string_view affText);

// The Turkish list: the lexicon's headwords of every word class but proper nouns,
// abbreviations and echo halves (with the corrections written here), the forms the
// inflection rules make from them, and the forms hunspell-tr spells out but those that
// contradict the lexicon's softening; a bare hunspell-tr stem and its forms only where
// the stem is confirmed; no offensive word; 2 to 8 letters of the Turkish set.
[[nodiscard]] WordListResult turkishDictionary(const std::filesystem::path& rootsJar,
                                               const std::filesystem::path& hunspellDic);

// The English list from plain word lists (one word a line): lower-case words, their
// accents folded to a to z, without Roman numerals, abbreviations, foreign fragments,
// dialect and offensive words; two-letter words and words without a vowel only from the
// short lists written here, which are always included with a few interjections.
[[nodiscard]] WordListResult englishWords(std::span<const std::string_view> listTexts,
                                          std::span<const std::string> listNames = {});
[[nodiscard]] WordListResult englishDictionary(std::span<const std::filesystem::path> lists);

// Whether a lower-case string is a Roman numeral in its usual form (xxviii, mcmxc).
[[nodiscard]] bool isRomanNumeral(std::string_view lower);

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
