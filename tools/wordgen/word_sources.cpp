/*
 * Builds the sorted, duplicate-free, upper-case word lists for Turkish and English, with counts of
 * where the words came from, and renders them as text. For Turkish, forms made by rule from the
 * lexicon's roots are merged with hunspell's spelled-out forms, and then hunspell's flagged stems
 * are added unless they look like verb fragments. For English, plain lists are filtered by a chain
 * of tests, and the short words those tests reject wholesale are put back from tables written
 * here. Candidates pass through upperTurkish or upperEnglish, which also drop words with foreign
 * characters or a wrong length. Errors are returned as text in the result, not thrown by this
 * code.
 */
#include "tools/wordgen/word_sources.h"

#include "tools/wordgen/turkish_forms.h"
#include "tools/wordgen/turkish_roots.h"
#include "words/word_digest.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>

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

// These are compared byte for byte with the finished lists, so they must be upper-case UTF-8, with
// the dotted İ where Turkish has it.
constexpr std::array<std::string_view, 4> kTutorialTR{"ÖZ", "KALEM", "JANDARMA", "VİDA"};
constexpr std::array<std::string_view, 4> kTutorialEN{"ZIP", "WATER", "MAXIMIZE", "BYTE"};

// The only two-letter English words: words of their own, no abbreviations, symbols or
// names of letters.
constexpr std::array<std::string_view, 64> kEnglishTwoLetterWords{
    "ad", "ah", "am", "an", "as", "at", "aw", "ax", "ay", "be", "by", "do", "eh", "em", "en", "er",
    "ex", "fa", "go", "ha", "he", "hi", "hm", "ho", "id", "if", "in", "is", "it", "la", "lo", "ma",
    "me", "mi", "mu", "my", "no", "nu", "of", "oh", "oi", "ok", "om", "on", "or", "ow", "ox", "oy",
    "pa", "pi", "qi", "re", "sh", "so", "ta", "ti", "to", "uh", "um", "up", "us", "we", "ya", "ye",
};
// The only English words of three or more letters without a, e, i, o, u or y.
constexpr std::array<std::string_view, 23> kEnglishVowellessWords{
    "brr", "brrr", "crwth", "crwths", "cwm", "cwms", "grr", "grrr", "hmm", "hmmm", "hmph", "nth",
    "pfft", "pht", "psst", "pst", "shh", "shhh", "tsk", "tsks", "tsktsk", "zzz", "phpht",
};
// Roman numerals that are words as well.
constexpr std::array<std::string_view, 1> kEnglishRomanWords{"mix"};
// Abbreviations in the English lists that have a vowel, so no other rule catches them.
constexpr std::array<std::string_view, 304> kEnglishAbbreviations{
    "abbr", "abl", "abr", "accel", "acct", "acpt", "actg", "adj", "adjt", "adv", "advt", "aeq",
    "aet", "agcy", "agr", "agric", "agron", "aka", "alg", "alk", "amt", "amu", "anat", "anim",
    "antiq", "approx", "archt", "arr", "asap", "assn", "assoc", "asst", "astr", "atm", "att",
    "attn", "atty", "aud", "aug", "auth", "avdp", "avg", "avn", "bact", "bal", "batt", "bibl",
    "biog", "biol", "bkcy", "bor", "bros", "btry", "bul", "cal", "canc", "capt", "caus", "cen",
    "chapt", "chem", "chge", "chron", "cir", "cit", "civ", "coll", "com", "comdg", "comm", "conc",
    "conf", "cong", "conj", "constr", "cont", "contd", "contemp", "contr", "cor", "corp", "corr",
    "cosh", "coth", "crim", "crit", "cryst", "cyl", "dec", "decd", "decl", "decresc", "deg", "del",
    "denom", "dep", "dept", "der", "deriv", "desc", "diag", "dict", "dipl", "dir", "dist", "distr",
    "div", "dlvy", "doz", "dpi", "dup", "eccl", "ecol", "econ", "educ", "elem", "elev", "enc",
    "encl", "ency", "eng", "engr", "equiv", "esp", "est", "etc", "exc", "exch", "excl", "exp",
    "exr", "ext", "fac", "fam", "fec", "fem", "fol", "freq", "fut", "fwy", "gaz", "genit", "geod",
    "geog", "geol", "geom", "ger", "gov", "govt", "gre", "gro", "hgwy", "hist", "hon", "hor",
    "horol", "hos", "hosp", "hwy", "hyp", "ibid", "ign", "illus", "imperf", "impf", "impv", "inc",
    "incl", "incr", "ind", "indef", "induc", "inf", "infin", "init", "inorg", "insp", "instr",
    "int", "interj", "intr", "inv", "invt", "irreg", "isl", "ital", "jun", "jurisp", "jus", "lib",
    "liq", "loq", "manuf", "masc", "mdse", "meas", "mech", "milit", "misc", "mtge", "mycol", "natl",
    "naut", "nav", "navig", "neg", "neut", "nom", "numis", "obdt", "obj", "obs", "occas", "oct",
    "opp", "orch", "ord", "ordn", "org", "orig", "payt", "phys", "pkwy", "plur", "pref", "pret",
    "prev", "priv", "prob", "proc", "prog", "pron", "propr", "prov", "psia", "psid", "publ", "qto",
    "qty", "ques", "rec", "recd", "rect", "refl", "reg", "rel", "rept", "req", "resp", "retd",
    "rhet", "rit", "riv", "rte", "sci", "sech", "secy", "sem", "sept", "seq", "seqq", "sig", "sim",
    "sinh", "soc", "stacc", "stge", "subj", "supp", "suppl", "supt", "surg", "surv", "sym", "syn",
    "synop", "syst", "tanh", "tel", "teleg", "ter", "theol", "topog", "tox", "transf", "transl",
    "transp", "treas", "typ", "typw", "univ", "usu", "val", "vel", "vil", "viz", "voc", "vol",
    "vulg", "whsle", "wkly", "xref", "yrs", "zool",
};

// The search is linear, so the tables need not be sorted; phpht stands after zzz without harm.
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

// Works on lower-case UTF-8, as do the stems in verbStems. An ending from the first table is
// enough by itself, as in bölebil; one from the second also needs a known verb before it. So
// ödeneme is a fragment if öden is a verb stem, while a noun like atama stays unless at is one.
bool isVerbFragment(const std::string& stem, const std::set<std::string>& verbStems) {
    for (std::string_view aux : kVerbAuxiliaries) {
        // The size test spares a stem that is nothing but the auxiliary itself.
        if (stem.ends_with(aux) && stem.size() > aux.size()) {
            return true;
        }
    }
    for (std::string_view aux : kNegativeAbility) {
        if (!stem.ends_with(aux)) {
            continue;
        }
        // For okuyama this leaves okuy, which is no stem, so the test below also tries it without
        // the y and finds oku. The full form is tried too, because a verb such as uy has a y of
        // its own.
        const std::string verb = stem.substr(0, stem.size() - aux.size());
        // After a vowel the auxiliary takes a y: oku-yama
        if (verbStems.contains(verb) || (verb.ends_with('y') && verbStems.contains(verb.substr(0, verb.size() - 1)))) {
            return true;
        }
    }
    return false;
}

// The letter y counts as a vowel here, so words like fly and myth are not dropped.
bool hasEnglishVowel(std::string_view w) { return w.find_first_of("aeiouy") != std::string_view::npos; }

void sortUnique(std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The value of the "SET" line of a hunspell affix file, or "" if there is none.
std::string affixEncoding(std::string_view affText) {
    std::string encoding;
    words::forEachLine(affText, [&encoding](std::string_view line) {
        // Only the first SET line counts. Trailing blanks are cut because the caller compares the
        // name exactly.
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

// The values are matched to the fields of Sources by position, so their order must follow its
// declaration.
Sources defaultSources() {
    return Sources{
        "/usr/share/java/zemberek-tr.jar",
        "/usr/share/hunspell/tr_TR.dic",
        "/usr/share/dict/american-english-large",
        "/usr/share/dict/british-english-large",
        "/usr/share/wordnet",
    };
}

// Gives nothing if any character is not a lower-case Turkish letter, which drops capitalised
// names, hyphens, apostrophes and the letters q, w and x. The upper case comes from the table
// because i must become İ and ı must become I, which a plain ASCII conversion would get wrong.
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
    // The limits apply to letters, not bytes: ağız takes 6 bytes but counts as 4 letters.
    if (letters < kMinLetters || letters > kMaxLetters) {
        return std::nullopt;
    }
    return upper;
}

// Bytes can be counted as letters here, since anything outside a to z is refused below. A word
// with a capital or an apostrophe gives nothing.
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

// For example, byte 0xFE becomes U+015F (ş) and is written as 0xC5 0x9F. ASCII bytes pass through
// unchanged.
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
            // Two bytes are enough for the rest: the highest code point that can occur is U+015F,
            // far below the three-byte range that starts at U+0800.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Reads the affix rules first, since the dictionary entries refer to them by flag. Entries without
// flags go straight to forms. A flagged entry gives one form for each suffix of its flags, and its
// bare word goes to bareStems instead, leaving the caller to decide whether it is a word. Both
// texts must already be UTF-8.
HunspellForms hunspellForms(std::string_view dicText, std::string_view affText) {
    HunspellForms out;
    // Suffix flag -> the letters it adds.
    std::unordered_map<std::string, std::vector<std::string>> suffixes;
    words::forEachLine(affText, [&](std::string_view line) {
        // After the first bad rule the remaining lines are passed over, so the error names that
        // rule.
        if (!out.error.empty() || !line.starts_with("SFX ")) {
            return;
        }
        std::vector<std::string_view> f;
        std::size_t i = 0;
        while (i < line.size()) {
            const std::size_t j = line.find_first_of(" \t", i);
            const std::size_t end = j == std::string_view::npos ? line.size() : j;
            if (end > i) {
                f.push_back(line.substr(i, end - i));
            }
            // Continuing one past the separator is fine at the end of the line as well, where the
            // loop test then fails. Runs of blanks give no empty fields because of the length
            // check above.
            i = end + 1;
        }
        if (f.size() < 5) {
            return;  // The header line of a flag's rules
        }
        // The fields are SFX, flag, letters to strip, letters to add and condition. Whatever
        // follows a slash in the added letters is a list of further flags, which is cut off and
        // not applied.
        std::string_view add = f[3].substr(0, f[3].find('/'));
        // A form is made below by plain joining of word and suffix. That is right only for rules
        // that strip nothing (0) and fit any word (.), so any other rule is an error rather than a
        // source of wrong forms.
        if (f[2] != "0" || f[4] != ".") {
            out.error = "unsupported suffix rule: " + std::string(line);
            return;
        }
        // A lone 0 means the suffix adds nothing, so the word itself becomes a form. The text is
        // copied because the views point into the line being read.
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
        // Cuts off fields that follow the flags after a blank or tab.
        flags = flags.substr(0, flags.find_first_of(" \t"));
        if (flags.empty()) {
            out.forms.emplace_back(word);
            return;
        }
        out.bareStems.emplace_back(word);
        while (!flags.empty()) {
            const std::size_t comma = flags.find(',');
            // Flags are separated by commas, so 12,34 is looked up as 12 and then as 34. A flag
            // with no suffix rule adds nothing and is no error.
            const auto it = suffixes.find(std::string(flags.substr(0, comma)));
            if (it != suffixes.end()) {
                for (const auto& add : it->second) {
                    out.forms.push_back(std::string(word) + add);
                }
            }
            flags = comma == std::string_view::npos ? std::string_view{} : flags.substr(comma + 1);
        }
    });
    return out;
}

// Merges the two sources in steps that depend on each other: tagging and sorting all forms gives
// the unique words, and only against that sorted list are the bare stems checked. A source that
// cannot be read, or holds a rule or encoding not supported, ends the work with an error and no
// words.
WordListResult turkishDictionary(const std::filesystem::path& rootsJar, const std::filesystem::path& hunspellDic) {
    const auto roots = turkishRoots(rootsJar);
    if (!roots.ok()) {
        return {{}, roots.error, {}, {}};
    }
    auto dic = readFile(hunspellDic);
    if (!dic) {
        return {{}, "cannot read " + hunspellDic.string(), {}, {}};
    }
    // The affix file is expected beside the dictionary under the same name, so tr_TR.dic leads to
    // tr_TR.aff.
    std::filesystem::path affPath = hunspellDic;
    affPath.replace_extension(".aff");
    auto aff = readFile(affPath);
    if (!aff) {
        return {{}, "cannot read " + affPath.string(), {}, {}};
    }
    // The encoding named in the affix file is applied to both files. Conversion must come before
    // the parsing, since upperTurkish matches UTF-8 sequences and would refuse words with
    // single-byte Turkish letters. With no SET line the texts are taken as UTF-8.
    const std::string encoding = affixEncoding(*aff);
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

    // Every word with the first rule that makes it; hunspell's forms come after the rules.
    constexpr auto kHunspell = static_cast<std::uint8_t>(TurkishRule::Count);
    std::vector<std::pair<std::string, std::uint8_t>> tagged;
    for (const auto& root : roots.roots) {
        turkishForms(root, [&tagged](const std::string& form, TurkishRule rule) {
            if (auto upper = upperTurkish(form)) {
                tagged.emplace_back(std::move(*upper), static_cast<std::uint8_t>(rule));
            }
        });
    }
    for (const auto& form : hunspell.forms) {
        if (auto upper = upperTurkish(form)) {
            tagged.emplace_back(std::move(*upper), kHunspell);
        }
    }
    // Pairs sort by word and then by tag, so the first of several equal words carries the lowest
    // tag. If evin comes as Case (3) and as Possessive (4), the loop below counts it under Case
    // and skips the other. It also leaves result.words sorted, as the binary search further down
    // needs.
    std::sort(tagged.begin(), tagged.end());
    // One slot for each rule, and a last one for forms that only hunspell gives.
    std::array<std::size_t, kHunspell + 1> perTag{};
    WordListResult result;
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        if (i > 0 && tagged[i].first == tagged[i - 1].first) {
            continue;
        }
        ++perTag[tagged[i].second];
        result.words.push_back(tagged[i].first);
    }
    // A flagged entry on its own is a word unless it is a verb stem with an auxiliary
    // that needs an ending of its own (bölebil, aladur, ödeneme).
    std::set<std::string> verbStems;
    for (const auto& root : roots.roots) {
        if (root.wordClass == TurkishClass::Verb) {
            verbStems.insert(root.word);
        }
    }
    // Infinitives among hunspell's forms add verbs the lexicon may lack: gelmek gives gel. Both
    // endings are three bytes long, so cutting three bytes never splits a letter.
    for (const auto& form : hunspell.forms) {
        if (form.ends_with("mak") || form.ends_with("mek")) {
            verbStems.insert(form.substr(0, form.size() - 3));
        }
    }
    std::size_t fragments = 0;
    std::size_t stemWords = 0;
    std::vector<std::string> added;
    for (const auto& stem : hunspell.bareStems) {
        auto upper = upperTurkish(stem);
        // Stems already in the list are skipped here, so neither count below includes them. New
        // ones are gathered in a separate list, because appending to result.words inside the loop
        // would break the order this search relies on.
        if (!upper || std::binary_search(result.words.begin(), result.words.end(), *upper)) {
            continue;
        }
        if (isVerbFragment(stem, verbStems)) {
            ++fragments;
        } else {
            added.push_back(std::move(*upper));
        }
    }
    // Duplicates must go before the count is taken. The added words are then new to the list, so
    // its final size equals the sum of all perTag slots and stemWords.
    sortUnique(added);
    stemWords = added.size();
    result.words.insert(result.words.end(), added.begin(), added.end());
    sortUnique(result.words);
    std::size_t fromRules = 0;
    // Starts at 1 because slot 0 is Headword, which has a row of its own.
    for (std::size_t r = 1; r < kHunspell; ++r) {
        fromRules += perTag[r];
    }
    result.bySource = {
        {"lexicon headwords (libzemberek-tr-java)", perTag[0]},
        {"inflected by rule from the lexicon's roots", fromRules},
        {"spelled out by hunspell-tr only", perTag[kHunspell]},
        {"hunspell-tr stems standing as words", stemWords},
        {"hunspell-tr stems left out as fragments", fragments},
    };
    for (std::size_t r = 0; r < kHunspell; ++r) {
        result.byRule.push_back({std::string(turkishRuleName(static_cast<TurkishRule>(r))), perTag[r]});
    }
    if (result.words.empty()) {
        result.error = "no Turkish words";
    }
    return result;
}

// Takes the longest fitting digit at each place, from hundreds to units, and accepts the word only
// if nothing is left over. For mix, m is the thousand, hundreds and tens match nothing, and ix is
// the unit, so it is a numeral. For mild, only m and i are used up, so it is not. Expects lower
// case.
bool isRomanNumeral(std::string_view w) {
    // Thousands, then hundreds, tens and units, each in its usual spelling.
    struct Place {
        char one, five, ten;
    };
    constexpr std::array<Place, 3> kPlaces{{{'c', 'd', 'm'}, {'x', 'l', 'c'}, {'i', 'v', 'x'}}};
    std::size_t i = 0;
    while (i < w.size() && i < 3 && w[i] == 'm') {
        ++i;
    }
    for (const Place& p : kPlaces) {
        const std::string one(1, p.one);
        const std::array<std::string, 9> digits{one, one + one, one + one + one, one + p.five, std::string(1, p.five),
                                                p.five + one, p.five + one + one, p.five + one + one + one,
                                                one + p.ten};
        std::size_t best = 0;
        for (const auto& d : digits) {
            // The longest match has to win: for iv, taking only i would leave the v over and
            // reject a valid numeral.
            if (d.size() > best && w.substr(i).starts_with(d)) {
                best = d.size();
            }
        }
        i += best;
    }
    return !w.empty() && i == w.size();
}

// A word is judged once, in the first list that has it, and gets exactly one verdict: kept, or
// dropped for the first reason that fits. Later lists are therefore credited only with words the
// earlier ones lacked.
WordListResult englishWords(std::span<const std::string_view> listTexts, std::span<const std::string> listNames) {
    // The names serve as indexes into dropped, so kDroppedCount must stay last to give its size.
    enum Dropped { kTwoLetters, kRoman, kAbbreviation, kNoVowel, kDroppedCount };
    std::array<std::size_t, kDroppedCount> dropped{};
    std::vector<std::string> list;
    std::set<std::string> seen;
    WordListResult result;
    for (std::size_t t = 0; t < listTexts.size(); ++t) {
        std::size_t added = 0;
        words::forEachLine(listTexts[t], [&](std::string_view line) {
            auto upper = upperEnglish(line);
            // Dropped words are remembered in seen as well, so a word that stands in two lists is
            // not counted twice among the dropped.
            if (!upper || !seen.insert(*upper).second) {
                return;
            }
            // The order of the tests decides the count a word falls under: ix is dropped for its
            // two letters, not as a numeral, and xiv as a numeral, though it has a vowel.
            if (line.size() == 2) {
                ++dropped[kTwoLetters];  // The two-letter words come from the list below
            } else if (isRomanNumeral(line) && !listed(kEnglishRomanWords, line)) {
                ++dropped[kRoman];
            } else if (listed(kEnglishAbbreviations, line)) {
                ++dropped[kAbbreviation];
            } else if (!hasEnglishVowel(line)) {
                ++dropped[kNoVowel];  // The words without a vowel come from the list below
            } else {
                list.push_back(std::move(*upper));
                ++added;
            }
        });
        const std::string name = t < listNames.size() ? listNames[t] : "list " + std::to_string(t + 1);
        result.bySource.push_back({name, added});
    }
    // Taken before the tables are appended, so it counts only words from the lists. The tests
    // above have kept the tables' words out, so nothing is counted twice.
    const std::size_t plain = list.size();
    for (std::string_view w : kEnglishTwoLetterWords) {
        // The result is dereferenced unchecked, so each table entry must be lower-case a to z and
        // within the length limits. An array size larger than its entries would leave empty ones
        // at the end and break this.
        list.push_back(*upperEnglish(w));
    }
    for (std::string_view w : kEnglishVowellessWords) {
        list.push_back(*upperEnglish(w));
    }
    result.bySource.push_back({"two-letter words written here", kEnglishTwoLetterWords.size()});
    result.bySource.push_back({"words without a vowel written here", kEnglishVowellessWords.size()});
    result.byRule = {
        {"kept: plain lower-case word of 3 to 8 letters", plain},
        {"dropped: two letters (only the list written here)", dropped[kTwoLetters]},
        {"dropped: Roman numeral", dropped[kRoman]},
        {"dropped: abbreviation", dropped[kAbbreviation]},
        {"dropped: no vowel (only the list written here)", dropped[kNoVowel]},
    };
    sortUnique(list);
    result.words = std::move(list);
    return result;
}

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
    // The views are made only once texts is complete, because a growing vector may move its
    // strings and leave earlier views dangling.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    WordListResult result = englishWords(views, names);
    // The tables alone always give 64 + 23 = 87 words, so an empty list can never show that the
    // files held nothing useful. At 87 or fewer, no word came from them.
    if (result.words.size() <= kEnglishTwoLetterWords.size() + kEnglishVowellessWords.size()) {
        result.error = "no words in the English lists";
    }
    return result;
}

// An unknown language gives an empty span, for which missingWords reports nothing missing. The
// spans point at constant tables and stay valid throughout the run.
std::span<const std::string_view> requiredWords(std::string_view lang) {
    if (lang == "tr") {
        return kTutorialTR;
    }
    if (lang == "en") {
        return kTutorialEN;
    }
    return {};
}

// The first list must be sorted by plain string comparison, as sortUnique leaves it; in another
// order the binary search could miss words that are there. The transparent std::less<> compares
// strings with views without making copies.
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

// One digest to a line, ordered by digest and not by word, so the result does not depend on the
// order of the input. Equal digests are written once.
std::string digestFileText(const std::vector<std::string>& list) {
    std::vector<std::string> digests;
    digests.reserve(list.size());
    for (const auto& word : list) {
        digests.push_back(words::computeHash(word));
    }
    sortUnique(digests);
    std::string text;
    // Room for 32 characters and a line break for each digest. This is only a reservation, and
    // another length would still be written correctly.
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

// An empty file gives an empty string, while one that cannot be opened gives no value, so callers
// must test the optional and not the text. Binary mode keeps the bytes as they are.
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

// Returns an empty string on success and the error text otherwise. Earlier content is lost as soon
// as the file opens, even if the writing then fails.
std::string writeFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out what is still buffered, so the stream is tested only afterwards; a full
    // disk may not show until then. A failed open or write also remains set in the stream, so one
    // test covers all three.
    out.close();
    if (!out) {
        return "cannot write " + file.string();
    }
    return {};
}

}  // namespace wordgen
