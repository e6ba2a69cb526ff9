// The root lexicon of Debian's Turkish spell checker package (libzemberek-tr-java): every
// headword with its word class and the sound changes it undergoes when suffixed. That
// is what generating inflected forms by rule needs, and what a plain word list lacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wordgen {

// Word classes, numbered as the lexicon stores them.
enum class TurkishClass : std::uint8_t {
    Noun, Verb, Adjective, Number, Echo, Pronoun, Question, Copula, Time,
    Postposition, Conjunction, ProperNoun, Interjection, Abbreviation, Faulty,
};

// Sound changes and other marks of a root, as bits numbered as the lexicon stores them.
namespace marks {
inline constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << n; }
inline constexpr std::uint32_t kSoftens = bit(0);          // kitap: kitabı
inline constexpr std::uint32_t kSoftensNk = bit(1);        // renk: rengi
inline constexpr std::uint32_t kDropsVowel = bit(2);       // ağız: ağzı
inline constexpr std::uint32_t kDoubles = bit(3);          // hak: hakkı
inline constexpr std::uint32_t kVerbDropsVowel = bit(4);   // çağır: çağrıl
inline constexpr std::uint32_t kDiminutive = bit(5);       // küçük: küçücük
inline constexpr std::uint32_t kBentSingular = bit(6);     // ben: bana
inline constexpr std::uint32_t kBentVerb = bit(7);         // de: diyor
inline constexpr std::uint32_t kFrontSuffixes = bit(8);    // saat: saati
inline constexpr std::uint32_t kNarrowsVowel = bit(9);     // ara: arıyor
inline constexpr std::uint32_t kDropsLastVowel = bit(10);
inline constexpr std::uint32_t kPronounN = bit(11);        // o: onu
inline constexpr std::uint32_t kCompound = bit(12);        // atasöz: atasözü
inline constexpr std::uint32_t kUninflected = bit(13);     // ve, çünkü
inline constexpr std::uint32_t kAoristA = bit(14);         // yap: yapar
inline constexpr std::uint32_t kSuffixSpecial = bit(15);
inline constexpr std::uint32_t kIntransitive = bit(16);
inline constexpr std::uint32_t kBufferN = bit(17);
inline constexpr std::uint32_t kNoApostrophe = bit(18);
inline constexpr std::uint32_t kHyphen = bit(19);
inline constexpr std::uint32_t kApostrophe = bit(20);
inline constexpr std::uint32_t kSpecialLetter = bit(21);   // cür'et, kâr
inline constexpr std::uint32_t kGenitiveIm = bit(22);      // ben: benim
inline constexpr std::uint32_t kGenitiveIn = bit(23);      // sen: senin
inline constexpr std::uint32_t kAbbreviationVowel = bit(24);
inline constexpr std::uint32_t kAbbreviationConsonant = bit(25);
inline constexpr std::uint32_t kWater = bit(26);           // su: suyu, suyun
}  // namespace marks

struct TurkishRoot {
    std::string word;  // Lower case UTF-8, letters only
    TurkishClass wordClass = TurkishClass::Noun;
    std::uint32_t marks = 0;
    [[nodiscard]] bool has(std::uint32_t m) const { return (marks & m) != 0; }
};

struct TurkishRootsResult {
    std::vector<TurkishRoot> roots;
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Where the lexicon lives inside the package's jar.
inline constexpr std::string_view kTurkishRootsMember = "kaynaklar/tr/bilgi/kokler_tr.bin";

// Parses the lexicon's binary records, in file order.
[[nodiscard]] TurkishRootsResult parseTurkishRoots(std::string_view bytes);
// Reads the lexicon out of the jar.
[[nodiscard]] TurkishRootsResult turkishRoots(const std::filesystem::path& jar);

}  // namespace wordgen
