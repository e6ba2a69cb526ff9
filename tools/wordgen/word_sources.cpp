#include "tools/wordgen/word_sources.h"

#include "words/word_digest.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace wordgen {
namespace {

struct CasePair {
    std::string_view lower;
    std::string_view upper;
};

// The 29 letters of the Turkish set; multi-byte letters are matched as UTF-8 sequences.
constexpr std::array<CasePair, 29> kTurkishLetters{{
    {"a", "A"}, {"b", "B"}, {"c", "C"}, {"ç", "Ç"}, {"d", "D"}, {"e", "E"}, {"f", "F"},
    {"g", "G"}, {"ğ", "Ğ"}, {"h", "H"}, {"ı", "I"}, {"i", "İ"}, {"j", "J"}, {"k", "K"},
    {"l", "L"}, {"m", "M"}, {"n", "N"}, {"o", "O"}, {"ö", "Ö"}, {"p", "P"}, {"r", "R"},
    {"s", "S"}, {"ş", "Ş"}, {"t", "T"}, {"u", "U"}, {"ü", "Ü"}, {"v", "V"}, {"y", "Y"},
    {"z", "Z"},
}};

constexpr std::array<std::string_view, 4> kTutorialTR{"ÖZ", "KALEM", "JANDARMA", "VİDA"};
constexpr std::array<std::string_view, 4> kTutorialEN{"ZIP", "WATER", "MAXIMIZE", "BYTE"};

void sortUnique(std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The value of the "SET" line of a hunspell affix file, or "" if there is none.
std::string affixEncoding(std::string_view affText) {
    std::string encoding;
    words::forEachLine(affText, [&encoding](std::string_view line) {
        if (encoding.empty() && line.substr(0, 4) == "SET ") {
            line.remove_prefix(4);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                line.remove_suffix(1);
            }
            encoding = std::string(line);
        }
    });
    return encoding;
}

}  // namespace

Sources defaultSources() {
    return Sources{
        "/usr/share/hunspell/tr_TR.dic",
        "/usr/share/dict/american-english-large",
        "/usr/share/dict/british-english-large",
        "/usr/share/wordnet",
    };
}

std::optional<std::string> upperTurkish(std::string_view lower) {
    std::string upper;
    std::size_t letters = 0;
    while (!lower.empty()) {
        const auto it = std::find_if(kTurkishLetters.begin(), kTurkishLetters.end(),
                                     [lower](const CasePair& p) { return lower.starts_with(p.lower); });
        if (it == kTurkishLetters.end()) {
            return std::nullopt;
        }
        upper += it->upper;
        lower.remove_prefix(it->lower.size());
        ++letters;
    }
    if (letters < kMinLetters || letters > kMaxLetters) {
        return std::nullopt;
    }
    return upper;
}

std::optional<std::string> upperEnglish(std::string_view lower) {
    if (lower.size() < kMinLetters || lower.size() > kMaxLetters) {
        return std::nullopt;
    }
    std::string upper(lower);
    for (char& c : upper) {
        if (c < 'a' || c > 'z') {
            return std::nullopt;
        }
        c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string latin5ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // ISO-8859-9 is Latin-1 with six letters swapped for the Turkish ones.
        unsigned cp = b;
        switch (b) {
            case 0xD0: cp = 0x011E; break;  // Ğ
            case 0xDD: cp = 0x0130; break;  // İ
            case 0xDE: cp = 0x015E; break;  // Ş
            case 0xF0: cp = 0x011F; break;  // ğ
            case 0xFD: cp = 0x0131; break;  // ı
            case 0xFE: cp = 0x015F; break;  // ş
            default: break;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> turkishStems(std::string_view dicText) {
    std::vector<std::string> list;
    words::forEachLine(dicText, [&list](std::string_view line) {
        // Entries without flags are mostly inflected forms listed on their own.
        const std::size_t slash = line.find('/');
        if (slash == std::string_view::npos || slash + 1 >= line.size()) {
            return;
        }
        if (auto upper = upperTurkish(line.substr(0, slash))) {
            list.push_back(std::move(*upper));
        }
    });
    sortUnique(list);
    return list;
}

WordListResult turkishDictionary(const std::filesystem::path& dic) {
    auto text = readFile(dic);
    if (!text) {
        return {{}, "cannot read " + dic.string()};
    }
    std::filesystem::path aff = dic;
    aff.replace_extension(".aff");
    if (auto affText = readFile(aff)) {
        const std::string encoding = affixEncoding(*affText);
        if (encoding == "ISO8859-9" || encoding == "ISO-8859-9") {
            *text = latin5ToUtf8(*text);
        } else if (!encoding.empty() && encoding != "UTF-8") {
            return {{}, "unsupported encoding " + encoding + " in " + aff.string()};
        }
    }
    WordListResult result{turkishStems(*text), {}};
    if (result.words.empty()) {
        result.error = "no words in " + dic.string();
    }
    return result;
}

std::vector<std::string> englishWords(std::span<const std::string_view> listTexts) {
    std::vector<std::string> list;
    for (std::string_view text : listTexts) {
        words::forEachLine(text, [&list](std::string_view line) {
            if (auto upper = upperEnglish(line)) {
                list.push_back(std::move(*upper));
            }
        });
    }
    sortUnique(list);
    return list;
}

WordListResult englishDictionary(std::span<const std::filesystem::path> lists) {
    std::vector<std::string> texts;
    for (const auto& list : lists) {
        auto text = readFile(list);
        if (!text) {
            return {{}, "cannot read " + list.string()};
        }
        texts.push_back(std::move(*text));
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    WordListResult result{englishWords(views), {}};
    if (result.words.empty()) {
        result.error = "no words in the English lists";
    }
    return result;
}

std::span<const std::string_view> requiredWords(std::string_view lang) {
    if (lang == "tr") {
        return kTutorialTR;
    }
    if (lang == "en") {
        return kTutorialEN;
    }
    return {};
}

std::vector<std::string> missingWords(const std::vector<std::string>& sorted,
                                      std::span<const std::string_view> required) {
    std::vector<std::string> missing;
    for (std::string_view word : required) {
        if (!std::binary_search(sorted.begin(), sorted.end(), word, std::less<>{})) {
            missing.emplace_back(word);
        }
    }
    return missing;
}

std::string digestFileText(const std::vector<std::string>& list) {
    std::vector<std::string> digests;
    digests.reserve(list.size());
    for (const auto& word : list) {
        digests.push_back(words::computeHash(word));
    }
    sortUnique(digests);
    std::string text;
    text.reserve(digests.size() * 33);
    for (const auto& d : digests) {
        text += d;
        text += '\n';
    }
    return text;
}

std::string plainListText(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& word : list) {
        text += word;
        text += '\n';
    }
    return text;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(buffer).str();
}

std::string writeFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        return "cannot write " + file.string();
    }
    return {};
}

}  // namespace wordgen
