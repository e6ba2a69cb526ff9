#include "words/sozluk_manager.h"

#include "localization/localization_manager.h"
#include "platform/background.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// Background loads; joined before the process ends so no thread outlives the set.
struct Loads {
    std::mutex m;
    std::vector<engine::BackgroundTask> threads;
    ~Loads() { joinAll(); }
    void joinAll() {
        std::vector<engine::BackgroundTask> t;
        {
            std::lock_guard lock(m);
            t.swap(threads);
        }
        for (auto& th : t) th.join();
    }
};

Loads& loads() {
    static Loads l;
    return l;
}

// An empty set means the text held no digest: a broken copy, not a dictionary.
std::shared_ptr<const words::DigestSet> parse(const std::string& text) {
    auto set = std::make_shared<const words::DigestSet>(words::DigestSet::fromText(text));
    return set->empty() ? nullptr : set;
}

// Whether the storage copy is still the shipped list: a copy cut short by a full disk or a
// crash, or changed on disk, must not stand in for it. Both are in memory here, so their
// bytes are compared, which is stricter than a digest of each and costs less.
bool copyMatchesResource(std::string_view copy, std::string_view shipped) {
    return copy == shipped;
}

// The copy of a new version replaces those of the earlier ones, which nothing reads again.
void removeOlderCopies(const std::string& dir, const std::string& suffix, int version) {
    for (int v = 1; v < version; ++v) {
        const std::string old = dir + "/words_v" + std::to_string(v) + "_" + suffix + ".txt";
        std::error_code ec;
        if (std::filesystem::remove(old, ec)) engine::logInfo("removed the old dictionary copy {}", old);
    }
}

} // namespace

std::shared_ptr<const words::DigestSet> WordList::words() const {
    auto e = current_.load(std::memory_order_acquire);
    return e ? e->set : nullptr;
}

std::uint64_t WordList::generation() const {
    auto e = current_.load(std::memory_order_acquire);
    return e ? e->generation : 0;
}

bool WordList::publish(std::uint64_t generation, std::shared_ptr<const words::DigestSet> set) {
    auto next = std::make_shared<const Entry>(Entry{generation, std::move(set)});
    auto cur = current_.load(std::memory_order_acquire);
    while (!cur || cur->generation < generation) {
        if (current_.compare_exchange_weak(cur, next, std::memory_order_release, std::memory_order_acquire))
            return true;
    }
    return false;
}

void SozlukManager::awake() {
    if (!engine::claimInstance(this, instance, /*persist=*/true)) return;
    engine::app().publish("SozlukManager.isDictionaryLoaded", [] { return nlohmann::json(isLoadedNow()); });
}

void SozlukManager::start() {
    if (loadOnStart && !loadRequested()) loadDictionary();
}

std::string SozlukManager::fileName(const std::string& lang) const {
    return lang == "tr" ? "words_v" + std::to_string(sozlukVersionTR) + "_tr"
                        : "words_v" + std::to_string(sozlukVersionEN) + "_en";
}

void SozlukManager::loadDictionary() {
    auto* lm = LocalizationManager::localizationManager.get();
    loadDictionary(lm ? lm->currentLanguage : engine::prefs().getString("lang", "tr"));
}

void SozlukManager::loadDictionary(const std::string& lang) {
    const std::uint64_t generation = (state_.load(std::memory_order_acquire) >> 1) + 1;
    state_.store(generation << 1, std::memory_order_release);

    const std::string name = fileName(lang);
    const std::string dir = storageDir.empty() ? engine::platform().dataDir() : storageDir;
    const std::string path = dir + "/" + name + ".txt";

    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        // The copy is checked against the shipped list on the thread, and written again
        // from it when it differs.
        const std::string resources = engine::platform().resourcesDir();
        std::lock_guard lock(loads().m);
        pending_.fetch_add(1, std::memory_order_acq_rel);
        loads().threads.emplace_back([generation, path, name, resources] {
            // Counted down however the load ends.
            struct Done {
                ~Done() { pending_.fetch_sub(1, std::memory_order_acq_rel); }
            } done;
            std::string text;
            const bool readable = engine::readFile(path, text);
            std::string shipped;
            if (engine::readFile(resources + "/" + name, shipped) && !(readable && copyMatchesResource(text, shipped))) {
                engine::logWarn("dictionary copy {} is not the shipped list; writing it again", path);
                if (!engine::writeFileAtomically(path, shipped))
                    engine::logWarn("could not write the dictionary copy {} again", path);
                text = std::move(shipped);
            }
            auto set = parse(text);
            if (!set) {
                engine::logError("no dictionary: neither {} nor the resource {} could be read", path, name);
                return;
            }
            finishLoad(generation, std::move(set));
        });
        return;
    }

    const auto text = engine::platform().loadText(name);
    if (!text) {
        engine::logError("no dictionary: no copy at {} and no resource named {}", path, name);
        return;
    }
    if (!engine::writeFileAtomically(path, *text))
        engine::logWarn("could not store the dictionary copy {}; the next start reads the resource again", path);
    else
        removeOlderCopies(dir, lang == "tr" ? "tr" : "en", versionOf(lang));
    auto set = parse(*text);
    if (!set) {
        engine::logError("no dictionary: the resource {} holds no digest", name);
        return;
    }
    finishLoad(generation, std::move(set));
}

void SozlukManager::finishLoad(std::uint64_t generation, std::shared_ptr<const words::DigestSet> set) {
    if (!wordList.publish(generation, std::move(set))) return;
    // Only the load asked for last marks the dictionary loaded.
    std::uint64_t expected = generation << 1;
    state_.compare_exchange_strong(expected, expected | 1, std::memory_order_acq_rel);
}

bool SozlukManager::isDictionaryLoaded() const { return isLoadedNow(); }

bool SozlukManager::isLoadedNow() { return (state_.load(std::memory_order_acquire) & 1) != 0; }

void SozlukManager::clearDictionaryLoaded() {
    state_.fetch_and(~std::uint64_t{1}, std::memory_order_acq_rel);
}

bool SozlukManager::checkWord(const std::string& word) const {
    auto set = wordList.words();
    return set && set->containsWord(word);
}

void SozlukManager::waitForLoads() { loads().joinAll(); }
