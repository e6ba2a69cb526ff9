#include "tools/wordgen/offensive_words.h"

#include <algorithm>
#include <array>

namespace wordgen {
namespace {

// English, every form that wamerican-large or wbritish-large spells. Sources: the synsets
// of WordNet 3.0 (wordnet-base) in the usage domains "ethnic slur" and "disparagement"
// and those whose gloss calls the word an offensive or derogatory term for a group of
// people; the slurs reported against the list (the n-word, kike, spic, chink, wop, wog,
// yid, gook, coon, gyp, fag, faggot, dyke, retard); the transphobic and ableist slurs the
// lists hold. Each entry was checked by hand against the lists. Left in on purpose: words
// whose everyday sense is neutral (spade, boy, queen, fairy, pansy, queer, butch, dike,
// paddy, mammy, niggard), the verb forms of chink, fag and dyke (chinked, fagged, dyked),
// retarder and retarding, the medical spastic, and vulgar words that target no group.
// The lower-case entries jew and mongol are the verb and the slur, never the names.
constexpr auto kEnglish = std::to_array<std::string_view>({
    "CHINK", "CHINKS", "COOLIE", "COOLIES", "COON", "COONS", "DAGO", "DAGOES", "DAGOS", "DARKIE",
    "DARKIES", "DARKY", "DYKE", "DYKES", "FAG", "FAGGOT", "FAGGOTS", "FAGS", "GOOK", "GOOKS", "GYP",
    "GYPPED", "GYPPER", "GYPPERS", "GYPPING", "GYPS", "GYPSTER", "GYPSTERS", "HOMO", "HOMOS",
    "HONKEY", "HONKEYS", "HONKIE", "HONKIES", "HONKY", "JEW", "JIGABOO", "JIGABOOS", "KAFIR",
    "KAFIRS", "KIKE", "KIKES", "KRAUT", "KRAUTS", "MICK", "MICKS", "MONGOL", "MONGOLS", "NIGGA",
    "NIGGAS", "NIGGAZ", "NIGGER", "NIGGERS", "PAPIST", "PAPISTS", "POOF", "POOFS", "POOFTER",
    "POOFTERS", "REDSKIN", "REDSKINS", "RETARD", "RETARDED", "RETARDS", "SHEENY", "SHIKSA",
    "SHIKSAS", "SPIC", "SPICK", "SPICKS", "SPICS", "SQUAW", "SQUAWS",
    "WETBACK", "WETBACKS", "WHITEY", "WHITEYS", "WOG", "WOGS", "WOP", "WOPS", "YID", "YIDS",
});

// Turkish stems: the word and all its forms. Sources: the slur reported against the list
// (ibne) and the other slurs chosen by hand: for homosexual people (puşt, nonoş,
// götveren), for non-Muslims (gavur), for Kurds and rural people (kıro), for the Roma
// (çingan). Each checked against the lexicon, hunspell-tr and the words the stem starts:
// no word of another meaning begins so. Left in on purpose: ethnonyms with a neutral
// sense (çingene, zenci, kıpti, arap), insults that target no group (gerizekalı, hıyar)
// and vulgar words.
constexpr auto kTurkish = std::to_array<std::string_view>({
    "GAVUR", "GÖTVEREN", "İBNE", "KIRO", "NONOŞ", "PUŞT", "ÇİNGAN",
});

}  // namespace

std::span<const std::string_view> offensiveWords(std::string_view lang) {
    if (lang == "tr") {
        return kTurkish;
    }
    if (lang == "en") {
        return kEnglish;
    }
    return {};
}

bool isOffensive(std::string_view lang, std::string_view upperWord) {
    const auto list = offensiveWords(lang);
    if (lang == "tr") {
        return std::any_of(list.begin(), list.end(), [upperWord](std::string_view s) { return upperWord.starts_with(s); });
    }
    return std::find(list.begin(), list.end(), upperWord) != list.end();
}

}  // namespace wordgen
