// The dictionary: the digest set of the current language's word file, loaded from the
// copy in the data directory on a thread of its own, or from the shipped resource (which
// is then copied to storage) on the calling thread.
//
// Publishing: a load builds its set completely, then swaps it in with release ordering
// and only then marks the dictionary loaded; readers take the set with acquire ordering.
// Every load gets a generation number, and a set only replaces one of an older
// generation, so of two loads started one after the other the later one's set remains.
#pragma once

#include "platform/background.h"
#include "platform/engine.h"
#include "words/word_digest.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The shared set of digests of the current language.
class WordList {
public:
    // The current set, or none before the first load.
    [[nodiscard]] std::shared_ptr<const words::DigestSet> words() const;
    // Replaces the set unless one of a later generation is already in place.
    bool publish(std::uint64_t generation, std::shared_ptr<const words::DigestSet> set);
    [[nodiscard]] std::uint64_t generation() const;

private:
    struct Entry {
        std::uint64_t generation = 0;
        std::shared_ptr<const words::DigestSet> set;
    };
    engine::AtomicShared<const Entry> current_;
};

class SozlukManager : public engine::Behaviour<SozlukManager> {
public:
    static inline engine::Ref<SozlukManager> instance;
    bool operator==(const SozlukManager&) const = default;
    static inline WordList wordList;

    int sozlukVersionTR = words::kWordFileVersionTR;
    int sozlukVersionEN = words::kWordFileVersionEN;
    // Where the storage copies go; empty: the platform's data directory.
    std::string storageDir;
    // Load the current language before the first frame unless a load was already asked
    // for, so that a scene started on its own has its dictionary too. The start-up
    // sequence switches this off: it starts the load itself, after the logo animation.
    static inline bool loadOnStart = true;

    void awake() override;
    void start() override;

    // Loads the word file of the current language (the localization manager's).
    void loadDictionary();
    // Loads the word file of lang ("tr"; anything else is English). Clears the loaded
    // flag first; from storage it returns at once, from the resource after loading.
    void loadDictionary(const std::string& lang);
    // True once the set of the language asked for last is in place.
    [[nodiscard]] bool isDictionaryLoaded() const;
    // Marks the dictionary as not loaded (the language popup does so before a reload).
    void clearDictionaryLoaded();

    // Whether the word is in the current set; false while no set is loaded.
    [[nodiscard]] bool checkWord(const std::string& word) const;
    [[nodiscard]] static std::string computeHash(const std::string& s) { return words::computeHash(s); }

    // "words_v" + version + "_tr" / "_en".
    [[nodiscard]] std::string fileName(const std::string& lang) const;
    // The dictionary version reported with a game of lang.
    [[nodiscard]] int versionOf(const std::string& lang) const { return lang == "tr" ? sozlukVersionTR : sozlukVersionEN; }

    // Background loads not finished yet (headless time keeps to the clock meanwhile).
    [[nodiscard]] static bool loadsInFlight() { return pending_.load(std::memory_order_acquire) > 0; }
    // Whether any load was asked for since the program started.
    [[nodiscard]] static bool loadRequested() { return (state_.load(std::memory_order_acquire) >> 1) != 0; }

    // Joins every background load (tests, and the process end).
    static void waitForLoads();

private:
    // Bit 0: loaded; the rest: the generation of the last load asked for.
    static inline std::atomic<std::uint64_t> state_{0};
    static inline std::atomic<int> pending_{0};
    [[nodiscard]] static bool isLoadedNow();
    static void finishLoad(std::uint64_t generation, std::shared_ptr<const words::DigestSet> set);
};
