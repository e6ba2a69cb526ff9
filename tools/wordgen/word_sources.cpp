/*
 * Turns a Turkish root lexicon, a hunspell dictionary and plain English lists into sorted lists of
 * upper-case words without duplicates, with counts of where the words came from. The Turkish path
 * decodes its sources, corrects the roots, generates forms by rule, then adds the hunspell
 * spellings that hold up against those rules. The English path folds accents, drops what the
 * tables here rule out and adds hand-written words. Both lists end in byte order, which the binary
 * searches over them need. A source that cannot be read or parsed comes back as text in the
 * result's error field.
 */
#include "tools/wordgen/word_sources.h"

#include "tools/wordgen/offensive_words.h"
#include "tools/wordgen/turkish_forms.h"
#include "tools/wordgen/turkish_roots.h"
#include "words/word_digest.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace wordgen {
namespace {

// A lower-case spelling and what replaces it. foldEnglish uses the same pair for its accent table,
// where upper holds plain lower-case letters instead, such as "ae" for æ.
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

// Upper case, like the finished lists, because missingWords compares these entries with the list
// byte for byte.
constexpr std::array<std::string_view, 4> kTutorialTR{"ÖZ", "KALEM", "JANDARMA", "VİDA"};
constexpr std::array<std::string_view, 4> kTutorialEN{"ZIP", "WATER", "MAXIMIZE", "BYTE"};

// The only two-letter English words: words of their own, no abbreviations, symbols or
// names of letters.
constexpr std::array<std::string_view, 65> kEnglishTwoLetterWords{
    "ad", "ah", "am", "an", "as", "at", "aw", "ax", "ay", "be", "by", "do", "eh", "em", "en", "er",
    "ex", "fa", "go", "ha", "he", "hi", "hm", "ho", "id", "if", "in", "is", "it", "la", "lo", "ma",
    "me", "mi", "mu", "my", "no", "nu", "of", "oh", "oi", "ok", "om", "on", "or", "ow", "ox", "oy",
    "pa", "pi", "qi", "re", "sh", "so", "ta", "ti", "to", "uh", "um", "up", "us", "we", "ya", "ye",
    "yo",
};
// Interjections and modern words players type that the lists lack.
constexpr std::array<std::string_view, 15> kEnglishAddedWords{
    "aww", "ebook", "ebooks", "eww", "haha", "heh", "sheesh", "umm", "vlog", "vlogger", "vloggers",
    "vlogs", "wifi", "woot", "yay",
};
// Entries of the lists that are no English word: foreign fragments of phrases (ad hoc,
// status quo, oui) and Scots dialect (nae, hae, gie).
constexpr std::array<std::string_view, 6> kEnglishNotWords{"gie", "hae", "hoc", "nae", "oui", "quo"};
// The only English words of three or more letters without a, e, i, o, u or y.
constexpr std::array<std::string_view, 23> kEnglishVowellessWords{
    "brr", "brrr", "crwth", "crwths", "cwm", "cwms", "grr", "grrr", "hmm", "hmmm", "hmph", "nth",
    "pfft", "pht", "psst", "pst", "shh", "shhh", "tsk", "tsks", "tsktsk", "zzz", "phpht",
};
// Roman numerals that are words as well.
constexpr std::array<std::string_view, 1> kEnglishRomanWords{"mix"};
// Abbreviations in the English lists that have a vowel, so no other rule catches them.
constexpr std::array<std::string_view, 312> kEnglishAbbreviations{
    "abbr", "abl", "abr", "acc", "accel", "acct", "acpt", "actg", "adj", "adjt", "adv", "advt",
    "aeq", "aet", "agcy", "agr", "agric", "agron", "aka", "alg", "alk", "amt", "amu", "anat",
    "anim", "antiq", "approx", "archt", "arr", "asap", "assn", "assoc", "asst", "astr", "atm",
    "att", "attn", "atty", "aud", "aug", "auth", "avdp", "avg", "avn", "bact", "bal", "batt",
    "bibl", "biog", "biol", "bkcy", "bor", "bros", "btry", "bul", "cal", "canc", "capt", "caus",
    "cen", "chapt", "chem", "chge", "chron", "cir", "cit", "civ", "coll", "com", "comdg", "comm",
    "conc", "conf", "cong", "conj", "constr", "cont", "contd", "contemp", "contr", "cor", "corp",
    "corr", "cosh", "coth", "crim", "crit", "cryst", "cyl", "dec", "decd", "decl", "decresc", "deg",
    "del", "denom", "dep", "dept", "der", "deriv", "desc", "diag", "dict", "dipl", "dir", "dist",
    "distr", "div", "dlvy", "doz", "dpi", "dup", "eccl", "ecol", "econ", "educ", "elem", "elev",
    "emf", "enc", "encl", "ency", "eng", "engr", "enl", "equiv", "ert", "esp", "est", "etc", "exc",
    "exch", "excl", "exp", "exr", "ext", "fac", "fam", "fec", "fem", "fol", "freq", "fut", "fwy",
    "gaz", "genit", "geod", "geog", "geol", "geom", "ger", "gov", "govt", "gre", "gro", "hgwy",
    "hist", "hon", "hor", "horol", "hos", "hosp", "hwy", "hyp", "ibid", "ign", "illus", "imperf",
    "impf", "impv", "inc", "incl", "incr", "ind", "indef", "induc", "inf", "infin", "init", "inorg",
    "insp", "instr", "int", "interj", "intr", "inv", "invt", "irreg", "isl", "ital", "jun",
    "jurisp", "jus", "lib", "liq", "loq", "manuf", "masc", "mdse", "meas", "mech", "milit", "misc",
    "mtge", "mycol", "natl", "naut", "nav", "navig", "neg", "neut", "nom", "numis", "obdt", "obj",
    "obs", "occas", "oct", "opp", "orch", "ord", "ordn", "org", "orig", "payt", "phys", "pkwy",
    "plur", "pref", "pret", "prev", "priv", "prob", "proc", "prog", "pron", "propr", "prov", "psia",
    "psid", "publ", "qto", "qty", "ques", "rec", "recd", "rect", "refl", "reg", "rel", "rept",
    "req", "resp", "retd", "rhet", "rit", "riv", "rte", "sci", "sech", "secy", "sem", "sept", "seq",
    "seqq", "ser", "sig", "sim", "sinh", "soc", "stacc", "stge", "subj", "supp", "suppl", "supt",
    "surg", "surv", "sym", "syn", "synop", "syst", "tanh", "tel", "teleg", "ter", "theol", "topog",
    "tox", "transf", "transl", "transp", "treas", "typ", "typw", "uhf", "ult", "univ", "usu", "val",
    "vel", "vil", "viz", "voc", "vol", "vulg", "whsle", "wkly", "xor", "xref", "yrs", "zool",
};

// A linear search, so the tables may stand in any order; the one of words without a vowel, for
// instance, ends with phpht after zzz.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Auxiliaries that follow a verb stem and need a tense of their own: -(y)Abil (can),
// -(y)Adur, -(y)Agel, -(y)Akal and -(y)Ayaz. The few headwords that end so (beyaz,
// aksakal) are in the lexicon, so any other hunspell stem that does is a fragment.
constexpr std::array<std::string_view, 10> kVerbAuxiliaries{
    "abil", "ebil", "adur", "edur", "agel", "egel", "akal", "ekal", "ayaz", "eyaz",
};
// -(y)AmA (cannot) ends many nouns too (atama, kapama): a fragment only after a verb stem.
constexpr std::array<std::string_view, 2> kNegativeAbility{"ama", "eme"};

// Tells whether a stem is a verb plus an auxiliary that cannot end a word. The first table decides
// by the ending alone, while the second also needs what comes before the ending to be in
// verbStems.
bool isVerbFragment(const std::string& stem, const std::set<std::string>& verbStems) {
    for (std::string_view aux : kVerbAuxiliaries) {
        // The length test keeps a stem that is nothing but the auxiliary from counting as a
        // fragment of itself.
        if (stem.ends_with(aux) && stem.size() > aux.size()) {
            return true;
        }
    }
    for (std::string_view aux : kNegativeAbility) {
        if (!stem.ends_with(aux)) {
            continue;
        }
        // For ödeneme this leaves öden, which is a fragment if öden is a known verb stem. For
        // okuyama it leaves okuy, and the second lookup drops the y and tries oku.
        const std::string verb = stem.substr(0, stem.size() - aux.size());
        // After a vowel the auxiliary takes a y: oku-yama
        if (verbStems.contains(verb) || (verb.ends_with('y') && verbStems.contains(verb.substr(0, verb.size() - 1)))) {
            return true;
        }
    }
    return false;
}

// Corrections of the lexicon: records it lacks, softening it marks the wrong way, a root
// stored in its dropped-vowel form, and headwords that are no word.
struct AddedRoot {
    std::string_view word;
    TurkishClass wordClass;
    std::uint32_t marks;
};
// Appended after the corrections below have run, so an entry must carry its complete marks here.
constexpr std::array<AddedRoot, 3> kAddedRoots{{
    {"öğe", TurkishClass::Noun, 0},                 // The lexicon has only the older öge
    {"işleç", TurkishClass::Noun, marks::kSoftens},  // işleci, işleçler
    {"varyans", TurkishClass::Noun, 0},
}};
// Besides changing the rule forms, the mark set through this table makes turkishDictionary reject
// hunspell's hard spellings of the word.
constexpr std::array<std::string_view, 1> kSoftensAfterAll{"blok"};  // bloğu
// Read in two places: correctedRoots clears the softening mark, and turkishDictionary generates
// the softened forms of the word in order to reject them.
constexpr std::array<std::string_view, 1> kKeepsItsConsonant{"slayt"};  // slaytı
// Matched by spelling alone, so a record of any word class with one of these spellings goes.
constexpr std::array<std::string_view, 4> kNotHeadwords{"emay", "eten", "gulu", "şeci"};
// The record is found by its stored spelling, takes the new one, and gains the marks on top of
// those it already has.
struct RenamedRoot {
    std::string_view stored;
    std::string_view word;
    std::uint32_t marks;
};
constexpr std::array<RenamedRoot, 1> kRenamedRoots{{{"ritm", "ritim", marks::kDropsVowel}}};  // ritmi

// Takes the roots by value, so the caller can move its vector in and get the corrected one back.
// Removal looks at every root, the changes of marks and spelling at nouns alone, and the added
// roots come last.
std::vector<TurkishRoot> correctedRoots(std::vector<TurkishRoot> roots) {
    std::erase_if(roots, [](const TurkishRoot& r) { return listed(kNotHeadwords, r.word); });
    for (auto& root : roots) {
        if (root.wordClass != TurkishClass::Noun) {
            continue;
        }
        if (listed(kSoftensAfterAll, root.word)) {
            root.marks |= marks::kSoftens;
        }
        if (listed(kKeepsItsConsonant, root.word)) {
            root.marks &= ~marks::kSoftens;
        }
        for (const auto& r : kRenamedRoots) {
            // ritm becomes ritim with the dropped-vowel mark, from which the rules can make both
            // ritim and ritmi. With the stored spelling the headword itself would come out as
            // ritm.
            if (root.word == r.stored) {
                root.word = r.word;
                root.marks |= r.marks;
            }
        }
    }
    for (const auto& r : kAddedRoots) {
        roots.push_back({std::string(r.word), r.wordClass, r.marks});
    }
    return roots;
}

// The consonants that a stem of hunspell-tr may lack where its word softens, and the
// letters its forms then start with (askerli: askerlik, askerliği).
struct SoftenedEnd {
    std::string_view hard;
    std::string_view soft;
};
// The position of a pair is its bit number in softSuffixes, which is eight bits wide, so the table
// can hold at most eight pairs. k stands twice because it softens to ğ or, as in renk: rengi, to
// g; ğ stands twice because it can come from k or g.
constexpr std::array<SoftenedEnd, 6> kSoftenedEnds{{
    {"k", "ğ"}, {"k", "g"}, {"p", "b"}, {"t", "d"}, {"ç", "c"}, {"g", "ğ"},
}};

bool hasEnglishVowel(std::string_view w) { return w.find_first_of("aeiouy") != std::string_view::npos; }

// unique removes equal neighbours only, so the sort has to come first. The byte order it leaves is
// also what the binary searches over these lists rely on.
void sortUnique(std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The value of the "SET" line of a hunspell affix file, or "" if there is none.
std::string affixEncoding(std::string_view affText) {
    std::string encoding;
    words::forEachLine(affText, [&encoding](std::string_view line) {
        // The first line that yields a name wins; later ones are passed over because encoding is
        // no longer empty.
        if (encoding.empty() && line.substr(0, 4) == "SET ") {
            line.remove_prefix(4);
            // Trailing blanks would make the name differ from the exact spellings
            // turkishDictionary compares it with, and the file would be refused as unsupported.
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
        "/usr/share/java/zemberek-tr.jar",
        "/usr/share/hunspell/tr_TR.dic",
        "/usr/share/dict/american-english-large",
        "/usr/share/dict/british-english-large",
        "/usr/share/wordnet",
    };
}

// Serves as filter and converter at once: a word with a letter outside the table, a capital, a
// hyphen or a length outside the limits gives nullopt. The table maps i to İ and ı to I, which a
// plain ASCII conversion would not do.
std::optional<std::string> upperTurkish(std::string_view lower) {
    std::string upper;
    std::size_t letters = 0;
    while (!lower.empty()) {
        // No lower-case entry is the beginning of another, so the first match is the right one
        // whatever the order of the table.
        const auto it = std::find_if(kTurkishLetters.begin(), kTurkishLetters.end(),
                                     [lower](const CasePair& p) { return lower.starts_with(p.lower); });
        if (it == kTurkishLetters.end()) {
            return std::nullopt;
        }
        upper += it->upper;
        lower.remove_prefix(it->lower.size());
        // Counts letters rather than bytes: çığ is three letters but six bytes in UTF-8, so the
        // size of the string could not be held against the limits.
        ++letters;
    }
    if (letters < kMinLetters || letters > kMaxLetters) {
        return std::nullopt;
    }
    return upper;
}

std::optional<std::string> upperEnglish(std::string_view lower) {
    // Bytes can stand for letters here, because the loop below refuses any byte outside a to z.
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

// Converts byte by byte; bytes below 0x80 stay as they are and the others become two bytes. The
// text therefore grows, and the reserve allows an eighth for that before the string has to
// reallocate.
std::string latin5ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        // Where char is signed, a byte such as 0xF0 would be negative and match none of the cases
        // below.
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
            // Two bytes are enough, since the largest code point here is 0x015F and two-byte UTF-8
            // reaches 0x07FF. For ğ, 0x011F gives 0xC0 | 4 = 0xC4 and 0x80 | 0x1F = 0x9F.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Expands the dictionary in two passes: the affix text fills a map from flag to suffixes, then
// each dictionary entry is joined with the suffixes of its flags. forms and stemOf grow together,
// so stemOf[i] tells which bare stem forms[i] came from. Both texts must already be UTF-8, or the
// results will not match the Turkish tables.
HunspellForms hunspellForms(std::string_view dicText, std::string_view affText) {
    HunspellForms out;
    // Suffix flag -> the letters it adds.
    std::unordered_map<std::string, std::vector<std::string>> suffixes;
    words::forEachLine(affText, [&](std::string_view line) {
        // Once a rule has failed, the remaining lines are passed over, so the error names the
        // first unsupported one.
        if (!out.error.empty() || !line.starts_with("SFX ")) {
            return;
        }
        std::vector<std::string_view> f;
        std::size_t i = 0;
        while (i < line.size()) {
            const std::size_t j = line.find_first_of(" \t", i);
            const std::size_t end = j == std::string_view::npos ? line.size() : j;
            // Blanks in a row give an empty stretch, which is skipped, so columns may be aligned
            // with several spaces or tabs.
            if (end > i) {
                f.push_back(line.substr(i, end - i));
            }
            i = end + 1;
        }
        if (f.size() < 5) {
            return;  // The header line of a flag's rules
        }
        // The fields are SFX, the flag, the letters to strip, the letters to add and the
        // condition. Anything after a slash in the added letters is further flags, and these are
        // not followed.
        std::string_view add = f[3].substr(0, f[3].find('/'));
        // Forms are made by plain joining, so a rule is accepted only if it strips nothing ("0")
        // and applies to any ending ("."). Another kind of rule stops the import instead of
        // producing wrong spellings.
        if (f[2] != "0" || f[4] != ".") {
            out.error = "unsupported suffix rule: " + std::string(line);
            return;
        }
        // An added "0" means no letters. It is stored as an empty suffix and later yields a form
        // equal to the stem.
        suffixes[std::string(f[1])].emplace_back(add == "0" ? std::string_view{} : add);
    });
    if (!out.error.empty()) {
        return out;
    }
    bool first = true;
    words::forEachLine(dicText, [&](std::string_view line) {
        if (std::exchange(first, false)) {
            return;  // The entry count
        }
        const std::size_t slash = line.find('/');
        const std::string_view word = line.substr(0, slash);
        if (word.empty()) {
            return;
        }
        std::string_view flags = slash == std::string_view::npos ? std::string_view{} : line.substr(slash + 1);
        // Cuts off whatever follows the flags after a blank, so that it is not read as part of the
        // last flag.
        flags = flags.substr(0, flags.find_first_of(" \t"));
        // An entry without flags is a complete word. It goes straight to the forms with 0 in
        // stemOf, which marks it as belonging to no stem.
        if (flags.empty()) {
            out.forms.emplace_back(word);
            out.stemOf.push_back(0);
            return;
        }
        out.bareStems.emplace_back(word);
        // Taken after the push, so the number is one more than the stem's index: the first stem is
        // 1 and 0 stays free for entries without flags. Users of stemOf subtract 1 before indexing
        // bareStems.
        const std::size_t stem = out.bareStems.size();
        // Flags are separated by commas and compared as text with those of the affix file. A flag
        // without a suffix rule adds nothing and is no error.
        while (!flags.empty()) {
            const std::size_t comma = flags.find(',');
            const auto it = suffixes.find(std::string(flags.substr(0, comma)));
            if (it != suffixes.end()) {
                for (const auto& add : it->second) {
                    out.forms.push_back(std::string(word) + add);
                    out.stemOf.push_back(stem);
                }
            }
            flags = comma == std::string_view::npos ? std::string_view{} : flags.substr(comma + 1);
        }
    });
    return out;
}

// Merges the rule-made forms with hunspell's in stages that depend on their order: collect the
// forms that would prove a stem, generate and look for them, judge the stems, then filter
// hunspell's forms by those verdicts. Each failure to load returns at once with an error and no
// words.
WordListResult turkishDictionary(const std::filesystem::path& rootsJar, const std::filesystem::path& hunspellDic) {
    auto lexicon = turkishRoots(rootsJar);
    if (!lexicon.ok()) {
        return {{}, lexicon.error, {}, {}};
    }
    auto dic = readFile(hunspellDic);
    if (!dic) {
        return {{}, "cannot read " + hunspellDic.string(), {}, {}};
    }
    std::filesystem::path affPath = hunspellDic;
    affPath.replace_extension(".aff");
    auto aff = readFile(affPath);
    if (!aff) {
        return {{}, "cannot read " + affPath.string(), {}, {}};
    }
    const std::string encoding = affixEncoding(*aff);
    // Both files are converted, because stems from one are joined with suffixes from the other.
    // Without a SET line the texts are taken as UTF-8.
    if (encoding == "ISO8859-9" || encoding == "ISO-8859-9") {
        *dic = latin5ToUtf8(*dic);
        *aff = latin5ToUtf8(*aff);
    } else if (!encoding.empty() && encoding != "UTF-8") {
        return {{}, "unsupported encoding " + encoding + " in " + affPath.string(), {}, {}};
    }
    const auto hunspell = hunspellForms(*dic, *aff);
    if (!hunspell.error.empty()) {
        return {{}, affPath.string() + ": " + hunspell.error, {}, {}};
    }
    const std::vector<TurkishRoot> roots = correctedRoots(std::move(lexicon.roots));

    // What confirms a bare stem besides the rules: a derivation of a root, or the forms
    // that make it a complete noun or verb, looked up among every form of any length.
    std::unordered_set<std::string> derived;
    for (const auto& root : roots) {
        if (root.word.size() >= 3) {
            turkishDerivations(root, [&derived](const std::string& d) { derived.insert(d); });
        }
    }
    // An infinitive is proved by the past and reported past of its verb (büyütmek:
    // büyüttü, büyütmüş).
    std::vector<TurkishStemProof> proofs(hunspell.bareStems.size());
    std::vector<std::vector<std::string>> verbProofs(hunspell.bareStems.size());
    // Generated forms are too many to keep just for a few lookups, so the proof forms are
    // collected first in wanted, and found records which of them turn up. Both hold lower-case
    // words of any length, since a proof may be longer than a word of the list.
    std::unordered_set<std::string> wanted;
    std::unordered_set<std::string> found;
    for (std::size_t i = 0; i < proofs.size(); ++i) {
        const std::string& stem = hunspell.bareStems[i];
        // A stem that cannot be listed needs no proof. Its entries in proofs and verbProofs stay
        // empty, which the verdict below reads as not proved.
        if (!upperTurkish(stem)) {
            continue;
        }
        proofs[i] = turkishStemProof(stem);
        for (const auto& spellings : proofs[i].noun) {
            wanted.insert(spellings.begin(), spellings.end());
        }
        wanted.insert(proofs[i].verb.begin(), proofs[i].verb.end());
        if (stem.ends_with("mak") || stem.ends_with("mek")) {
            // Both endings are three bytes, so büyütmek leaves büyüt, whose verb forms are then
            // looked for.
            auto verb = turkishStemProof(std::string_view(stem).substr(0, stem.size() - 3)).verb;
            if (!verb.empty()) {
                // Relies on turkishStemProof putting the infinitive first. It has to go because it
                // equals the stem, and bare stems are themselves entered in found below: the stem
                // would help to prove itself.
                verb.erase(verb.begin());  // The infinitive itself
            }
            wanted.insert(verb.begin(), verb.end());
            verbProofs[i] = std::move(verb);
        }
    }

    // Every word with the first rule that makes it; hunspell's forms come after the rules.
    constexpr auto kHunspell = static_cast<std::uint8_t>(TurkishRule::Count);
    std::vector<std::pair<std::string, std::uint8_t>> tagged;
    for (const auto& root : roots) {
        turkishForms(root, [&](const std::string& form, TurkishRule rule) {
            // Checked before the conversion to upper case, which turns away long forms that may
            // still serve as proof.
            if (wanted.contains(form)) {
                found.insert(form);
            }
            if (auto upper = upperTurkish(form)) {
                tagged.emplace_back(std::move(*upper), static_cast<std::uint8_t>(rule));
            }
        });
    }
    for (const auto* forms : {&hunspell.forms, &hunspell.bareStems}) {
        for (const auto& form : *forms) {
            if (wanted.contains(form)) {
                found.insert(form);
            }
        }
    }
    // Copied while tagged holds nothing but rule-made words. Taken after hunspell's forms are
    // added, madeByRule would answer yes for those too and confirm hunspell by itself.
    std::vector<std::string> ruleWords;
    ruleWords.reserve(tagged.size());
    for (const auto& [word, rule] : tagged) {
        ruleWords.push_back(word);
    }
    sortUnique(ruleWords);
    const auto madeByRule = [&ruleWords](const std::string& w) {
        return std::binary_search(ruleWords.begin(), ruleWords.end(), w);
    };

    // Where the lexicon says a root softens, hunspell's hard spelling of a form is wrong
    // (blok: bloğu, not bloku), and the soft one where a correction says it keeps its
    // consonant (slayt: slaytı, not slaydı); unless another root makes it.
    std::unordered_set<std::string> wrongSpellings;
    for (const auto& root : roots) {
        const bool softens = root.has(marks::kSoftens) || root.has(marks::kSoftensNk);
        if (!softens && !listed(kKeepsItsConsonant, root.word)) {
            continue;
        }
        // Generates the root's forms with the softening reversed. Forms that do not depend on it,
        // such as bloklar, come out the same and are spared by madeByRule; bloku is made by no
        // rule and is rejected.
        TurkishRoot other = root;
        if (softens) {
            other.marks &= ~(marks::kSoftens | marks::kSoftensNk);
        } else {
            other.marks |= marks::kSoftens;
        }
        turkishForms(other, [&](const std::string& form, TurkishRule) {
            if (auto upper = upperTurkish(form); upper && !madeByRule(*upper)) {
                wrongSpellings.insert(std::move(*upper));
            }
        });
    }

    // A flagged entry on its own is a word where another source confirms it or where
    // its forms make it complete, and not when it is a verb stem with an auxiliary that
    // needs an ending of its own (bölebil, aladur, ödeneme).
    std::set<std::string> verbStems;
    // Gathers the stems that isVerbFragment looks up, from the lexicon's verbs and, below, from
    // hunspell forms with an infinitive ending. It must be complete before the first stem is
    // judged.
    for (const auto& root : roots) {
        if (root.wordClass == TurkishClass::Verb) {
            verbStems.insert(root.word);
        }
    }
    std::unordered_set<std::string> flagless;  // Entries of hunspell-tr without flags
    for (std::size_t i = 0; i < hunspell.forms.size(); ++i) {
        const auto& form = hunspell.forms[i];
        if (form.ends_with("mak") || form.ends_with("mek")) {
            verbStems.insert(form.substr(0, form.size() - 3));
        }
        if (hunspell.stemOf[i] == 0) {
            if (auto upper = upperTurkish(form)) {
                flagless.insert(std::move(*upper));
            }
        }
    }
    // The values index the four sets in stems further down, so a new verdict needs a larger array
    // there.
    enum class StemIs : std::uint8_t { Confirmed, Standing, Auxiliary, Unconfirmed };
    std::vector<StemIs> stemIs(hunspell.bareStems.size(), StemIs::Confirmed);
    std::unordered_set<std::string> confirmedWords(flagless.begin(), flagless.end());
    std::vector<std::string> standing;
    for (std::size_t i = 0; i < stemIs.size(); ++i) {
        const std::string& stem = hunspell.bareStems[i];
        const auto upper = upperTurkish(stem);
        const auto& proof = proofs[i];
        const auto seen = [&found](const std::string& f) { return found.contains(f); };
        // Each form must have been seen in at least one of its spellings, hard or softened. The
        // test for empty is needed because all_of is true for an empty range, which would prove
        // the stems that were skipped above.
        const bool noun = !proof.noun.empty() && std::all_of(proof.noun.begin(), proof.noun.end(), [&](const auto& s) {
            return std::any_of(s.begin(), s.end(), seen);
        });
        const auto& infinitive = verbProofs[i];
        // A stem passes as a verb in two ways: as the stem of one, by its infinitive and past
        // forms, or as an infinitive, by the past forms of the verb inside it.
        const bool verb = (!proof.verb.empty() && std::all_of(proof.verb.begin(), proof.verb.end(), seen)) ||
                          (!infinitive.empty() && std::all_of(infinitive.begin(), infinitive.end(), seen));
        // The order of the tests matters. A word that the rules or an entry without flags give is
        // kept even if it ends like an auxiliary, while derivations and proofs are asked last and
        // cannot rescue a fragment.
        if (upper && (madeByRule(*upper) || flagless.contains(*upper))) {
            stemIs[i] = StemIs::Confirmed;
        } else if (isVerbFragment(stem, verbStems)) {
            stemIs[i] = StemIs::Auxiliary;
        } else if (derived.contains(stem) || noun || verb) {
            stemIs[i] = StemIs::Standing;
            // A confirmed stem is already among the words through its rule or its own entry, so
            // only a standing one has to be added by hand. One that does not fit the list keeps
            // its verdict but is not added.
            if (upper) {
                confirmedWords.insert(*upper);
                standing.push_back(*upper);
            }
        } else {
            stemIs[i] = StemIs::Unconfirmed;
        }
    }
    // An unconfirmed stem takes with it the forms that read it as a noun (edi: ediler,
    // ediye), unless it is where a confirmed word softens (askerli: askerlik); its other
    // forms stand (boğu: boğulmak).
    std::vector<std::uint8_t> softSuffixes(stemIs.size(), 0);  // Bit n: a suffix starts with kSoftenedEnds[n].soft
    for (std::size_t i = 0; i < hunspell.forms.size(); ++i) {
        if (const std::size_t stem = hunspell.stemOf[i]; stem > 0) {
            // hunspellForms builds a form as stem plus suffix, so cutting off the stem's length
            // gives the suffix exactly. One starting with ğ sets bits 0 and 5, 1 + 32 = 33, since
            // the lost consonant may be k or g.
            const std::string_view suffix = std::string_view(hunspell.forms[i]).substr(hunspell.bareStems[stem - 1].size());
            for (std::size_t n = 0; n < kSoftenedEnds.size(); ++n) {
                if (suffix.starts_with(kSoftenedEnds[n].soft)) {
                    softSuffixes[stem - 1] |= static_cast<std::uint8_t>(1U << n);
                }
            }
        }
    }
    // Puts the hard consonant back and asks whether that gives a known word: askerli with a ğ
    // suffix is tried as askerlik. It reads confirmedWords, so it may run only after the loop that
    // judges the stems. Its argument counts from 0, unlike stemOf.
    const auto softStart = [&](std::size_t stem) {
        for (std::size_t n = 0; n < kSoftenedEnds.size(); ++n) {
            if ((softSuffixes[stem] & (1U << n)) == 0) {
                continue;
            }
            const auto upper = upperTurkish(hunspell.bareStems[stem] + std::string(kSoftenedEnds[n].hard));
            if (upper && (madeByRule(*upper) || confirmedWords.contains(*upper))) {
                return true;
            }
        }
        return false;
    };
    std::set<std::string> againstSoftening;
    std::set<std::string> withTheirStem;
    std::size_t readingOf = 0;  // 1 + the stem whose noun reading is in `reading`
    std::unordered_set<std::string> reading;
    for (std::size_t i = 0; i < hunspell.forms.size(); ++i) {
        auto upper = upperTurkish(hunspell.forms[i]);
        if (!upper) {
            continue;
        }
        const std::size_t stem = hunspell.stemOf[i];
        // Forms of one stem stand next to each other in hunspell.forms, so its noun reading is
        // generated once and reused until the stem changes. For a stem that is confirmed or
        // softens, reading stays empty and drops nothing.
        if (stem > 0 && stem != readingOf) {
            readingOf = stem;
            reading.clear();
            const std::string& s = hunspell.bareStems[stem - 1];
            if (stemIs[stem - 1] == StemIs::Unconfirmed && !softStart(stem - 1)) {
                // Not the predicative endings, which a verb's tenses share (sayıl: sayıldı)
                turkishForms({s, TurkishClass::Noun, 0}, [&reading](const std::string& form, TurkishRule rule) {
                    // The headword is left out as well, so a form that an empty suffix makes equal
                    // to the stem is not dropped by this reading.
                    if (rule != TurkishRule::Predicative && rule != TurkishRule::PluralPredicative &&
                        rule != TurkishRule::Headword) {
                        reading.insert(form);
                    }
                });
            }
        }
        // A dropped form is only not added from hunspell. If a rule made the same word it is
        // already in tagged and stays in the list, which is why the report goes through lost
        // below.
        if (wrongSpellings.contains(*upper)) {
            againstSoftening.insert(std::move(*upper));
        } else if (stem > 0 && reading.contains(hunspell.forms[i])) {
            withTheirStem.insert(std::move(*upper));
        } else {
            tagged.emplace_back(std::move(*upper), kHunspell);
        }
    }
    // The highest tag, so a stem is counted here only if no rule and no hunspell form gives the
    // same word.
    constexpr auto kStanding = static_cast<std::uint8_t>(kHunspell + 1);
    for (auto& word : standing) {
        tagged.emplace_back(std::move(word), kStanding);
    }

    // Pairs sort by word and then by tag, so the first of several equal words has the lowest tag.
    // A word made by Plural (2) and also spelled out by hunspell (18) is counted under Plural.
    std::sort(tagged.begin(), tagged.end());
    std::array<std::size_t, kStanding + 1> perTag{};
    std::set<std::string> offensive;
    WordListResult result;
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        // Compares with the previous entry of tagged, not of the result, so repeats of an
        // offensive word are skipped too. result.words comes out sorted and unique without another
        // pass.
        if (i > 0 && tagged[i].first == tagged[i - 1].first) {
            continue;
        }
        if (isOffensive("tr", tagged[i].first)) {
            offensive.insert(tagged[i].first);
            continue;
        }
        ++perTag[tagged[i].second];
        result.words.push_back(tagged[i].first);
    }
    // A word left out of one source that another one gives is no loss.
    const auto lost = [&result](const std::set<std::string>& words) {
        return static_cast<std::size_t>(std::count_if(words.begin(), words.end(), [&result](const std::string& w) {
            // Needs the finished, sorted result.words, so lost can be used only after the loop
            // above.
            return !std::binary_search(result.words.begin(), result.words.end(), w);
        }));
    };
    // Sets of upper-case words, so a stem that the dictionary lists twice with the same verdict is
    // counted once.
    std::array<std::set<std::string>, 4> stems;
    for (std::size_t i = 0; i < stemIs.size(); ++i) {
        if (auto upper = upperTurkish(hunspell.bareStems[i])) {
            stems[static_cast<std::size_t>(stemIs[i])].insert(std::move(*upper));
        }
    }
    std::size_t fromRules = 0;
    // Starts at 1 because tag 0, the headwords, has a line of its own in the report.
    for (std::size_t r = 1; r < kHunspell; ++r) {
        fromRules += perTag[r];
    }
    // The first four counts add up to the size of result.words, since each kept word has exactly
    // one tag; the others count what was left out.
    result.bySource = {
        {"lexicon headwords (libzemberek-tr-java, corrected here)", perTag[0]},
        {"inflected by rule from the lexicon's roots", fromRules},
        {"spelled out by hunspell-tr only", perTag[kHunspell]},
        {"hunspell-tr stems standing as words", perTag[kStanding]},
        {"hunspell-tr stems left out as verb fragments", lost(stems[static_cast<std::size_t>(StemIs::Auxiliary)])},
        {"hunspell-tr stems left out as unconfirmed fragments", lost(stems[static_cast<std::size_t>(StemIs::Unconfirmed)])},
        {"hunspell-tr forms left out with their unconfirmed stem", lost(withTheirStem)},
        {"hunspell-tr forms left out against the lexicon's softening", lost(againstSoftening)},
        {"words left out as offensive", offensive.size()},
    };
    // Splits the first two counts above by rule, in the order of TurkishRule. Rules that gave no
    // word are listed with 0.
    for (std::size_t r = 0; r < kHunspell; ++r) {
        result.byRule.push_back({std::string(turkishRuleName(static_cast<TurkishRule>(r))), perTag[r]});
    }
    if (result.words.empty()) {
        result.error = "no Turkish words";
    }
    return result;
}

// Reads a lower-case numeral from the left, one decimal place after the other, and accepts it if
// nothing is left over. An empty string is no numeral.
bool isRomanNumeral(std::string_view w) {
    // Thousands, then hundreds, tens and units, each in its usual spelling.
    struct Place {
        char one, five, ten;
    };
    constexpr std::array<Place, 3> kPlaces{{{'c', 'd', 'm'}, {'x', 'l', 'c'}, {'i', 'v', 'x'}}};
    std::size_t i = 0;
    // At most three m, so mmmm is refused: no spelling of the hundreds, tens or units starts with
    // the fourth.
    while (i < w.size() && i < 3 && w[i] == 'm') {
        ++i;
    }
    for (const Place& p : kPlaces) {
        const std::string one(1, p.one);
        const std::array<std::string, 9> digits{one, one + one, one + one + one, one + p.five, std::string(1, p.five),
                                                p.five + one, p.five + one + one, p.five + one + one + one,
                                                one + p.ten};
        // Takes the longest spelling that fits, or nothing if the place is absent. In mix the m is
        // the thousands, hundreds and tens match nothing, and the units take ix rather than i;
        // with i alone the x would be left over and the word refused.
        std::size_t best = 0;
        for (const auto& d : digits) {
            if (d.size() > best && w.substr(i).starts_with(d)) {
                best = d.size();
            }
        }
        i += best;
    }
    return !w.empty() && i == w.size();
}

// Returns the line in plain a to z, or nullopt at the first character that is neither such a
// letter nor in the table. Capitals, apostrophes and hyphens are refused this way, which keeps
// capitalised names and possessives out.
std::optional<std::string> foldEnglish(std::string_view line) {
    // Lower-case Latin letters with a mark, as UTF-8, and the plain letters they fold to.
    static constexpr std::array<CasePair, 30> kMarked{{
        {"à", "a"}, {"á", "a"}, {"â", "a"}, {"ã", "a"}, {"ä", "a"}, {"å", "a"}, {"æ", "ae"}, {"ç", "c"},
        {"è", "e"}, {"é", "e"}, {"ê", "e"}, {"ë", "e"}, {"ì", "i"}, {"í", "i"}, {"î", "i"}, {"ï", "i"},
        {"ñ", "n"}, {"ò", "o"}, {"ó", "o"}, {"ô", "o"}, {"õ", "o"}, {"ö", "o"}, {"ø", "o"}, {"œ", "oe"},
        {"ù", "u"}, {"ú", "u"}, {"û", "u"}, {"ü", "u"}, {"ý", "y"}, {"ÿ", "y"},
    }};
    std::string out;
    while (!line.empty()) {
        if (line.front() >= 'a' && line.front() <= 'z') {
            out += line.front();
            line.remove_prefix(1);
            continue;
        }
        const auto it = std::find_if(kMarked.begin(), kMarked.end(),
                                     [line](const CasePair& p) { return line.starts_with(p.lower); });
        if (it == kMarked.end()) {
            return std::nullopt;
        }
        // upper holds one or two plain letters here, so the result can have more letters than the
        // line. The length limits are therefore applied to the folded word by the caller.
        out += it->upper;
        line.remove_prefix(it->lower.size());
    }
    return out;
}

// Sends the lines of each list through folding, conversion and a chain of drop rules, then adds
// the hand-written words. listTexts and listNames match by position.
WordListResult englishWords(std::span<const std::string_view> listTexts, std::span<const std::string> listNames) {
    // The plain enum is used for its values, which index dropped directly; kDroppedCount must stay
    // last, as it gives the array its size.
    enum Dropped { kTwoLetters, kRoman, kAbbreviation, kNotWord, kOffensive, kNoVowel, kDroppedCount };
    std::array<std::size_t, kDroppedCount> dropped{};
    std::size_t folded = 0;
    std::vector<std::string> list;
    std::set<std::string> seen;
    WordListResult result;
    for (std::size_t t = 0; t < listTexts.size(); ++t) {
        std::size_t added = 0;
        words::forEachLine(listTexts[t], [&](std::string_view line) {
            const auto plain = foldEnglish(line);
            if (!plain) {
                return;
            }
            const std::string_view word = *plain;
            auto upper = upperEnglish(word);
            // The word is entered in seen before the drop rules run, so a dropped word that occurs
            // in several lists is counted once, and a kept one is credited to the first list that
            // has it.
            if (!upper || !seen.insert(*upper).second) {
                return;
            }
            // The first rule that fits gets the count: xi is reported as a two-letter word, not as
            // a Roman numeral.
            if (word.size() == 2) {
                ++dropped[kTwoLetters];  // The two-letter words come from the list below
            } else if (isRomanNumeral(word) && !listed(kEnglishRomanWords, word)) {
                ++dropped[kRoman];
            } else if (listed(kEnglishAbbreviations, word)) {
                ++dropped[kAbbreviation];
            } else if (listed(kEnglishNotWords, word)) {
                ++dropped[kNotWord];
            } else if (isOffensive("en", *upper)) {
                ++dropped[kOffensive];
            } else if (!hasEnglishVowel(word)) {
                ++dropped[kNoVowel];  // The words without a vowel come from the list below
            } else {
                // word is the folded text and line the original, so they differ only where an
                // accent was folded: café counts, cafe does not. If a list has both, the first one
                // met decides.
                folded += word != line ? 1 : 0;
                list.push_back(std::move(*upper));
                ++added;
            }
        });
        const std::string name = t < listNames.size() ? listNames[t] : "list " + std::to_string(t + 1);
        result.bySource.push_back({name, added});
    }
    // Must be taken before the tables below are added, as their words would otherwise be counted
    // as kept from the lists.
    const std::size_t plain = list.size() - folded;
    for (std::string_view w : kEnglishTwoLetterWords) {
        // The result is used without a check, so an entry must be in a to z and within the length
        // limits. The same holds for the two tables below, where vloggers is the longest with
        // eight letters. These words skip the drop rules above.
        list.push_back(*upperEnglish(w));
    }
    for (std::string_view w : kEnglishVowellessWords) {
        list.push_back(*upperEnglish(w));
    }
    for (std::string_view w : kEnglishAddedWords) {
        list.push_back(*upperEnglish(w));
    }
    // Reports the size of the table, so a hand-written word that a list also gave counts in both
    // lines. sortUnique below keeps one copy, and the counts can add up to more than the list has.
    result.bySource.push_back({"two-letter words written here", kEnglishTwoLetterWords.size()});
    result.bySource.push_back({"words without a vowel written here", kEnglishVowellessWords.size()});
    result.bySource.push_back({"interjections and modern words written here", kEnglishAddedWords.size()});
    result.byRule = {
        {"kept: plain lower-case word of 3 to 8 letters", plain},
        {"kept: accents folded to a to z (cafe, cliche)", folded},
        {"dropped: two letters (only the list written here)", dropped[kTwoLetters]},
        {"dropped: Roman numeral", dropped[kRoman]},
        {"dropped: abbreviation", dropped[kAbbreviation]},
        {"dropped: foreign fragment or dialect", dropped[kNotWord]},
        {"dropped: offensive", dropped[kOffensive]},
        {"dropped: no vowel (only the list written here)", dropped[kNoVowel]},
    };
    sortUnique(list);
    result.words = std::move(list);
    return result;
}

// Reads the files and passes them on to englishWords, using file names as the labels of the
// report. One unreadable file fails the whole call, with no words returned.
WordListResult englishDictionary(std::span<const std::filesystem::path> lists) {
    std::vector<std::string> texts;
    std::vector<std::string> names;
    for (const auto& list : lists) {
        auto text = readFile(list);
        if (!text) {
            return {{}, "cannot read " + list.string(), {}, {}};
        }
        texts.push_back(std::move(*text));
        names.push_back(list.filename().string());
    }
    // The views point into the strings of texts, so they are made once that vector has stopped
    // growing.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    WordListResult result = englishWords(views, names);
    // An empty result would not show that the lists gave nothing, because the tables alone supply
    // 65 + 23 + 15 = 103 words. The total has to be higher than that.
    if (result.words.size() <= kEnglishTwoLetterWords.size() + kEnglishVowellessWords.size() + kEnglishAddedWords.size()) {
        result.error = "no words in the English lists";
    }
    return result;
}

// The span refers to constant tables that live as long as the program, so it can be kept. Another
// language gives an empty span, for which missingWords reports nothing.
std::span<const std::string_view> requiredWords(std::string_view lang) {
    if (lang == "tr") {
        return kTutorialTR;
    }
    if (lang == "en") {
        return kTutorialEN;
    }
    return {};
}

// sorted must be in byte order, as the dictionaries return it; in another order the search can
// overlook words that are there. The result keeps the order of required.
std::vector<std::string> missingWords(const std::vector<std::string>& sorted,
                                      std::span<const std::string_view> required) {
    std::vector<std::string> missing;
    for (std::string_view word : required) {
        // The transparent comparison lets a string be compared with a string_view without building
        // a temporary string at each step.
        if (!std::binary_search(sorted.begin(), sorted.end(), word, std::less<>{})) {
            missing.emplace_back(word);
        }
    }
    return missing;
}

// One digest per line, in the order of the digests and not of the words. Equal digests share one
// line, so the text can have fewer lines than the list has words.
std::string digestFileText(const std::vector<std::string>& list) {
    std::vector<std::string> digests;
    digests.reserve(list.size());
    for (const auto& word : list) {
        digests.push_back(words::computeHash(word));
    }
    sortUnique(digests);
    std::string text;
    // Only a hint that spares reallocations; the text still grows correctly if the digests need
    // more room.
    text.reserve(digests.size() * 33);
    for (const auto& d : digests) {
        text += d;
        text += '\n';
    }
    return text;
}

// Keeps the order and any repeats of the list, and ends the last word with a newline too.
std::string plainListText(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& word : list) {
        text += word;
        text += '\n';
    }
    return text;
}

// Reads in binary mode, so the bytes reach the decoding unchanged. An empty file gives an empty
// string and not nullopt: copying nothing marks buffer as failed, but the check below looks at in.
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

// Returns an empty string on success and the error text otherwise. The old content is gone as soon
// as the file is opened, even if the writing then fails.
std::string writeFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the check because buffered data may reach the disk only now, and a full disk
    // would show up here. A failed opening also leaves the stream in error, so one test covers
    // opening, writing and closing.
    out.close();
    if (!out) {
        return "cannot write " + file.string();
    }
    return {};
}

}  // namespace wordgen
