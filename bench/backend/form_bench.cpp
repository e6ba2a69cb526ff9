// The CPU of reading the forms of "game/finish" and the word log, from the body as it
// arrives to the records the routes use: through the JSON tree that the other routes
// read, and through the decoders of the two busiest routes. "allocs" counts the heap
// allocations of one request.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "form_fields.h"
#include "platform/json_parse.h"
#include "word_log_decode.h"

namespace {
std::atomic<long> gAllocs{0};
}  // namespace

void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace backend;
using nlohmann::json;

const FormKey& key() {
    static const FormKey k = formKey("a passphrase of the benchmark");
    return k;
}

// A log of a strong player's game: 60 words.
std::string wordLogText() {
    json list = json::array();
    for (int i = 0; i < 60; ++i) {
        list.push_back({{"kelime", i % 3 == 0 ? "ÇİĞDEMLER" : "KALEM"}, {"accepted", true}, {"cheated", false},
                        {"combo_val", 1 + i % 4}, {"relative_ts", 2 + 2 * i}, {"raw_pts", 40 + i}, {"pts", 52.5 + i}});
    }
    return json{{"user_id", "Xb8sK2mQpL9vT4wZ1rN6yC3dF7hJ"}, {"game_id", "123456"}, {"lang", "tr"},
                {"app_version", 1000000}, {"dic_version", 7}, {"words", list}}
        .dump();
}

const std::string& finishBody() {
    static const std::string b =
        encodeForm({{"userId", "Xb8sK2mQpL9vT4wZ1rN6yC3dF7hJ"}, {"score", "1234"}, {"gameId", "123456"}}, key());
    return b;
}

const std::string& logBody() {
    static const std::string b = encodeForm({{"data", wordLogText()}}, key());
    return b;
}

template <class F>
void measure(benchmark::State& state, std::size_t bytes, F&& once) {
    for (int i = 0; i < 10; ++i) once();  // The threads' buffers grown, as on a busy server
    const long before = gAllocs.load();
    for (auto _ : state) once();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocs.load() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void FinishTree(benchmark::State& state) {
    measure(state, finishBody().size(), [] {
        const DecodedForm f = decodeForm(finishBody(), key());
        std::string user = f.fields["userId"].get<std::string>();
        std::string score = f.fields["score"].get<std::string>();
        benchmark::DoNotOptimize(user);
        benchmark::DoNotOptimize(score);
    });
}

void FinishDecoder(benchmark::State& state) {
    static constexpr std::string_view kNames[] = {"userId", "score", "gameId"};
    measure(state, finishBody().size(), [] {
        std::array<FormText, 3> t;
        benchmark::DoNotOptimize(decodeFormTexts(finishBody(), key(), kNames, t));
        benchmark::DoNotOptimize(t);
    });
}

// The tree's path without the copy of its records: a lower bound of what it cost.
void WordLogTree(benchmark::State& state) {
    measure(state, logBody().size(), [] {
        const DecodedForm f = decodeForm(logBody(), key());
        const std::string data = f.fields["data"].get<std::string>();
        const engine::JsonParse log = engine::parseJson(data, engine::JsonShape::Object);
        benchmark::DoNotOptimize(log.value["words"].size());
    });
}

void WordLogDecoder(benchmark::State& state) {
    static constexpr std::string_view kNames[] = {"data"};
    measure(state, logBody().size(), [] {
        std::array<FormText, 1> t;
        benchmark::DoNotOptimize(decodeFormTexts(logBody(), key(), kNames, t));
        const auto log = decodeWordLog(t[0].value);
        benchmark::DoNotOptimize(log->words->size());
    });
}

// What is left of it without the cipher: the form's decryption alone.
void Decryption(benchmark::State& state) {
    measure(state, logBody().size(), [] {
        thread_local std::string plain;
        benchmark::DoNotOptimize(decryptForm(logBody(), key(), plain));
    });
}

BENCHMARK(FinishTree);
BENCHMARK(FinishDecoder);
BENCHMARK(WordLogTree);
BENCHMARK(WordLogDecoder);
BENCHMARK(Decryption);

}  // namespace

BENCHMARK_MAIN();
