// qor-review: the best words of every practice game's letter sequence, as the queue deals
// them, for the practice result screen.
//   --sequences DIR  oyunlar_tr and oyunlar_en (one sequence a line)
//   --words DIR      the plain word lists (words_tr.txt, words_en.txt)
//   --out DIR        review_tr and review_en: "<sequence>\t<WORD:points ...>" a line
#include "words/round_review.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// Turns each language's letter sequences into review lines. After the options are read, each
// language goes through the same steps: a finder is built from its word list, every non-empty line
// of its sequences is looked up in turn, and the result replaces the previous review. Exit code 2
// means bad options and 1 means failed input or output. Turkish goes first, so a failure on
// English leaves the new Turkish review in place.
int main(int argc, char** argv) {
    fs::path sequences, wordsDir, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--sequences") sequences = argv[i + 1];
        else if (flag == "--words") wordsDir = argv[i + 1];
        else if (flag == "--out") out = argv[i + 1];
        else {
            std::fprintf(stderr, "qor-review: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    // The loop reads flags in pairs, so a last flag without a value is skipped there. With the
    // program name, complete pairs make argc odd; "--out" alone gives 2 and ends here.
    if (sequences.empty() || wordsDir.empty() || out.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: qor-review --sequences DIR --words DIR --out DIR\n");
        return 2;
    }
    for (const std::string lang : {"tr", "en"}) {
        std::ifstream list(words::plainWordListPath(wordsDir.string(), lang));
        std::ifstream seqs(sequences / ("oyunlar_" + lang));
        if (!list || !seqs) {
            std::fprintf(stderr, "qor-review: cannot read the word list or the sequences of %s\n", lang.c_str());
            return 1;
        }
        const words::LetterTable& table = words::letterTable(lang);
        const words::WordFinder finder(table, list, 8);
        if (finder.empty()) {
            std::fprintf(stderr, "qor-review: no words for %s\n", lang.c_str());
            return 1;
        }
        const fs::path target = out / ("review_" + lang);
        // Written beside the target, so an existing review stays whole until the new one is
        // complete.
        const fs::path temp = target.string() + ".tmp";
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        std::string seq;
        std::size_t n = 0;
        while (std::getline(seqs, seq)) {
            // getline leaves the carriage return of a CRLF file on the line, where it would count
            // as a letter of the sequence.
            if (!seq.empty() && seq.back() == '\r') seq.pop_back();
            if (seq.empty()) continue;
            o << seq << '\t' << words::reviewLine(words::bestWordsOfRound(finder, table, seq)) << '\n';
            ++n;
        }
        // Closing flushes the last bytes, so a write that fails only now still shows in the
        // stream's state below.
        o.close();
        std::error_code ec;
        // The rename runs only when the stream is good; the comma then makes ec the result of the
        // test.
        if (!o || (fs::rename(temp, target, ec), ec)) {
            std::fprintf(stderr, "qor-review: cannot write %s\n", target.string().c_str());
            return 1;
        }
        std::printf("review_%s: %zu games\n", lang.c_str(), n);
    }
    return 0;
}
