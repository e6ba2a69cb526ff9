// The dictionary component's figures: a load of each language's word file from the
// storage copy into the published set (time and the set's memory), and word checks
// through the component.
#include "words/sozluk_manager.h"

#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "words/letter_scores.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

struct Dictionary {
    engine::Engine e;
    SozlukManager* dict = nullptr;

    Dictionary() {
        const auto dir = std::filesystem::temp_directory_path() / ("qor-bench-dict-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        engine::PlatformSettings s;
        s.dataDir = dir.string();
        if (auto err = engine::platform().init(s)) throw std::runtime_error(*err);
        dict = engine::Object::create("SozlukManager")->addComponent<SozlukManager>();
        // The first load copies the resource to storage; every later one reads the copy.
        dict->loadDictionary("en");
        if (!dict->isDictionaryLoaded()) throw std::runtime_error("no English word file");
        dict->loadDictionary("tr");
        if (!dict->isDictionaryLoaded()) throw std::runtime_error("no Turkish word file");
    }
};

Dictionary& dictionary() {
    static Dictionary d;
    return d;
}

// From the call to the set in place: the thread reads the copy, builds and publishes.
void LoadFromStorage(benchmark::State& state, const char* lang) {
    auto& d = dictionary();
    for (auto _ : state) {
        d.dict->loadDictionary(lang);
        SozlukManager::waitForLoads();
        if (!d.dict->isDictionaryLoaded()) state.SkipWithError("the load did not finish");
    }
    const auto set = SozlukManager::wordList.words();
    state.counters["digests"] = static_cast<double>(set->size());
    state.counters["set_bytes"] = static_cast<double>(set->memoryBytes());
    // The checks below use the Turkish set.
    d.dict->loadDictionary("tr");
    SozlukManager::waitForLoads();
}
BENCHMARK_CAPTURE(LoadFromStorage, tr, "tr")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadFromStorage, en, "en")->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::array<std::string_view, 6> kWords{"KALEM", "JANDARMA", "ÖZ", "VİDA", "KALEMX", "ŞĞÜÇÖİ"};

void CheckWordThroughTheComponent(benchmark::State& state) {
    auto& d = dictionary();
    std::array<std::string, kWords.size()> words;
    for (std::size_t i = 0; i < kWords.size(); ++i) words[i] = std::string(kWords[i]);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(d.dict->checkWord(words[i++ % words.size()]));
}
BENCHMARK(CheckWordThroughTheComponent);

// The 30 checks of a word with a joker that no letter completes.
void JokerWordThroughTheComponent(benchmark::State& state) {
    auto& d = dictionary();
    const auto& table = words::letterTable("tr");
    for (auto _ : state) {
        const std::string found = words::resolveJoker(table, "JANDAR*X", [&](const std::string& w) { return d.dict->checkWord(w); });
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(JokerWordThroughTheComponent)->Unit(benchmark::kMicrosecond);

}  // namespace
