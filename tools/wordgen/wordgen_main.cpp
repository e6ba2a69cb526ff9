// Makes the game's word data from the installed Debian word lists:
//   --digests DIR   words_v<N>_tr and words_v<N>_en (the shipped word files)
//   --plain DIR     words_tr.txt and words_en.txt (plain upper-case lists for the bot)
//   --wordinfo DIR  wordinfo_en.json (common English words with a definition)
// The sources can be replaced with --roots JAR, --hunspell FILE, --american FILE,
// --british FILE and --wordnet DIR. The report on standard output gives, per language,
// how many words each source and each rule contributed.
#include "tools/wordgen/word_sources.h"
#include "tools/wordgen/wordnet.h"
#include "words/word_digest.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// With no options given, the sources are the installed packages and all three output paths are
// empty. An empty output path means that output was not asked for, and the code below tests for
// exactly that.
struct Options {
    wordgen::Sources sources = wordgen::defaultSources();
    fs::path digests, plain, wordinfo;
};

void usage() {
    std::fprintf(stderr,
                 "usage: qor-wordgen [--digests DIR] [--plain DIR] [--wordinfo DIR]\n"
                 "                   [--roots JAR] [--hunspell FILE] [--american FILE]"
                 " [--british FILE] [--wordnet DIR]\n");
}

// Arguments are read in pairs of flag and value, so a flag at the end without a value fails, as
// does an unknown flag. A repeated flag keeps its last value. Replacing sources alone is not
// enough: without at least one output directory the result is false and main prints the usage
// text.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const fs::path value = argv[i + 1];
        if (flag == "--digests") {
            o.digests = value;
        } else if (flag == "--plain") {
            o.plain = value;
        } else if (flag == "--wordinfo") {
            o.wordinfo = value;
        } else if (flag == "--roots") {
            o.sources.turkishRoots = value;
        } else if (flag == "--hunspell") {
            o.sources.hunspellDic = value;
        } else if (flag == "--american") {
            o.sources.americanList = value;
        } else if (flag == "--british") {
            o.sources.britishList = value;
        } else if (flag == "--wordnet") {
            o.sources.wordnetDir = value;
        } else {
            return false;
        }
    }
    return !o.digests.empty() || !o.plain.empty() || !o.wordinfo.empty();
}

// Returns false so that a caller can write `return fail(...)` or put it last in an `||` chain,
// where it runs only if the earlier tests failed.
bool fail(const std::string& message) {
    std::fprintf(stderr, "qor-wordgen: %s\n", message.c_str());
    return false;
}

// An empty path passes, because that output was not requested. The overload with an error code
// makes a missing path come back as false instead of throwing, so it is reported like any other
// failure.
bool checkDirectory(const fs::path& dir) {
    std::error_code ec;
    return dir.empty() || fs::is_directory(dir, ec) || fail("not a directory: " + dir.string());
}

bool write(const fs::path& file, std::string_view text) {
    const std::string error = wordgen::writeFile(file, text);
    return error.empty() || fail(error);
}

// Writes every requested output of one language.
bool emit(const Options& o, std::string_view lang, int version, const wordgen::WordListResult& list) {
    // Both checks come before the first write, so a list with an error or without a tutorial word
    // leaves no new file of this language. Only the first missing word is named.
    if (!list.ok()) {
        return fail(list.error);
    }
    const auto missing = wordgen::missingWords(list.words, wordgen::requiredWords(lang));
    if (!missing.empty()) {
        return fail("tutorial word missing from the " + std::string(lang) + " list: " + missing.front());
    }
    const std::string suffix(lang);
    // The version is part of the name: version 3 and "tr" would give words_v3_tr.
    if (!o.digests.empty() &&
        !write(o.digests / ("words_v" + std::to_string(version) + "_" + suffix),
               wordgen::digestFileText(list.words))) {
        return false;
    }
    if (!o.plain.empty() && !write(o.plain / ("words_" + suffix + ".txt"), wordgen::plainListText(list.words))) {
        return false;
    }
    std::printf("%s: %zu words\n", suffix.c_str(), list.words.size());
    for (const auto& [label, count] : list.bySource) {
        std::printf("  source %-52s %9zu\n", label.c_str(), count);
    }
    for (const auto& [label, count] : list.byRule) {
        std::printf("  rule   %-52s %9zu\n", label.c_str(), count);
    }
    return true;
}

bool run(const Options& o) {
    // Every directory is tested before any list is built, so a mistyped path fails before anything
    // is written.
    if (!checkDirectory(o.digests) || !checkDirectory(o.plain) || !checkDirectory(o.wordinfo)) {
        return false;
    }
    // With --wordinfo alone the Turkish list is not built at all. Its files are written before the
    // English list is made, so a later failure leaves them in place.
    if ((!o.digests.empty() || !o.plain.empty()) &&
        !emit(o, "tr", words::kWordFileVersionTR, wordgen::turkishDictionary(o.sources.turkishRoots, o.sources.hunspellDic))) {
        return false;
    }
    const std::array<fs::path, 2> lists{o.sources.americanList, o.sources.britishList};
    // The English list is built in every case, since the word info is chosen from it. With
    // --wordinfo alone emit writes no file, but still checks the tutorial words and prints the
    // counts.
    const auto english = wordgen::englishDictionary(lists);
    if (!emit(o, "en", words::kWordFileVersionEN, english)) {
        return false;
    }
    if (!o.wordinfo.empty()) {
        const auto info = wordgen::englishWordInfo(o.sources.wordnetDir, english.words);
        // Too few words with a definition also counts as an error, so a short word info file is
        // never written.
        if (!info.ok()) {
            return fail(info.error);
        }
        if (!write(o.wordinfo / "wordinfo_en.json", info.json)) {
            return false;
        }
        std::printf("wordinfo_en: %zu words\n", info.count);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    // Exit status 0 means success, 1 a failed run and 2, above, wrong options.
    return run(options) ? 0 : 1;
}
