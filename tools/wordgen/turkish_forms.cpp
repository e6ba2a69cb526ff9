// Suffixes are written as templates: A is the two-way vowel (a/e), I the four-way one
// (ı/i/u/ü), D and C the consonants that harden after a voiceless one (d/t, c/ç), and a
// leading letter in brackets is a buffer: (y), (n) and (s) appear only after a vowel,
// (I) and (A) only after a consonant. Everything else is written as it stands.
//
// Sections: letters and harmony; attaching one suffix; nouns; pronouns; verbs.
#include "tools/wordgen/turkish_forms.h"

#include <array>
#include <initializer_list>
#include <optional>

namespace wordgen {
namespace {

using Text = std::u32string;
using Template = std::u32string_view;

// ---- Letters and harmony -------------------------------------------------------------

bool isVowel(char32_t c) {
    return c == U'a' || c == U'e' || c == U'ı' || c == U'i' || c == U'o' || c == U'ö' || c == U'u' || c == U'ü';
}
bool isFront(char32_t v) { return v == U'e' || v == U'i' || v == U'ö' || v == U'ü'; }
bool isRound(char32_t v) { return v == U'o' || v == U'ö' || v == U'u' || v == U'ü'; }
// The consonants after which D and C harden.
bool isVoiceless(char32_t c) {
    return c == U'f' || c == U's' || c == U't' || c == U'k' || c == U'ç' || c == U'ş' || c == U'h' || c == U'p';
}

// The defaults serve a text without a vowel: its suffixes take e and i.
struct Harmony {
    bool front = true;
    bool round = false;
};

// Searches from the end, because the vowel nearest the suffix decides its harmony, however many
// consonants follow it.
std::optional<char32_t> lastVowel(const Text& s) {
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (isVowel(*it)) {
            return *it;
        }
    }
    return std::nullopt;
}

// frontSuffixes overrides only the front/back half; rounding still comes from the vowel itself.
// With the mark, saat gives saati, and a stem whose last vowel is o takes ü.
Harmony harmonyOf(const Text& s, bool frontSuffixes) {
    const auto v = lastVowel(s);
    if (!v) {
        return {};
    }
    return {isFront(*v) || frontSuffixes, isRound(*v)};
}

char32_t vowelA(Harmony h) { return h.front ? U'e' : U'a'; }
char32_t vowelI(Harmony h) {
    if (h.front) {
        return h.round ? U'ü' : U'i';
    }
    return h.round ? U'u' : U'ı';
}

// The voiced partner a final consonant takes before a vowel; the k of -nk becomes g.
char32_t softened(char32_t c, char32_t before) {
    switch (c) {
        case U'p': return U'b';
        case U'ç': return U'c';
        case U't': return U'd';
        // Needs the letter before the k: renk gives reng-, sokak gives sokağ-.
        case U'k': return before == U'n' ? U'g' : U'ğ';
        case U'g': return U'ğ';
        // Other letters come back unchanged, so a softening mark on a stem with another ending
        // does no harm. turkishStemProof relies on this when it sets the mark on whatever word it
        // gets.
        default: return c;
    }
}

Text decode(std::string_view utf8) {
    Text out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence: ş is C5 9F, so n is 2, and 5 << 6 | 1F
        // makes U+015F.
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
        if (i + n > utf8.size()) {
            // A sequence cut off by the end of the input is shortened to the bytes that are left,
            // so the loop below stays inside the string.
            n = utf8.size() - i;
        }
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += cp;
        i += n;
    }
    return out;
}

// The reverse of decode for one to three bytes, which covers the Turkish letters: ı (U+0131)
// becomes C4 B1.
std::string encode(const Text& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- Attaching one suffix ------------------------------------------------------------

// A form being built, with what the next suffix must know about its end.
struct Stem {
    Text text;
    bool frontSuffixes = false;  // Borrowed words such as saat take front vowels
    bool softens = false;        // The final consonant voices before a vowel
    bool dropsVowel = false;     // The last vowel falls out before a vowel (ağız: ağzı)
    bool doubles = false;        // The final consonant doubles before a vowel (hak: hakkı)
    bool water = false;          // su: the buffers n and s are y
    bool bentVerb = false;       // de, ye: e turns i before a buffered y and A
};

// A suffix with what it passes on: its mark becomes that of the stem attach returns, so the suffix
// after it can soften the new ending.
struct Suffix {
    Template text;
    bool softens = false;  // Ends in a k that voices before a vowel (-AcAk, -DIk)
};

// Joins one suffix in three steps: it settles the buffer letter, turns the template into letters
// by harmony, then changes the end of the stem where the suffix calls for it. The order matters,
// since the stem changes depend on the first letter really added.
Stem attach(const Stem& stem, Suffix suffix) {
    Text base = stem.text;
    const bool endsInVowel = !base.empty() && isVowel(base.back());
    Template rest = suffix.text;
    Text pattern;
    if (rest.size() >= 3 && rest[0] == U'(') {
        char32_t buffer = rest[1];
        rest.remove_prefix(3);
        const bool vowelBuffer = buffer == U'I' || buffer == U'A';
        if (vowelBuffer != endsInVowel) {
            if (stem.water && (buffer == U'n' || buffer == U's')) {
                buffer = U'y';
            }
            pattern += buffer;
        }
    }
    pattern += rest;

    // Taken before the stem loses a vowel below, because the dropped vowel still rules the suffix:
    // vakit gives vakti with the i of its lost vowel, though only a is left.
    Harmony h = harmonyOf(base, stem.frontSuffixes);
    char32_t previous = base.empty() ? U'\0' : base.back();
    Text added;
    for (const char32_t c : pattern) {
        char32_t letter = c;
        switch (c) {
            case U'A': letter = vowelA(h); break;
            case U'I': letter = vowelI(h); break;
            // Looks at the letter just before, which may belong to the stem or to the suffix
            // itself: kitap with DA gives kitapta, ev gives evde.
            case U'D': letter = isVoiceless(previous) ? U't' : U'd'; break;
            case U'C': letter = isVoiceless(previous) ? U'ç' : U'c'; break;
            default: break;
        }
        if (isVowel(letter)) {
            h = {isFront(letter), isRound(letter)};
        }
        added += letter;
        previous = letter;
    }

    // The stem changes only when the suffix, with its buffer settled, starts with a vowel: ağız
    // gives ağzı but ağızda.
    if (!added.empty() && isVowel(added.front()) && !base.empty()) {
        if (stem.dropsVowel) {
            // The index is unsigned, so it is tested before it is lowered; this form also reaches
            // index 0 without wrapping around.
            for (std::size_t i = base.size(); i-- > 0;) {
                if (isVowel(base[i])) {
                    base.erase(i, 1);
                    break;
                }
            }
        }
        if (stem.doubles) {
            base += base.back();
        }
        if (stem.softens) {
            const char32_t before = base.size() >= 2 ? base[base.size() - 2] : U'\0';
            base.back() = softened(base.back(), before);
        }
    }
    // The a or e must follow the y directly: de with (y)AcAk adds yecek and gives diyecek, while
    // (y)In adds yin and leaves deyin. This runs outside the block above, since y is a consonant.
    if (stem.bentVerb && added.size() >= 2 && added[0] == U'y' && (added[1] == U'a' || added[1] == U'e') &&
        !base.empty() && base.back() == U'e') {
        base.back() = U'i';
    }

    // The other marks fall back to false, because they describe the end of the root and the text
    // now ends in the suffix. A root's front vowels carry on through harmony alone: saatler takes
    // its next vowels from its own e.
    Stem out;
    out.text = base + added;
    out.softens = suffix.softens;
    return out;
}

Stem attach(const Stem& stem, Template suffix) { return attach(stem, Suffix{suffix}); }

class Emitter {
public:
    explicit Emitter(const TurkishFormSink& sink) : sink_(sink) {}
    // Spellings are passed on as they come, without removing duplicates: evin goes out both as a
    // case and as a possessive.
    void operator()(const Stem& s, TurkishRule rule) const { sink_(encode(s.text), rule); }
    // Each suffix on the same stem.
    void each(const Stem& s, std::initializer_list<Template> suffixes, TurkishRule rule) const {
        for (Template t : suffixes) {
            (*this)(attach(s, t), rule);
        }
    }

private:
    // A reference, not a copy: the sink must outlive the emitter. turkishForms keeps to this by
    // making the emitter for the length of one call.
    const TurkishFormSink& sink_;
};

// ---- Nouns ---------------------------------------------------------------------------

constexpr std::array<Template, 6> kCases{U"(y)I", U"(y)A", U"DA", U"DAn", U"(n)In", U"(y)lA"};
// After a third-person possessive the cases take an n (evini, evine, evinde).
constexpr std::array<Template, 6> kCasesAfterThirdPerson{U"nI", U"nA", U"nDA", U"nDAn", U"nIn", U"(y)lA"};
// First and second persons only. The third-person endings are handled apart in nounForms, because
// the cases after them take another list.
constexpr std::array<Template, 4> kPersonalPossessives{U"(I)m", U"(I)n", U"(I)mIz", U"(I)nIz"};
constexpr std::array<Template, 9> kPredicatives{U"DIr", U"(y)DI", U"(y)mIş", U"(y)sA", U"(y)ken",
                                                U"(y)Im", U"sIn", U"(y)Iz", U"sInIz"};
constexpr std::array<Template, 4> kPluralPredicatives{U"DIr", U"(y)DI", U"(y)mIş", U"(y)sA"};

void casesOf(const Emitter& emit, const Stem& s, const std::array<Template, 6>& cases, TurkishRule rule) {
    for (Template c : cases) {
        emit(attach(s, c), rule);
    }
}

// Builds every form from three kinds of base: the root, its plural and its possessives. The root's
// marks act only on suffixes attached to the root itself, so each form must start from the right
// base.
void nounForms(const Emitter& emit, const Stem& root) {
    emit(root, TurkishRule::Headword);
    const Stem plural = attach(root, U"lAr");
    emit(plural, TurkishRule::Plural);
    casesOf(emit, root, kCases, TurkishRule::Case);
    for (Template t : kPredicatives) {
        emit(attach(root, t), TurkishRule::Predicative);
    }

    // The singular possessive goes on to take cases (evim, evimde); the plural one is emitted
    // without them (evlerim).
    for (Template p : kPersonalPossessives) {
        const Stem owned = attach(root, p);
        emit(owned, TurkishRule::Possessive);
        casesOf(emit, owned, kCases, TurkishRule::PossessiveCase);
        emit(attach(plural, p), TurkishRule::PluralPossessive);
    }
    // evi and evleri take the cases with n: evini, evlerinde. The second ending goes on the root,
    // as lArI already holds the plural.
    for (Template p : {U"(s)I", U"lArI"}) {
        const Stem owned = attach(root, p);
        emit(owned, TurkishRule::Possessive);
        casesOf(emit, owned, kCasesAfterThirdPerson, TurkishRule::PossessiveCase);
    }

    casesOf(emit, plural, kCases, TurkishRule::PluralCase);
    for (Template t : kPluralPredicatives) {
        emit(attach(plural, t), TurkishRule::PluralPredicative);
    }

    const Stem locative = attach(root, U"DA");
    // ki is written with a plain i, so it does not follow harmony: okul gives okuldaki, ev gives
    // evdeki.
    emit(attach(locative, U"ki"), TurkishRule::CaseSuffix);
    emit(attach(attach(root, U"(n)In"), U"ki"), TurkishRule::CaseSuffix);
    for (Template t : kPluralPredicatives) {
        emit(attach(locative, t), TurkishRule::CaseSuffix);
    }
}

// A compound such as atasöz(ü) is listed without its possessive ending, which every
// form keeps.
void compoundForms(const Emitter& emit, const Stem& root) {
    // The form with the ending counts as the headword; the bare root is never emitted here. The
    // plural below starts again from the root, since atasözü must give atasözleri, with the ending
    // after the plural.
    const Stem head = attach(root, U"(s)I");
    emit(head, TurkishRule::Headword);
    casesOf(emit, head, kCasesAfterThirdPerson, TurkishRule::Case);
    const Stem plural = attach(root, U"lArI");
    emit(plural, TurkishRule::Plural);
    casesOf(emit, plural, kCasesAfterThirdPerson, TurkishRule::PluralCase);
}

// ---- Pronouns ------------------------------------------------------------------------

void pronounForms(const Emitter& emit, const TurkishRoot& root, const Stem& s) {
    emit(s, TurkishRule::Headword);
    if (root.has(marks::kPronounN)) {
        // o, bu, şu: onu, ona, onda, ondan, onun, onunla, onlar, onca
        const Stem n = [&] {
            // The n is put on by hand because it stands before consonants too (onda, onlar), where
            // a buffered template would add it only after a vowel.
            Stem t = s;
            t.text += U'n';
            return t;
        }();
        for (Template c : {U"I", U"A", U"DA", U"DAn", U"In", U"CA"}) {
            emit(attach(n, c), TurkishRule::Pronoun);
        }
        emit(attach(attach(n, U"In"), U"lA"), TurkishRule::Pronoun);
        const Stem plural = attach(n, U"lAr");
        emit(plural, TurkishRule::Pronoun);
        casesOf(emit, plural, kCases, TurkishRule::PluralCase);
        for (Template t : {U"DIr", U"(y)DI", U"(y)mIş", U"(y)sA"}) {
            // These go on the bare pronoun, not on the stem with n: o gives odur and oydu.
            emit(attach(s, t), TurkishRule::Predicative);
        }
        return;
    }
    // ben, sen, biz, siz, onlar, herkes and the like
    Stem dativeBase = s;
    // The last vowel becomes a before the suffix is attached, so harmony also gives the back
    // ending: sen becomes san-, then sana. Only the dative uses this changed copy.
    if (root.has(marks::kBentSingular)) {
        for (std::size_t i = dativeBase.text.size(); i-- > 0;) {
            if (isVowel(dativeBase.text[i])) {
                dativeBase.text[i] = U'a';  // ben: bana
                break;
            }
        }
        emit(attach(dativeBase, U"A"), TurkishRule::Pronoun);
    } else {
        emit(attach(s, U"(y)A"), TurkishRule::Pronoun);
    }
    for (Template c : {U"(y)I", U"DA", U"DAn", U"CA"}) {
        emit(attach(s, c), TurkishRule::Pronoun);
    }
    // The mark picks the ending in m: biz gives bizim, while herkes gives herkesin. The line with
    // lA then builds on the whole genitive: bizimle.
    const Stem genitive = root.has(marks::kGenitiveIm) ? attach(s, U"Im") : attach(s, U"(n)In");
    emit(genitive, TurkishRule::Pronoun);
    emit(attach(genitive, U"lA"), TurkishRule::Pronoun);
    if (root.has(marks::kGenitiveIm) || root.has(marks::kGenitiveIn)) {
        if (lastVowel(s.text) != U'a') {  // biz, siz: bizler (onlar is plural already)
            const Stem plural = attach(s, U"lAr");
            emit(plural, TurkishRule::Plural);
            casesOf(emit, plural, kCases, TurkishRule::PluralCase);
        }
    }
    for (Template t : kPredicatives) {
        emit(attach(s, t), TurkishRule::Predicative);
    }
}

// ---- Verbs ---------------------------------------------------------------------------

constexpr std::array<Template, 5> kPersonsAfterConsonant{U"Im", U"sIn", U"Iz", U"sInIz", U"lAr"};
// Short endings for the tenses that end in a vowel, the past and the condition: geldim, geldik,
// gelsem, gelsek.
constexpr std::array<Template, 5> kPersonsAfterPast{U"m", U"n", U"k", U"nIz", U"lAr"};

void persons(const Emitter& emit, const Stem& tense, const std::array<Template, 5>& endings) {
    for (Template p : endings) {
        emit(attach(tense, p), TurkishRule::Person);
    }
}

// -Iyor takes the place of a final vowel: ara: arıyor, söyle: söylüyor, de: diyor.
Stem progressive(const Stem& base) {
    if (base.text.empty() || !isVowel(base.text.back())) {
        // After a consonant this is an ordinary suffix, so the stem's marks apply: git, when
        // marked as softening, gives gidiyor.
        return attach(base, U"Iyor");
    }
    Stem cut = base;
    const char32_t dropped = cut.text.back();
    cut.text.pop_back();
    const auto v = lastVowel(cut.text);
    // The vowel left before the cut decides, and the dropped one only when none is left. söyle
    // loses its e, and ö gives ü: söylüyor. de has nothing but its e, which gives i: diyor.
    const char32_t harmonyVowel = v ? *v : dropped;
    cut.text += vowelI({isFront(harmonyVowel), isRound(harmonyVowel)});
    cut.text += U"yor";
    // The copied mark described the old ending; the text now ends in r.
    cut.softens = false;
    return cut;
}

// The tenses and moods of a positive or negative stem, with their persons.
void tenses(const Emitter& emit, const Stem& base, bool negative, bool aoristA) {
    const Stem past = attach(base, U"DI");
    emit(past, TurkishRule::Tense);
    persons(emit, past, kPersonsAfterPast);

    const Stem reported = attach(base, U"mIş");
    emit(reported, TurkishRule::Tense);
    persons(emit, reported, kPersonsAfterConsonant);

    const Stem ongoing = progressive(base);
    emit(ongoing, TurkishRule::Tense);
    persons(emit, ongoing, kPersonsAfterConsonant);

    // The k is marked as softening, so the persons come out right both ways: geleceğim before a
    // vowel, geleceksin before a consonant.
    const Stem future = attach(base, Suffix{U"(y)AcAk", true});
    emit(future, TurkishRule::Tense);
    persons(emit, future, kPersonsAfterConsonant);

    const Stem condition = attach(base, U"sA");
    emit(condition, TurkishRule::Tense);
    persons(emit, condition, kPersonsAfterPast);

    const Stem must = attach(base, U"mAlI");
    emit(must, TurkishRule::Tense);
    // gelmeli ends in a vowel but takes the full persons, not the short ones, so the endings carry
    // their own buffers: gelmeliyim, gelmelisin.
    emit.each(must, {U"(y)Im", U"sIn", U"(y)Iz", U"sInIz", U"lAr"}, TurkishRule::Person);

    // Optative, with its persons only: geleyim, gelelim
    const Stem wish = attach(base, U"(y)A");
    emit.each(wish, {U"(y)Im", U"sIn", U"lIm", U"sInIz", U"lAr"}, TurkishRule::Person);

    if (negative) {
        // gelmez, gelmem, gelmezsin, gelmeyiz, gelmezsiniz, gelmezler
        const Stem aorist = attach(base, U"z");
        emit(aorist, TurkishRule::Tense);
        // The persons go on the base, because the z is missing in two of them: gelme with m gives
        // gelmem and with yIz gives gelmeyiz. The other three endings bring their own z.
        emit.each(base, {U"m", U"zsIn", U"yIz", U"zsInIz", U"zlAr"}, TurkishRule::Person);
        emit(attach(aorist, U"ken"), TurkishRule::Gerund);
        return;
    }
    const bool endsInVowel = !base.text.empty() && isVowel(base.text.back());
    // A vowel at the end wins over the mark: ara gives arar. After a consonant the mark chooses
    // between A and I: yap with it gives yapar, gel without it gives gelir.
    const Stem aorist = attach(base, endsInVowel ? U"r" : aoristA ? U"Ar" : U"Ir");
    emit(aorist, TurkishRule::Tense);
    persons(emit, aorist, kPersonsAfterConsonant);
    emit(attach(aorist, U"ken"), TurkishRule::Gerund);
}

// Runs the same templates over the stem and its negative, then adds the verbal noun and the
// ability forms, which need the positive stem.
void verbForms(const Emitter& emit, const TurkishRoot& root, const Stem& stem) {
    emit(stem, TurkishRule::Headword);
    const bool aoristA = root.has(marks::kAoristA);
    // The negative ends in a vowel, so the same templates pick their buffers by themselves (gelen,
    // gelmeyen) and the progressive cuts the vowel: gelmiyor. The root's softening ends here too:
    // git gives gitme.
    Stem negative = attach(stem, U"mA");
    negative.bentVerb = false;

    for (const bool isNegative : {false, true}) {
        const Stem& base = isNegative ? negative : stem;
        if (isNegative) {
            emit(base, TurkishRule::Imperative);  // gelme
        }
        const Stem infinitive = attach(base, U"mAk");
        emit(infinitive, TurkishRule::Infinitive);
        // The t is written out, as the infinitive always ends in k: gelmekte, gelmekten.
        emit.each(infinitive, {U"tA", U"tAn", U"lA"}, TurkishRule::Infinitive);

        tenses(emit, base, isNegative, aoristA);
        emit.each(base, {U"(y)In", U"(y)InIz", U"sIn", U"sInlAr"}, TurkishRule::Imperative);

        const Stem doer = attach(base, U"(y)An");
        emit(doer, TurkishRule::Participle);
        emit(attach(doer, U"lAr"), TurkishRule::Participle);
        casesOf(emit, doer, kCases, TurkishRule::Participle);
        const Stem done = attach(base, Suffix{U"DIk", true});
        emit.each(done, {U"(I)m", U"(I)n", U"(s)I", U"(I)mIz", U"(I)nIz", U"lArI"}, TurkishRule::Participle);
        const Stem toBe = attach(base, Suffix{U"(y)AcAk", true});
        // The form with (I)m is not needed here: geleceğim already comes from the persons of the
        // future.
        emit.each(toBe, {U"(s)I", U"lArI"}, TurkishRule::Participle);
        emit.each(base, {U"(y)Ip", U"(y)ArAk", U"(y)IncA", U"DIkçA", U"(y)AlI"}, TurkishRule::Gerund);
    }

    // The verbal noun: gelme is the negative stem's spelling already.
    const Stem action = attach(stem, U"mA");
    casesOf(emit, action, kCases, TurkishRule::Participle);
    emit(attach(action, U"(s)I"), TurkishRule::Participle);
    // casesOf has already sent this spelling as a participle case; it goes out again under the
    // gerund rule (gelmeden).
    emit(attach(action, U"DAn"), TurkishRule::Gerund);

    // The i of bil is fixed, so what follows takes front vowels even after a back stem: yap gives
    // yapabil, then yapabilir. The aorist here is Ir whatever the verb's own mark says.
    const Stem able = attach(stem, U"(y)Abil");
    for (Template t : {U"Ir", U"DI", U"mIş", U"(y)AcAk", U"sA", U"mAk", U"(y)An", U"mAlI"}) {
        emit(attach(able, t), TurkishRule::Ability);
    }
    emit(progressive(able), TurkishRule::Ability);
    const Stem unable = attach(stem, U"(y)AmA");
    for (Template t : {U"z", U"m", U"DI", U"mIş", U"(y)AcAk", U"sA", U"mAk", U"(y)An", U"zlAr"}) {
        emit(attach(unable, t), TurkishRule::Ability);
    }
    // Kept out of the list because the final vowel must be cut first: geleme gives gelemiyor,
    // yapama gives yapamıyor.
    emit(progressive(unable), TurkishRule::Ability);
}

// The copula i: idi, imiş, ise, iken and their persons.
void copulaForms(const Emitter& emit, const Stem& stem) {
    // The bare stem is not emitted, only its forms; the persons follow the same two lists as the
    // verbs.
    const Stem past = attach(stem, U"DI");
    emit(past, TurkishRule::Tense);
    persons(emit, past, kPersonsAfterPast);
    const Stem reported = attach(stem, U"mIş");
    emit(reported, TurkishRule::Tense);
    persons(emit, reported, kPersonsAfterConsonant);
    const Stem condition = attach(stem, U"sA");
    emit(condition, TurkishRule::Tense);
    persons(emit, condition, kPersonsAfterPast);
    emit(attach(stem, U"ken"), TurkishRule::Gerund);
}

}  // namespace

std::string_view turkishRuleName(TurkishRule rule) {
    // Indexed by the enum's value, so the names must stay in the order of TurkishRule, and a new
    // rule needs its name at the same place.
    static constexpr std::array<std::string_view, static_cast<std::size_t>(TurkishRule::Count)> kNames{
        "headword", "infinitive", "plural", "case", "possessive", "predicative", "plural+case",
        "plural+possessive", "plural+predicative", "possessive+case", "case+suffix", "tense",
        "tense+person", "imperative", "participle", "gerund", "ability", "pronoun",
    };
    const auto i = static_cast<std::size_t>(rule);
    // Count itself, or a value beyond it, gives "?" instead of reading past the table.
    return i < kNames.size() ? kNames[i] : "?";
}

// Sends every form of one root to the sink, during the call and in a fixed order. The class is
// looked at twice: first to leave out roots that give nothing, then to choose the set of forms.
void turkishForms(const TurkishRoot& root, const TurkishFormSink& sink) {
    switch (root.wordClass) {
        case TurkishClass::ProperNoun:
        case TurkishClass::Abbreviation:
        case TurkishClass::Echo:
        case TurkishClass::Faulty:
            // These classes yield nothing, not even the headword.
            return;
        default:
            break;
    }
    const Emitter emit(sink);
    Stem stem;
    stem.text = decode(root.word);
    stem.frontSuffixes = root.has(marks::kFrontSuffixes);
    // One flag serves both marks, because softened tells the k of -nk from the others by the
    // letter before it.
    stem.softens = root.has(marks::kSoftens) || root.has(marks::kSoftensNk);
    stem.dropsVowel = root.has(marks::kDropsVowel);
    stem.doubles = root.has(marks::kDoubles);
    stem.water = root.has(marks::kWater);
    stem.bentVerb = root.has(marks::kBentVerb);
    if (stem.text.empty()) {
        return;
    }
    // Tested before the class, so the mark wins: even a verb that carries it gives its bare word
    // alone.
    if (root.has(marks::kUninflected)) {
        emit(stem, TurkishRule::Headword);
        return;
    }
    switch (root.wordClass) {
        case TurkishClass::Verb:
            verbForms(emit, root, stem);
            return;
        case TurkishClass::Copula:
            copulaForms(emit, stem);
            return;
        case TurkishClass::Pronoun:
            pronounForms(emit, root, stem);
            return;
        case TurkishClass::Question:
            emit(stem, TurkishRule::Headword);
            emit.each(stem, {U"(y)Im", U"sIn", U"(y)Iz", U"sInIz", U"(y)DI", U"(y)mIş", U"DIr"},
                      TurkishRule::Predicative);
            return;
        case TurkishClass::Postposition:
        case TurkishClass::Conjunction:
        case TurkishClass::Interjection:
            emit(stem, TurkishRule::Headword);
            return;
        default:
            // Every class not named above is inflected as a noun; only these look at the compound
            // mark.
            break;
    }
    if (root.has(marks::kCompound)) {
        compoundForms(emit, stem);
    } else {
        nounForms(emit, stem);
    }
}

// Gives the spellings a word would have as a noun and as a verb, whatever its class. Each noun
// suffix has its own entry, in the order of the list, holding one or two spellings. An empty word
// gives an empty proof.
TurkishStemProof turkishStemProof(std::string_view word) {
    TurkishStemProof proof;
    Stem hard;
    hard.text = decode(word);
    if (hard.text.empty()) {
        return proof;
    }
    Stem soft = hard;
    soft.softens = true;
    for (Template t : {U"lAr", U"(y)I", U"(y)A", U"DA", U"DAn", U"(n)In"}) {
        std::vector<std::string> spellings{encode(attach(hard, t).text)};
        const std::string softened = encode(attach(soft, t).text);
        if (softened != spellings.front()) {
            spellings.push_back(softened);
        }
        proof.noun.push_back(std::move(spellings));
    }
    // Only the hard stem is used: these suffixes start with a consonant, before which nothing
    // softens.
    for (Template t : {U"mAk", U"DI", U"mIş"}) {
        proof.verb.push_back(encode(attach(hard, t).text));
    }
    return proof;
}

// Sends the spellings of words derived from a verb, noun or adjective, without a rule name; other
// classes give nothing. Unlike turkishForms, it reads only the marks for front vowels and
// softening.
void turkishDerivations(const TurkishRoot& root, const std::function<void(const std::string&)>& sink) {
    const bool verb = root.wordClass == TurkishClass::Verb;
    if (!verb && root.wordClass != TurkishClass::Noun && root.wordClass != TurkishClass::Adjective) {
        return;
    }
    Stem stem;
    stem.text = decode(root.word);
    stem.frontSuffixes = root.has(marks::kFrontSuffixes);
    stem.softens = root.has(marks::kSoftens) || root.has(marks::kSoftensNk);
    if (stem.text.empty()) {
        return;
    }
    if (verb) {
        // gel gives geliş and gelici.
        for (Template t : {U"(y)Iş", U"(y)IcI"}) {
            sink(encode(attach(stem, t).text));
        }
        return;
    }
    // göz gives gözlü, gözsüz, gözlük and gözcü; after a voiceless consonant the C hardens, as in
    // kitapçı.
    for (Template t : {U"lI", U"sIz", U"lIk", U"CI", U"sAl", U"CIk", U"CA"}) {
        sink(encode(attach(stem, t).text));
    }
    // Two suffixes in a row, the second following the harmony of the first: gözcü gives gözcülük,
    // kitapçı gives kitapçılık.
    sink(encode(attach(attach(stem, U"CI"), U"lIk").text));
}

}  // namespace wordgen
