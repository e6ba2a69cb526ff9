/*
 * Checks the word generator from its parts up to its output. Case mapping, the dictionary and
 * archive readers and the inflection rules run on small inputs built in memory; then the
 * qor-wordgen program runs as a child process, and the shipped word files are read back. The
 * Turkish cases share a path: rootRecord() makes lexicon bytes, zipArchive() wraps them in a jar,
 * and TurkishFixture writes that jar beside a dictionary and its rules for the library or the tool
 * to read. The shipped-file tests look for the file versions compiled into this test.
 */
#include "tools/wordgen/jar_file.h"
#include "tools/wordgen/offensive_words.h"
#include "tools/wordgen/turkish_forms.h"
#include "tools/wordgen/turkish_roots.h"
#include "tools/wordgen/word_sources.h"
#include "words/word_digest.h"

#include "tool_run.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Has no slash at its end: the tests join file names to it with "/".
const std::string kResources = QOR_RESOURCES_DIR;

// Turkish pairs i with İ and ı with I, so "vida" must give VİDA and "ılık" ILIK; a plain ASCII
// mapping would merge the two letters. Entries that cannot be game words give nullopt instead of a
// partly converted text.
TEST(WordSources, UpperCasesTurkishWithTurkishRules) {
    struct Case {
        const char* lower;
        // nullopt means the entry is turned down. The limits count letters, not bytes: "jandarma"
        // has eight letters and passes, while "şöför" takes eight bytes for its five letters.
        std::optional<std::string> upper;
    };
    const std::vector<Case> cases = {
        {"vida", "VİDA"},
        {"ılık", "ILIK"},
        {"çığ", "ÇIĞ"},
        {"şöför", "ŞÖFÖR"},
        {"üzüm", "ÜZÜM"},
        {"öz", "ÖZ"},
        {"jandarma", "JANDARMA"},
        {"a", std::nullopt},           // One letter
        {"jandarmam", std::nullopt},   // Nine letters
        {"wat", std::nullopt},         // No W in the set
        {"quiz", std::nullopt},
        {"Kalem", std::nullopt},       // Only lower-case entries
        {"kale-m", std::nullopt},
        {"kâr", std::nullopt},         // Circumflex is not in the set
        {"ab'c", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordgen::upperTurkish(c.lower), c.upper) << c.lower;
    }
}

// The expected vectors fix the order as well as the content: forms come in the order of the
// dictionary's entries and, within an entry, of its flags. Duplicates stay in, so "kalemler"
// appears twice, once from kalem with flag 1 and once as an entry of its own.
TEST(WordSources, SpellsOutTheFormsOfAHunspellDictionary) {
    const std::string dic =
        "5\n"
        "kalem/1,2\r\n"   // Flagged: a start of forms
        "kalemler\n"      // Without flags: a form of its own
        "bölebil/3\n"
        "vida/9\n"        // A flag without rules adds nothing
        "\n";
    const std::string aff =
        "SET UTF-8\nFLAG num\n"
        "SFX 1 N 1\nSFX 1 0 ler .\n"
        "SFX 2 N 2\nSFX 2 0 i .\nSFX 2 0 e .\n"
        "SFX 3 N 1\nSFX 3 0 ir .\n";
    // The first line says 5 but four entries follow, so the count is not held against the file.
    // The "\r\n" after kalem must not end up in its forms either.
    const auto h = wordgen::hunspellForms(dic, aff);
    ASSERT_EQ(h.error, "");
    EXPECT_EQ(h.forms, (std::vector<std::string>{"kalemler", "kalemi", "kaleme", "kalemler", "bölebilir"}));
    // A flagged entry is kept apart as a bare stem and is not a form by itself. vida is listed
    // here although its flag 9 has no rule and makes nothing; kalemler has no flags and is missing
    // here.
    EXPECT_EQ(h.bareStems, (std::vector<std::string>{"kalem", "bölebil", "vida"}));

    // Rules that strip letters or test the stem are not what hunspell-tr has.
    EXPECT_NE(wordgen::hunspellForms(dic, "SFX 1 N 1\nSFX 1 k ğı [^a]\n").error, "");
}

// In this encoding the bytes fe, fd and f0 are ş, ı and ğ, where ISO-8859-1 has þ, ý and ð.
// Decoding with the wrong table would still give valid UTF-8, so only comparing the text shows the
// mistake.
TEST(WordSources, ReadsIso8859_9Text) {
    // "şığ/1" and "ılık/2" in ISO-8859-9.
    const std::string latin5 = "2\n\xfe\xfd\xf0/1\n\xfdl\xfdk/2\n";
    // Digits, slashes and line ends are ASCII and pass through unchanged, so the result can go on
    // to the dictionary reader. Each of the Turkish letters here grows from one byte to two.
    EXPECT_EQ(wordgen::latin5ToUtf8(latin5), "2\nşığ/1\nılık/2\n");
}

// ---- Fixtures: a jar holding a small root lexicon -------------------------------------

void put16(std::string& out, std::uint32_t v) {
    // Zip fields are little-endian, so the low byte goes first: 0x0314 is written as 14 03. Bits
    // above the sixteenth are dropped without notice.
    out += static_cast<char>(v & 0xff);
    // The shift binds tighter than the mask, so this is (v >> 8) & 0xff.
    out += static_cast<char>(v >> 8 & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
    // Low half first, to stay little-endian across all four bytes: 0x04034b50 comes out as 50 4b
    // 03 04, which starts with the letters PK.
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A zip archive of the members, each stored or deflated.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& members, bool deflated) {
    // Two buffers grow side by side: the members with their local headers, and the central
    // directory that points back at them. The directory can only be appended once the last member
    // is in place.
    std::string out;
    std::string directory;
    for (const auto& [name, bytes] : members) {
        std::string data = bytes;
        if (deflated) {
            z_stream z{};
            // The negative window size asks zlib for a raw deflate stream. A zip member has to be
            // raw; with the usual zlib header and checksum around it, a reader of method 8 would
            // fail.
            deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // The bound is the most that deflate can need for this input, so the single Z_FINISH
            // call below completes without a loop over output buffers. It is asked for after the
            // init because it depends on the settings chosen there.
            data.assign(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
            // The cast only satisfies zlib's pointer type; deflate reads its input and does not
            // write to it.
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            z.avail_in = static_cast<uInt>(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(data.data());
            z.avail_out = static_cast<uInt>(data.size());
            deflate(&z, Z_FINISH);
            // Cuts the buffer from the bound to what was really written. The size fields below
            // take data.size(), so leftover zero bytes would be counted as compressed data.
            data.resize(z.total_out);
            deflateEnd(&z);
        }
        // Taken over the original bytes, not the compressed ones, so a member has the same
        // checksum whether stored or deflated.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        // Must be read before the local header is appended: the directory entry needs the place
        // where that header starts. It is 0 for the first member.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t method = deflated ? 8 : 0;
        put32(out, 0x04034b50);
        // Format version, flags, method, time and date. Flags of 0 mean that the sizes and
        // checksum stand in this header and not behind the data, so both must be known by now.
        for (std::uint32_t v : {20u, 0u, method, 0u, 0u}) put16(out, v);
        put32(out, crc);
        // Compressed size first, then the original size; for a stored member the two are equal.
        put32(out, static_cast<std::uint32_t>(data.size()));
        put32(out, static_cast<std::uint32_t>(bytes.size()));
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);
        out += name + data;

        put32(directory, 0x02014b50);
        // One value more than in the local header, because a directory entry also names the
        // version that wrote the archive. From there on both copies must agree on method,
        // checksum, sizes and name length.
        for (std::uint32_t v : {20u, 20u, 0u, method, 0u, 0u}) put16(directory, v);
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(data.size()));
        put32(directory, static_cast<std::uint32_t>(bytes.size()));
        put16(directory, static_cast<std::uint32_t>(name.size()));
        // Nothing optional is used: no extra field, no comment, first disk, no attributes. The
        // fields still have to be written, as the offset and the name are found by position.
        for (std::uint32_t v : {0u, 0u, 0u, 0u}) put16(directory, v);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // Both the start and the size of the directory go into the end record, and the start has to be
    // taken before the directory is appended.
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    for (std::uint32_t v : {0u, 0u}) put16(out, v);
    // The count is written twice, for this disk and for the whole archive; with a single disk they
    // are the same.
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryAt);
    // An archive comment of length 0 makes the end record the last 22 bytes of the file, where a
    // reader looks for it.
    put16(out, 0);
    return out;
}

// One record of the root lexicon, as the package writes it (big-endian).
std::string rootRecord(std::string_view word, wordgen::TurkishClass c, std::vector<int> markNumbers = {}) {
    // The length is in bytes of UTF-8, not letters, and its high byte goes first, unlike in the
    // zip fields above: "böl" is written as 00 04 and then four bytes.
    std::string r;
    r += static_cast<char>(word.size() >> 8);
    r += static_cast<char>(word.size() & 0xff);
    r += word;
    // The length is given because a string made from the literal alone would stop at its first
    // zero byte and add nothing. The "\0#" below needs it for the same reason.
    r += std::string("\0\0", 2);  // No special spelling
    r += static_cast<char>(c);
    r += std::string("\0#", 2);
    // The count takes one byte and so does each mark, so neither may exceed 255. With one mark,
    // "kitap" makes a record of 2 + 5 + 2 + 1 + 2 + 1 + 1 + 4 = 18 bytes.
    r += static_cast<char>(markNumbers.size());
    for (int m : markNumbers) r += static_cast<char>(m);
    r += std::string(4, '\0');
    return r;
}

// The same members go through both storage methods and must give the same bytes. The run of 300
// equal letters shrinks when deflated, so mixing up the compressed and the original size would
// show.
TEST(WordSources, ReadsMembersOfAJarStoredOrDeflated) {
    const std::vector<std::pair<std::string, std::string>> members = {
        {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
        {"kaynaklar/tr/bilgi/kokler_tr.bin", std::string(300, 'x') + "kalem"},
    };
    for (const bool deflated : {false, true}) {
        const std::string jar = zipArchive(members, deflated);
        const auto m = wordgen::archiveMember(jar, "kaynaklar/tr/bilgi/kokler_tr.bin", "test.jar");
        ASSERT_TRUE(m.ok()) << m.error;
        EXPECT_EQ(m.bytes, members[1].second);
        // Asking for a name the archive does not hold is an error, not an empty member.
        EXPECT_FALSE(wordgen::archiveMember(jar, "missing.txt", "test.jar").ok());
        // A cut archive is an error, not a crash.
        EXPECT_FALSE(wordgen::archiveMember(jar.substr(0, jar.size() / 2), members[1].first, "test.jar").ok());
    }
    // Input without any zip structure must be turned down as well, before a member name matters.
    EXPECT_FALSE(wordgen::archiveMember("not a zip at all", "x", "test.jar").ok());
}

TEST(WordSources, ParsesTheRootLexicon) {
    using wordgen::TurkishClass;
    // Records follow each other without separators, so a length read wrongly in the first would
    // spoil the two after it. The {0} is a mark's number in the file, which the parser has to turn
    // into the kSoftens flag checked below.
    const std::string bytes = rootRecord("kitap", TurkishClass::Noun, {0}) + rootRecord("gel", TurkishClass::Verb) +
                              rootRecord("ankara", TurkishClass::ProperNoun);
    const auto r = wordgen::parseTurkishRoots(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    // Has to stop the test when it fails, since the lines below index the vector.
    ASSERT_EQ(r.roots.size(), 3u);
    EXPECT_EQ(r.roots[0].word, "kitap");
    EXPECT_TRUE(r.roots[0].has(wordgen::marks::kSoftens));
    EXPECT_EQ(r.roots[1].wordClass, TurkishClass::Verb);
    EXPECT_EQ(r.roots[2].wordClass, TurkishClass::ProperNoun);
    // A cut record or an unknown class is an error for the whole file.
    EXPECT_FALSE(wordgen::parseTurkishRoots(bytes.substr(0, bytes.size() - 2)).ok());
    // The cast makes a class value that the parser must not accept. The record is well formed
    // otherwise, so the class alone is what fails.
    EXPECT_FALSE(wordgen::parseTurkishRoots(rootRecord("x", static_cast<TurkishClass>(40))).ok());
}

// ---- Inflection by rule -----------------------------------------------------------------

std::set<std::string> formsOf(const wordgen::TurkishRoot& root) {
    // A set, because different rules may reach the same form and these tests only ask whether a
    // form exists. The callback's rule argument is ignored.
    std::set<std::string> out;
    wordgen::turkishForms(root, [&out](const std::string& f, wordgen::TurkishRule) { out.insert(f); });
    return out;
}

// Each case lists forms that must appear and plausible wrong ones that must not. Without the
// second list, a rule that adds both variants of a suffix would pass, for example one that makes
// "evler" and "evlar".
TEST(TurkishForms, FollowTheSoundRulesOfEachRoot) {
    using wordgen::TurkishClass;
    namespace m = wordgen::marks;
    struct Case {
        const char* name;
        // Holds the word, its class and its marks as bits, so marks combine with |. The lexicon
        // records above carry mark numbers instead.
        wordgen::TurkishRoot root;
        std::vector<const char*> made;
        std::vector<const char*> notMade;
    };
    // The marks matter before a vowel: with kSoftens, kitap gives "kitabı" but keeps its p in
    // "kitapta". Hence "kitapı" and "kitabta" are both listed as wrong, one for each side of the
    // rule.
    const std::vector<Case> cases = {
        {"noun: plural, cases, possessives, predicatives, two layers", {"ev", TurkishClass::Noun, 0},
         {"ev", "evler", "evi", "eve", "evde", "evden", "evin", "evle", "evim", "evimiz", "evleri", "evdir", "evdi",
          "evlere", "evlerde", "evlerim", "evime", "evinde", "evinden", "evimizde", "evdeki", "evinki", "evdeydi"},
         {"evlar", "evlerlar"}},
        {"buffer letters after a vowel", {"araba", TurkishClass::Noun, 0},
         {"arabayı", "arabaya", "arabanın", "arabayla", "arabası", "arabasını", "arabam", "arabaydı"},
         {"arabaı", "arabaa"}},
        {"final consonant softens", {"kitap", TurkishClass::Noun, m::kSoftens},
         {"kitabı", "kitabım", "kitapta", "kitaptan", "kitaplar"}, {"kitapı", "kitabta"}},
        {"-nk turns -ng", {"renk", TurkishClass::Noun, m::kSoftensNk}, {"rengi", "renkler"}, {"renği"}},
        {"last vowel drops", {"ağız", TurkishClass::Noun, m::kDropsVowel}, {"ağzı", "ağzım", "ağızda", "ağızlar"},
         {"ağızı"}},
        {"final consonant doubles", {"hak", TurkishClass::Noun, m::kDoubles}, {"hakkı", "hakkım", "haklar"}, {"hakı"}},
        {"borrowed word takes front vowels", {"saat", TurkishClass::Noun, m::kFrontSuffixes},
         {"saati", "saatler", "saatte", "saatim"}, {"saatı", "saatlar"}},
        {"su takes y", {"su", TurkishClass::Noun, m::kWater}, {"suyu", "suyun", "sular"}, {"susu", "suyi"}},
        {"compound keeps its possessive", {"atasöz", TurkishClass::Noun, m::kCompound},
         {"atasözü", "atasözleri", "atasözünü", "atasözünde"}, {"atasöz", "atasözler"}},
        {"uninflected word", {"ve", TurkishClass::Noun, m::kUninflected}, {"ve"}, {"veler", "veyi"}},
        {"pronoun ben", {"ben", TurkishClass::Pronoun, m::kBentSingular | m::kGenitiveIm},
         {"ben", "bana", "beni", "bende", "benden", "benim", "benimle", "bence"}, {"bene", "benin"}},
        {"pronoun o", {"o", TurkishClass::Pronoun, m::kPronounN | m::kGenitiveIn},
         {"onu", "ona", "onda", "ondan", "onun", "onunla", "onlar", "onları", "odur"}, {"oyu", "oya"}},
        {"verb: tenses and persons, positive and negative", {"gel", TurkishClass::Verb, 0},
         {"gel", "gelmek", "gelmekte", "geldi", "geldim", "geldiler", "gelmiş", "geliyor", "geliyoruz", "gelecek",
          "geleceğim", "gelir", "gelirim", "gelse", "gelsek", "gelmeli", "geleyim", "gelelim", "gelin", "gelsin",
          "gelme", "gelmedi", "gelmiyor", "gelmez", "gelmem", "gelmeyiz", "gelmeyecek"},
         {"gelar", "gelmeyor", "gele"}},
        {"verb: participles, gerunds and ability", {"gel", TurkishClass::Verb, 0},
         {"gelen", "gelenler", "geleni", "geldiği", "geldiğim", "geldikleri", "geleceği", "gelmesi", "gelmeye",
          "gelip", "gelerek", "gelince", "gelmeden", "geldikçe", "gelirken", "gelebilir", "gelebildi", "gelemez",
          "gelemedi", "gelemiyor"},
         {"gelebil", "geleme"}},
        {"verb with -Ar aorist and softening", {"git", TurkishClass::Verb, m::kAoristA | m::kSoftens},
         {"gider", "gidiyor", "gitti", "gidecek", "gidip", "gitmek"}, {"gitir", "gitiyor"}},
        {"verb ending in a vowel", {"söyle", TurkishClass::Verb, m::kNarrowsVowel},
         {"söylüyor", "söyler", "söyleyecek", "söyledi", "söylemiyor"}, {"söyleyor", "söyleir"}},
        {"de and ye", {"de", TurkishClass::Verb, m::kBentVerb}, {"diyor", "diyecek", "diyen", "dedi", "der", "demek"},
         {"deyecek", "deyor"}},
        {"question particle", {"mi", TurkishClass::Question, 0}, {"mi", "miyim", "misin", "miydi"}, {"miler"}},
    };
    for (const auto& c : cases) {
        const auto forms = formsOf(c.root);
        // The checks do not stop at the first failure, so one run shows all the forms a changed
        // rule has lost or added, with the name of the case.
        for (const char* w : c.made) {
            EXPECT_TRUE(forms.contains(w)) << c.name << ": " << w << " is not made";
        }
        for (const char* w : c.notMade) {
            EXPECT_FALSE(forms.contains(w)) << c.name << ": " << w << " is made";
        }
    }
    // Names, abbreviations and echo halves give nothing.
    for (auto cls : {TurkishClass::ProperNoun, TurkishClass::Abbreviation, TurkishClass::Echo}) {
        // The word is the same for the three classes, so it is the class that decides. An ordinary
        // noun gives at least its own base form, as "ev" does above.
        EXPECT_TRUE(formsOf({"abana", cls, 0}).empty());
    }
}

// A lexicon, a hunspell dictionary and the list they make together.
struct TurkishFixture {
    // Removed with its files when the fixture goes out of scope. Tests check that its path is not
    // empty before calling write(): with an empty path, jar() would be just "roots.jar" in the
    // current directory.
    tooltest::TempDir dir;
    std::filesystem::path jar() const { return dir.path() / "roots.jar"; }
    std::filesystem::path dic() const { return dir.path() / "tr.dic"; }

    void write(const std::string& roots, const std::string& dicText) const {
        // Stored under the name the generator looks for and deflated, so the list tests also pass
        // through the inflating reader.
        const std::string jarBytes = zipArchive({{std::string(wordgen::kTurkishRootsMember), roots}}, true);
        // writeFile() returns an error text, empty on success. A failed ASSERT leaves only
        // write(), not the test that called it.
        ASSERT_EQ(wordgen::writeFile(jar(), jarBytes), "");
        ASSERT_EQ(wordgen::writeFile(dic(), dicText), "");
        // This file is passed to nobody: turkishDictionary() and the tool get only the .dic path.
        // Keep it in the same folder with the same stem. Flag 1 adds lar, so "kapı/1" gives
        // kapılar; flag 7 adds ler and ye, so "edi/7" gives ediler and ediye.
        ASSERT_EQ(wordgen::writeFile(dir.path() / "tr.aff",
                                     "SET UTF-8\nFLAG num\nSFX 1 N 1\nSFX 1 0 lar .\nSFX 2 N 1\nSFX 2 0 ir .\n"
                                     "SFX 3 N 1\nSFX 3 0 mak .\nSFX 4 N 1\nSFX 4 0 tı .\nSFX 5 N 1\nSFX 5 0 mış .\n"
                                     "SFX 6 N 5\nSFX 6 0 yı .\nSFX 6 0 ya .\nSFX 6 0 da .\nSFX 6 0 dan .\n"
                                     "SFX 6 0 nın .\nSFX 7 N 2\nSFX 7 0 ler .\nSFX 7 0 ye .\n"),
                  "");
    }
};

TEST(WordSources, TurkishListJoinsTheRulesAndHunspellWithoutFragments) {
    using wordgen::TurkishClass;
    TurkishFixture f;
    ASSERT_FALSE(f.dir.path().empty());
    // A bare stem stands where a root's derivation confirms it (kitap: kitaplık), where
    // its forms make it a complete noun (kapı) or verb (at), and not otherwise (edi).
    f.write(rootRecord("kalem", TurkishClass::Noun) + rootRecord("böl", TurkishClass::Verb) +
                rootRecord("ve", TurkishClass::Conjunction) + rootRecord("ankara", TurkishClass::ProperNoun) +
                rootRecord("tdk", TurkishClass::Abbreviation) + rootRecord("kitap", TurkishClass::Noun, {0}),
            "7\nkitaplık/1\nkapı/1,6\nbölebil/2\natabil/2\nat/3,4,5\nAnkara/1\nedi/7\n");
    // The two sources overlap on purpose. Ankara is a proper noun in the lexicon and capitalised
    // in the dictionary, and has to stay out by both ways; kitap is only in the lexicon, and
    // supports the dictionary's kitaplık.
    const auto r = wordgen::turkishDictionary(f.jar(), f.dic());
    ASSERT_TRUE(r.ok()) << r.error;
    const std::set<std::string> list(r.words.begin(), r.words.end());
    // BÖLDÜ and BÖLMEK can only come from the rules applied to the root böl, while KAPILAR and
    // ATABİLİR need the dictionary's flags. So a source that dropped out would show here.
    for (const char* w : {"KALEM", "KALEMLER", "BÖLDÜ", "BÖLMEK", "VE", "KİTAPLIK", "KAPI", "KAPILAR",
                          "ATABİLİR", "AT", "ATMAK", "KİTABI"}) {
        EXPECT_TRUE(list.contains(w)) << w;
    }
    // A stem may be refused while its form is kept: ATABİL is no word, but ATABİLİR is in the list
    // above. For edi, the stem and both its forms must go.
    for (const char* w : {"BÖLEBİL", "ATABİL", "ANKARA", "ANKARALAR", "TDK", "VELER", "EDİ", "EDİLER", "EDİYE"}) {
        EXPECT_FALSE(list.contains(w)) << w;
    }
    EXPECT_TRUE(std::is_sorted(r.words.begin(), r.words.end()));
    // The report's sources add up to the list.
    std::size_t total = 0;
    // Lines labelled "left out" count words that were dropped, so they are not part of the sum. A
    // word found by two sources must be counted once, or the total would exceed the list.
    for (const auto& [label, count] : r.bySource) {
        if (label.find("left out") == std::string::npos) total += count;
    }
    EXPECT_EQ(total, r.words.size());
    const auto fragments = std::find_if(r.bySource.begin(), r.bySource.end(),
                                        [](const auto& c) { return c.label.find("fragments") != std::string::npos; });
    // Stops the test before the iterator is read when no label mentions fragments.
    ASSERT_NE(fragments, r.bySource.end());
    EXPECT_EQ(fragments->count, 2u);
}

TEST(WordSources, EnglishKeepsWordsAndDropsAbbreviationsAndNumerals) {
    // One list has Unix line ends and the other Windows ones, so a carriage return left on a word
    // would make it fail. Spellings from both lists are to be kept: COLOR from the first, COLOUR
    // from the second.
    const std::vector<std::string_view> lists = {
        "water\nzip\nZebra\nit's\ncolor\na\nmaximize\nltd\nblvd\nxxviii\nmix\nrhythm\nhmm\nrs\nab\n",
        "water\r\ncolour\r\nmaximise\r\nnaïve\r\nbyte\r\ndept\r\ncwm\r\nhdqrs\r\n",
    };
    const auto r = wordgen::englishWords(lists);
    const std::set<std::string> list(r.words.begin(), r.words.end());
    // OX, GO and BRR stand in neither list, so englishWords() has to add them itself. NAIVE comes
    // from "naïve" with its mark folded away.
    for (const char* w : {"WATER", "ZIP", "COLOR", "COLOUR", "MAXIMIZE", "MAXIMISE", "BYTE", "MIX", "RHYTHM", "HMM",
                          "CWM", "OX", "GO", "BRR", "NAIVE"}) {
        EXPECT_TRUE(list.contains(w)) << w;
    }
    // XXVIII goes as a numeral, yet MIX above stays although it is a valid numeral too. The
    // numeral check alone therefore must not decide.
    for (const char* w : {"ZEBRA", "A", "LTD", "BLVD", "XXVIII", "RS", "AB", "DEPT", "HDQRS", "NAÏVE"}) {
        EXPECT_FALSE(list.contains(w)) << w;
    }
}

// Only a well-formed numeral counts, not just a word made of numeral letters. "mix" reads as M +
// IX = 1009 and "mcmxc" as 1990.
TEST(WordSources, TellsRomanNumeralsFromWords) {
    for (const char* w : {"xxviii", "xv", "mcmxc", "iv", "cd", "mmxxiv", "civ", "lix", "mix"}) {
        EXPECT_TRUE(wordgen::isRomanNumeral(w)) << w;
    }
    // Apart from the empty text, these use numeral letters only and fail on their order or
    // repetition: "vx" puts a five before a ten, and "iiii" has four ones where "iv" is the form.
    for (const char* w : {"", "dim", "mild", "civil", "vivid", "iiii", "vx", "lid", "mill", "ill"}) {
        EXPECT_FALSE(wordgen::isRomanNumeral(w)) << w;
    }
}

TEST(WordSources, ReportsMissingSources) {
    TurkishFixture f;
    ASSERT_FALSE(f.dir.path().empty());
    // Valid sources are written first, so that each call below differs from a working one in a
    // single path.
    f.write(rootRecord("kalem", wordgen::TurkishClass::Noun), "1\nkalem\n");
    EXPECT_FALSE(wordgen::turkishDictionary("/nonexistent/zemberek-tr.jar", f.dic()).ok());
    // Here the file exists and can be read but is no zip archive, a different failure from the
    // missing path above.
    EXPECT_FALSE(wordgen::turkishDictionary(f.dic(), f.dic()).ok()) << "a dictionary is no jar";
    EXPECT_FALSE(wordgen::turkishDictionary(f.jar(), "/nonexistent/tr_TR.dic").ok());
    const std::vector<std::filesystem::path> lists = {"/nonexistent/words"};
    EXPECT_FALSE(wordgen::englishDictionary(lists).ok());
}

std::set<std::string> lineSet(const std::string& text) {
    std::set<std::string> out;
    // The callback gets views into the text, so emplace() copies them into strings that outlive
    // it. Repeated lines fall together in the set.
    words::forEachLine(text, [&out](std::string_view l) { out.emplace(l); });
    return out;
}

TEST(WordGenerator, ReproducesTheShippedFilesByteForByte) {
    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.path().string();
    // No source paths are given, so the tool uses its own defaults. The three outputs can share
    // one folder because their file names differ.
    ASSERT_EQ(tooltest::runTool(QOR_WORDGEN, {"--digests", out, "--plain", out, "--wordinfo", out}), 0);

    const std::string trFile = "words_v" + std::to_string(words::kWordFileVersionTR) + "_tr";
    const std::string enFile = "words_v" + std::to_string(words::kWordFileVersionEN) + "_en";
    // The string() around the literal gives the braced list one element type; with a bare literal
    // the loop would not compile. The version is part of the word file names, so raising it
    // requires a shipped file of the new name.
    for (const std::string& name : {trFile, enFile, std::string("wordinfo_en.json")}) {
        EXPECT_EQ(tooltest::readAll(dir.path() / name), tooltest::readAll(kResources + "/" + name))
            << name << " differs from a fresh run of qor-wordgen";
    }

    // The plain lists hold exactly the words of the digest files, the tutorial's included.
    struct Case {
        const char* plain;
        std::string digests;
        std::vector<std::string> tutorial;
    };
    const std::vector<Case> cases = {
        {"words_tr.txt", trFile, {"ÖZ", "KALEM", "JANDARMA", "VİDA"}},
        {"words_en.txt", enFile, {"ZIP", "WATER", "MAXIMIZE", "BYTE"}},
    };
    for (const auto& c : cases) {
        const auto plain = lineSet(tooltest::readAll(dir.path() / c.plain));
        const auto set = words::DigestSet::fromText(tooltest::readAll(dir.path() / c.digests));
        // Equal sizes together with the loop below show that the two files hold the same words.
        // The digest side can be asked about a word but is not listed here, so an extra digest
        // would show only in the size.
        EXPECT_EQ(plain.size(), set.size()) << c.plain;
        for (const auto& w : plain) {
            // Ends the test at the first miss, since a wrong digest file could otherwise report
            // thousands of words.
            ASSERT_TRUE(set.containsWord(w)) << c.plain << " " << w;
        }
        for (const auto& w : c.tutorial) {
            EXPECT_TRUE(plain.contains(w)) << c.plain << " " << w;
        }
    }
}

TEST(WordGenerator, FailsClearlyOnBadArguments) {
    // Status 2 stands for a wrong command line and 1 for a run that failed on its files. runTool()
    // gives -1 when the tool crashes, so a crash cannot pass for either.
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--bogus", "x"}), 2);
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--plain", "/nonexistent/qor"}), 1);

    tooltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--plain", dir.path().string(), "--hunspell",
                                              "/nonexistent/tr_TR.dic"}),
              1);
}

// A source that lacks a tutorial word must not yield a word file.
TEST(WordGenerator, RefusesAListWithoutTheTutorialWords) {
    TurkishFixture f;
    ASSERT_FALSE(f.dir.path().empty());
    // Together the sources give öz, kalem and vida, three of the four Turkish tutorial words, so
    // jandarma alone is what makes the tool refuse.
    f.write(rootRecord("öz", wordgen::TurkishClass::Noun) + rootRecord("kalem", wordgen::TurkishClass::Noun),
            "1\nvida\n");
    EXPECT_EQ(tooltest::runTool(QOR_WORDGEN, {"--digests", f.dir.path().string(), "--roots", f.jar().string(),
                                              "--hunspell", f.dic().string()}),
              1);
    // The exit status is not enough: a file written before the check would remain and could be
    // shipped.
    EXPECT_FALSE(std::filesystem::exists(f.dir.path() / ("words_v" + std::to_string(words::kWordFileVersionTR) + "_tr")));
}

// What players reported against the lists, checked in the shipped word files: the
// plain lists (the bot's and the crowd's words) hold exactly their words, as above.
struct ShippedWordsCase {
    // Also selects the list of offensive words, so it must be a code that offensiveWords() knows.
    const char* lang;
    std::string wordFile;
    std::vector<std::string> accepted;
    std::vector<std::string> refused;  // Besides every offensive entry
};

TEST(WordGenerator, ShippedListsHoldTheReportedWordsAndNoSlur) {
    const std::vector<ShippedWordsCase> cases = {
        {"tr", "words_v" + std::to_string(words::kWordFileVersionTR) + "_tr",
         {"ÖĞE", "ÖĞELER", "ÖĞESİ", "ÖĞEYİ", "ÖĞEDE", "ÖGE",              // Both spellings
          "BLOĞU", "BLOĞA", "BLOĞUN", "SLAYTI", "SLAYTA", "SLAYTIN",      // Softening corrected
          "İŞLECİ", "İŞLEÇLER", "VARYANS", "RİTİM", "RİTMİ",             // Missing roots
          "KİTABI", "ÖNEMLİ", "BOĞULMAK", "SANATSAL", "ÖNCELİK"},        // Confirmed stems stay
         {"İBNELER", "GAVURLAR", "BLOKU", "BLOKA", "SLAYDI", "RİTM", "ŞECİ", "GULU", "EMAY", "ETEN",
          "EDİ", "ERSİ", "ETSİ", "MEKE", "RELİ", "BİREYSİ", "OLAYAN", "ARLAT", "PIRTLAT",  // Fragments
          "EDİLER", "ETSİLER", "MEKEYE"}},                                                 // and their forms
        {"en", "words_v" + std::to_string(words::kWordFileVersionEN) + "_en",
         {"CAFE", "CLICHE", "FIANCE", "FIANCEE", "ENTREE", "MATINEE", "MELEE", "SOUFFLE", "SAUTE", "PINATA",
          "JALAPENO", "PROTEGE", "ECLAIR", "CHATEAU", "SEANCE", "SOIREE", "NAIVETE", "VOILA",  // Accents folded
          "YO", "YAY", "HAHA", "HEH", "AWW", "EWW", "WOOT", "SHEESH", "UMM", "WIFI", "EBOOK", "VLOG",
          "SPADE", "QUEEN", "CHINKED", "RETARDER"},  // Neutral senses stay
         {"ACC", "ENL", "ERT", "ULT", "EMF", "UHF", "XOR", "SER",  // Abbreviations
          "HOC", "QUO", "OUI", "NAE", "HAE", "GIE", "CAFÉ"}},     // Fragments, dialect, marks
    };
    for (const auto& c : cases) {
        const auto set = words::DigestSet::fromText(tooltest::readAll(kResources + "/" + c.wordFile));
        // With an empty set each "refuses" check below would pass without having tested anything.
        ASSERT_FALSE(set.empty()) << c.wordFile;
        for (const auto& w : c.accepted) {
            EXPECT_TRUE(set.containsWord(w)) << c.lang << " refuses " << w;
        }
        // A copy, because the cases are const and the offensive entries are added to it.
        std::vector<std::string> refused = c.refused;
        for (std::string_view w : wordgen::offensiveWords(c.lang)) {
            refused.emplace_back(w);
        }
        // Guards the loop below: a language without offensive entries would otherwise pass with
        // only the handwritten words checked.
        EXPECT_GT(refused.size(), c.refused.size()) << c.lang << " has no reviewed list";
        for (const auto& w : refused) {
            EXPECT_FALSE(set.containsWord(w)) << c.lang << " accepts " << w;
        }
    }
}

// No meaning shows an offensive word, as its headword or in its text.
TEST(WordInfo, NoEntryShowsAnOffensiveWord) {
    const std::vector<std::pair<const char*, std::optional<std::string> (*)(std::string_view)>> files = {
        {"tr", &wordgen::upperTurkish}, {"en", &wordgen::upperEnglish}};
    for (const auto& [lang, upper] : files) {
        const std::string file = std::string("wordinfo_") + lang + ".json";
        // The last argument turns exceptions off: a missing or broken file gives a discarded
        // value, which is_array() rejects on the next line with the file's name.
        const auto json = nlohmann::json::parse(tooltest::readAll(kResources + "/" + file), nullptr, false);
        ASSERT_TRUE(json.is_array()) << file;
        for (const auto& entry : json) {
            // Headword and meaning are joined with a space so that the last word of one and the
            // first of the other stay apart. A missing key counts as empty text.
            std::string text = entry.value("kelime", "") + " " + entry.value("anlam", "");
            for (char& ch : text) {
                // The listed marks are ASCII, and the bytes of a multi-byte UTF-8 letter are not,
                // so replacing byte by byte cannot damage a Turkish letter.
                if (std::string_view(" ,.;:()\"'!?-").find(ch) != std::string_view::npos) ch = ' ';
            }
            std::size_t start = 0;
            while (start < text.size()) {
                // find() returns npos after the last space, and min() turns that into the end of
                // the text so that the last word is looked at too.
                const std::size_t end = std::min(text.find(' ', start), text.size());
                // Pieces that the case function turns down are passed over; for Turkish these
                // include single letters and words of nine letters or more.
                if (const auto word = upper(text.substr(start, end - start))) {
                    EXPECT_FALSE(wordgen::isOffensive(lang, *word)) << file << ": " << entry.dump();
                }
                // Steps over the space. After the last word, start is one past the size and the
                // loop ends; two spaces in a row give an empty piece but still move on.
                start = end + 1;
            }
        }
    }
}

struct WordInfoCase {
    const char* file;
    std::string wordFile;
    std::size_t minEntries;
    std::size_t minLetters;
    std::set<std::string> kinds;
    std::optional<std::string> (*upper)(std::string_view);
};

TEST(WordInfo, EntriesAreWordsOfTheirLanguageWithMeaningAndKind) {
    const std::vector<WordInfoCase> cases = {
        {"wordinfo_tr.json", "words_v" + std::to_string(words::kWordFileVersionTR) + "_tr", 200, 2,
         {"isim", "sıfat", "fiil", "zarf", "zamir", "edat", "bağlaç", "ünlem"}, &wordgen::upperTurkish},
        {"wordinfo_en.json", "words_v" + std::to_string(words::kWordFileVersionEN) + "_en", 1000, 3,
         {"noun", "verb", "adjective", "adverb"},
         &wordgen::upperEnglish},
    };
    // Ties the two kinds of shipped file together: a meaning is only useful for a word the game
    // accepts, so changing a word list can break this test without touching the meanings.
    for (const auto& c : cases) {
        const auto set = words::DigestSet::fromText(tooltest::readAll(kResources + "/" + c.wordFile));
        const auto json = nlohmann::json::parse(tooltest::readAll(kResources + "/" + c.file), nullptr, false);
        ASSERT_TRUE(json.is_array()) << c.file;
        EXPECT_GE(json.size(), c.minEntries) << c.file;
        std::set<std::string> seen;
        for (const auto& entry : json) {
            // Exactly three keys, so an extra or misspelt one is caught here. A failure ends the
            // test, as the reads below assume an object.
            ASSERT_TRUE(entry.is_object() && entry.size() == 3) << c.file << " " << entry.dump();
            // The defaults turn a missing key into empty text, which the checks on meaning and
            // kind below then report instead of an exception.
            const auto word = entry.value("kelime", "");
            const auto meaning = entry.value("anlam", "");
            const auto kind = entry.value("baslikTur", "");
            const auto upper = c.upper(word);
            // Must stop the test, because the lines after it dereference the result.
            ASSERT_TRUE(upper.has_value()) << c.file << " " << word;
            EXPECT_GE(upper->size(), c.minLetters) << c.file << " " << word;
            EXPECT_TRUE(set.containsWord(*upper)) << c.file << " " << word << " is not in " << c.wordFile;
            EXPECT_FALSE(meaning.empty()) << c.file << " " << word;
            EXPECT_TRUE(c.kinds.contains(kind)) << c.file << " " << word << " " << kind;
            // insert() reports false for a word already seen, so a second entry for the same
            // headword fails.
            EXPECT_TRUE(seen.insert(word).second) << c.file << " " << word << " twice";
        }
    }
}

}  // namespace
