// Speed of the dictionary core: loading the Turkish word file, one word check, and the
// 30 checks that resolving a joker word can take within one frame.
#include "words/word_digest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <string_view>

namespace {

const std::string kTurkishFile =
    std::string(QOR_RESOURCES_DIR) + "/words_v" + std::to_string(words::kWordFileVersionTR) + "_tr";

// One read of the whole file, as the dictionary component reads its storage copy.
std::string readText(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

const words::DigestSet& turkishSet() {
    static const words::DigestSet set = words::DigestSet::fromText(readText(kTurkishFile));
    return set;
}

void LoadTurkishWordFile(benchmark::State& state) {
    std::size_t size = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const words::DigestSet set = words::DigestSet::fromText(readText(kTurkishFile));
        size = set.size();
        bytes = set.memoryBytes();
        benchmark::DoNotOptimize(size);
    }
    state.counters["digests"] = static_cast<double>(size);
    state.counters["set_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(LoadTurkishWordFile)->Unit(benchmark::kMillisecond);

void ParseTurkishWordFile(benchmark::State& state) {
    const std::string text = readText(kTurkishFile);
    for (auto _ : state) {
        const words::DigestSet set = words::DigestSet::fromText(text);
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(ParseTurkishWordFile)->Unit(benchmark::kMillisecond);

// Words in and out of the list, checked in turn.
constexpr std::array<std::string_view, 8> kWords{
    "KALEM", "JANDARMA", "ÖZ", "VİDA", "VIDA", "KALEMX", "ŞĞÜÇÖİ", "ARABA"};

void CheckWord(benchmark::State& state) {
    const auto& set = turkishSet();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.containsWord(kWords[i++ % kWords.size()]));
    }
}
BENCHMARK(CheckWord);

// The letter table tried for a joker, last entry first, as word reading does.
constexpr std::array<std::string_view, 30> kJokerTries{
    "*", "Z", "Y", "V", "Ü", "U", "T", "Ş", "S", "R", "P", "Ö", "O", "N", "M",
    "L", "K", "J", "İ", "I", "H", "Ğ", "G", "F", "E", "D", "Ç", "C", "B", "A"};

void JokerWordThirtyChecks(benchmark::State& state) {
    const auto& set = turkishSet();
    const std::string_view before = "JANDAR";
    const std::string_view after = "A";
    std::string word;
    word.reserve(32);
    int found = 0;
    for (auto _ : state) {
        // Every letter is tried so that the measure is the worst case of 30 checks.
        for (std::string_view letter : kJokerTries) {
            word.assign(before).append(letter).append(after);
            found += set.containsWord(word) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(JokerWordThirtyChecks)->Unit(benchmark::kMicrosecond);

}  // namespace
