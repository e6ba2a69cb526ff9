// Turkish inflection by rule: from a root of the lexicon and its marks, the forms a
// player types. Nouns (and adjectives, numbers, pronouns) take the plural, the six case
// endings, the possessives and the predicative endings, one layer or two; verbs take the
// infinitive, the common tenses and moods in all persons, positive and negative, the
// imperative, participles, gerunds and the ability forms. Vowel harmony, the d/t and c/ç
// assimilation, the buffer letters and each root's own sound changes are applied here.
#pragma once

#include "tools/wordgen/turkish_roots.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wordgen {

// In the order the generator's report lists them; a form that several rules make counts
// under the first.
enum class TurkishRule : std::uint8_t {
    Headword,          // The root itself; a verb's stem is its imperative (gel)
    Infinitive,        // gelmek, gelmemek, gelmekte
    Plural,            // evler
    Case,              // evi, eve, evde, evden, evin, evle
    Possessive,        // evim, evin, evi, evimiz, eviniz, evleri
    Predicative,       // evdir, evdi, evmiş, evse, evken, güzelim, güzelsin
    PluralCase,        // evlere, evlerde, evlerden
    PluralPossessive,  // evlerim, evlerimiz
    PluralPredicative, // evlerdi, evlerdir
    PossessiveCase,    // evime, evinde, evimizden
    CaseSuffix,        // evdeki, evinki, evdedir, evdeydi
    Tense,             // geldi, gelmiş, geliyor, gelecek, gelir, gelse, gelmeli, gelmez
    Person,            // geldim, geliyorum, geleceğiz, gelirsin, geleyim, gelelim
    Imperative,        // gelme, gelin, gelsin, gelsinler
    Participle,        // gelen, gelenler, geldiği, geleceği, gelmesi, gelmeye
    Gerund,            // gelip, gelerek, gelince, gelmeden, geldikçe, gelirken
    Ability,           // gelebilir, gelebildi, gelemez, gelemiyor
    Pronoun,           // bana, onu, onun, bizim, benimle, bence, bunlar
    Count
};

[[nodiscard]] std::string_view turkishRuleName(TurkishRule rule);

using TurkishFormSink = std::function<void(const std::string& form, TurkishRule rule)>;

// Calls sink for the root and every form made from it, in lower-case UTF-8. Forms may
// repeat and are not limited in length. Proper nouns, abbreviations, echo halves and
// faulty roots give nothing; a root marked uninflected gives only itself.
void turkishForms(const TurkishRoot& root, const TurkishFormSink& sink);

// The forms that show a bare stem of hunspell-tr to be a complete word: as a noun its
// plural and five cases (each with the final consonant hard or softened), as a verb its
// infinitive, past and reported past. Lower-case UTF-8.
struct TurkishStemProof {
    std::vector<std::vector<std::string>> noun;  // One entry per form, its spellings
    std::vector<std::string> verb;
};
[[nodiscard]] TurkishStemProof turkishStemProof(std::string_view stem);

// The commonest derivations of a root: of a noun or adjective -lI, -sIz, -lIk, -CI,
// -CIlIk, -sAl, -CIk, -CA (tuzlu, tuzsuz, tuzluk, tuzcu, tuzculuk, ...), of a verb -(y)Iş
// and -(y)IcI (gidiş, okuyucu). They confirm a stem of another source; they are not
// listed by themselves.
void turkishDerivations(const TurkishRoot& root, const std::function<void(const std::string&)>& sink);

}  // namespace wordgen
