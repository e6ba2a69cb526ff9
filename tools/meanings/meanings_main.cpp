// qor-meanings: the meanings a tap on a word shows.
//   --wordnet DIR   WordNet's database (index.*, data.*, *.exc), as Debian installs it
//   --words DIR     the plain word lists (words_en.txt)
//   --wordinfo DIR  wordinfo_tr.json, the shipped Turkish meanings
//   --out DIR       meanings_en and meanings_tr: "WORD\tkind\tmeaning" or "WORD\t=LEMMA"
//
// An English word takes the first sense of its most used part of speech (by WordNet's
// tagged sense counts); a form not in WordNet's index takes its lemma's, found as WordNet's
// own morphology finds it (the exception lists, then the detachment rules).
#include "words/letter_scores.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counted in UTF-8 bytes, not letters, and without the ellipsis that a cut meaning gets on top.
constexpr std::size_t kMaxMeaning = 140;

// Where one lemma's chosen sense lives: `offset` is a byte position in the data file of part of
// speech `pos`. `tagged` starts at -1 so that an index entry with a count of 0 still replaces the
// empty default.
struct Sense {
    int tagged = -1;
    char pos = 0;       // n, v, a, r
    long offset = 0;
};

// The names are WordNet's file suffixes, so "adj" here but "adjective" in the output. The order
// also settles ties: of equal tagged counts the part read first stays.
const std::pair<char, const char*> kParts[] = {{'n', "noun"}, {'v', "verb"}, {'a', "adj"}, {'r', "adv"}};
const char* kindOf(char pos) {
    switch (pos) {
    case 'n': return "noun";
    case 'v': return "verb";
    case 'a': return "adjective";
    default: return "adverb";
    }
}

std::string upper(std::string s) {
    // The cast keeps bytes above 127, as in UTF-8 letters, from reaching toupper as negative
    // values, which is undefined.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The definition part of a gloss, without its examples, cut at a word within the limit.
std::string definition(std::string gloss) {
    if (const std::size_t q = gloss.find("; \""); q != std::string::npos) gloss.resize(q);
    if (const std::size_t q = gloss.find(" \""); q != std::string::npos && q < gloss.size()) {
        if (gloss[q + 1] == '"' && q > 0 && gloss[q - 1] == ';') gloss.resize(q - 1);
    }
    while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == ';')) gloss.pop_back();
    // Tabs and line ends separate fields and entries in the output, so none may survive inside a
    // meaning.
    for (char& c : gloss)
        if (c == '\t' || c == '\n') c = ' ';
    if (gloss.size() > kMaxMeaning) {
        // The search runs backwards from byte 140, so the cut falls on the last space at or before
        // it; text without such a space is cut at the limit itself.
        std::size_t cut = gloss.rfind(' ', kMaxMeaning);
        gloss.resize(cut == std::string::npos ? kMaxMeaning : cut);
        gloss += "…";
    }
    return gloss;
}

// Turkish upper case: i to İ, ı to I, the rest as ASCII and the Turkish letters.
std::string turkishUpper(const std::string& s) {
    // Handled letter by letter because toupper would turn i into I, which in Turkish is the
    // capital of ı: "iz" gives "İZ", "ısı" gives "ISI".
    static const std::pair<const char*, const char*> map[] = {{"i", "İ"}, {"ı", "I"}, {"ç", "Ç"}, {"ğ", "Ğ"},
                                                              {"ö", "Ö"}, {"ş", "Ş"}, {"ü", "Ü"}};
    std::string out;
    for (std::string_view l : words::utf8Letters(s)) {
        bool done = false;
        for (auto [from, to] : map)
            if (l == from) {
                out += to;
                done = true;
                break;
            }
        if (!done) out += upper(std::string(l));
    }
    return out;
}

// Writes beside the target and renames only after a complete write, so a failure leaves the
// earlier file whole. The map puts the lines in byte order of their words.
bool writeLines(const fs::path& target, const std::map<std::string, std::string>& lines) {
    const fs::path temp = target.string() + ".tmp";
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    for (const auto& [w, rest] : lines) o << w << '\t' << rest << '\n';
    // Closing flushes what is still buffered, so the check below also sees a failure of the last
    // write, such as a full disk.
    o.close();
    std::error_code ec;
    if (!o) return false;
    fs::rename(temp, target, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    fs::path wordnet, wordsDir, wordinfo, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--wordnet") wordnet = argv[i + 1];
        else if (flag == "--words") wordsDir = argv[i + 1];
        else if (flag == "--wordinfo") wordinfo = argv[i + 1];
        else if (flag == "--out") out = argv[i + 1];
        else {
            std::fprintf(stderr, "qor-meanings: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    // An even argc means a flag without its value, which the loop above, stepping in pairs, passes
    // over.
    if (wordnet.empty() || wordsDir.empty() || wordinfo.empty() || out.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: qor-meanings --wordnet DIR --words DIR --wordinfo DIR --out DIR\n");
        return 2;
    }

    // --- English --------------------------------------------------------------------
    std::map<std::string, Sense> senses;   // lower-case lemma
    for (auto [pos, file] : kParts) {
        std::ifstream in(wordnet / ("index." + std::string(file)));
        if (!in) {
            std::fprintf(stderr, "qor-meanings: no WordNet index in %s\n", wordnet.string().c_str());
            return 1;
        }
        std::string line;
        while (std::getline(in, line)) {
            // WordNet's licence text at the head of each index file is indented by spaces.
            if (line.empty() || line[0] == ' ') continue;
            std::istringstream f(line);
            std::string lemma, p;
            int synsets = 0, pointers = 0;
            f >> lemma >> p >> synsets >> pointers;
            // The pointer symbols vary in number and must be read past to reach the counts: in "x
            // n 1 2 @ ~ 1 0 00001740" the 2 announces "@ ~", then come 1 sense, 0 tagged and
            // offset 1740. The first offset listed is the first sense.
            for (int k = 0; k < pointers; ++k) f >> p;
            int senseCount = 0, tagged = 0;
            long offset = 0;
            f >> senseCount >> tagged >> offset;
            // An underscore joins the words of a phrase, and short or malformed lines fail the
            // stream.
            if (!f || lemma.find('_') != std::string::npos) continue;
            Sense& s = senses[lemma];
            // Strictly greater: noun 3 and verb 5 give the verb, but 0 and 0 keep the noun.
            if (tagged > s.tagged) s = {tagged, pos, offset};
        }
    }
    std::map<std::string, std::string> exceptions;   // form -> lemma
    for (const char* file : {"noun.exc", "verb.exc", "adj.exc", "adv.exc"}) {
        std::ifstream in(wordnet / file);
        std::string form, lemma;
        while (in >> form >> lemma) {
            // A line may name several lemmas; the first is taken and the rest dropped.
            in.ignore(1 << 20, '\n');
            // Lemmas outside the index are refused here, so a lemma found through this map can be
            // looked up in `senses` without a check.
            if (!exceptions.contains(form) && senses.contains(lemma)) exceptions[form] = lemma;
        }
    }
    // Tried from the top, and the first base found in the index wins, so order decides: "hoping"
    // becomes "hope" before "hop" is tried, while "larger" fails as "larg" and then matches
    // "large".
    const std::vector<std::pair<std::string, std::string>> rules = {
        {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"},
        {"es", "e"},  {"es", ""},   {"ed", "e"},  {"ed", ""},     {"ing", "e"},   {"ing", ""},    {"er", ""},
        {"est", ""},  {"er", "e"},  {"est", "e"}, {"s", ""}};
    std::map<char, std::ifstream> data;
    // Binary, since the index gives byte offsets that newline translation would shift.
    for (auto [pos, file] : kParts) data[pos].open(wordnet / ("data." + std::string(file)), std::ios::binary);
    const auto gloss = [&data](const Sense& s) -> std::string {
        std::ifstream& in = data[s.pos];
        // An earlier read that failed or met the end of the file leaves flags set that would make
        // later reads fail too.
        in.clear();
        in.seekg(s.offset);
        std::string line;
        if (!std::getline(in, line)) return {};
        const std::size_t bar = line.find(" | ");
        return bar == std::string::npos ? std::string() : definition(line.substr(bar + 3));
    };

    std::ifstream list(wordsDir / "words_en.txt");
    if (!list) {
        std::fprintf(stderr, "qor-meanings: no words_en.txt in %s\n", wordsDir.string().c_str());
        return 1;
    }
    std::map<std::string, std::string> en;
    std::string w;
    std::size_t own = 0, forms = 0, none = 0;
    while (std::getline(list, w)) {
        if (!w.empty() && w.back() == '\r') w.pop_back();
        if (w.empty()) continue;
        const std::string lw = lower(w);
        std::string lemma;
        // A form with an index entry of its own keeps that meaning, even if it is also an
        // inflection of another word.
        if (senses.contains(lw)) lemma = lw;
        else if (auto e = exceptions.find(lw); e != exceptions.end()) lemma = e->second;
        else
            for (const auto& [suffix, ending] : rules)
                if (lw.size() > suffix.size() + 1 && lw.ends_with(suffix)) {
                    const std::string base = lw.substr(0, lw.size() - suffix.size()) + ending;
                    if (senses.contains(base)) {
                        lemma = base;
                        break;
                    }
                }
        if (lemma.empty()) {
            ++none;
            continue;
        }
        const std::string text = gloss(senses[lemma]);
        if (text.empty()) {
            ++none;
            continue;
        }
        const std::string up = upper(lemma);
        // The lemma gets its line even if the word list lacks it, so that a reference always has a
        // target: DOGS yields "DOG\tnoun\t..." and "DOGS\t=DOG".
        en[up] = std::string(kindOf(senses[lemma].pos)) + '\t' + text;
        if (up != w) {
            en[w] = "=" + up;
            ++forms;
        } else {
            ++own;
        }
    }
    if (!writeLines(out / "meanings_en", en)) {
        std::fprintf(stderr, "qor-meanings: cannot write meanings_en\n");
        return 1;
    }
    std::printf("meanings_en: %zu words with a meaning of their own, %zu forms of a lemma, %zu without\n", own, forms, none);

    // --- Turkish --------------------------------------------------------------------
    std::ifstream infoFile(wordinfo / "wordinfo_tr.json");
    std::stringstream text;
    text << infoFile.rdbuf();
    // With exceptions off, bad JSON, or the empty text of a missing file, yields a discarded
    // value, which the array test below turns away.
    const nlohmann::json info = nlohmann::json::parse(text.str(), nullptr, false);
    if (!info.is_array()) {
        std::fprintf(stderr, "qor-meanings: wordinfo_tr.json is missing or not an array\n");
        return 1;
    }
    std::map<std::string, std::string> tr;
    for (const auto& e : info) {
        if (!e.is_object() || !e.contains("kelime") || !e["kelime"].is_string() || !e.contains("anlam") || !e["anlam"].is_string())
            continue;
        // Without a kind the field stays empty but its tab is still written, so the meaning
        // remains in the third column.
        const std::string kind = e.contains("baslikTur") && e["baslikTur"].is_string() ? e["baslikTur"].get<std::string>() : "";
        // Entries whose words share the same capitals overwrite each other, and the last in the
        // array stays.
        tr[turkishUpper(e["kelime"].get<std::string>())] = kind + '\t' + definition(e["anlam"].get<std::string>());
    }
    // meanings_en is already in place by now, so a failure in the Turkish half leaves the new
    // English file behind.
    if (!writeLines(out / "meanings_tr", tr)) {
        std::fprintf(stderr, "qor-meanings: cannot write meanings_tr\n");
        return 1;
    }
    std::printf("meanings_tr: %zu words\n", tr.size());
    return 0;
}
