// The practice bot. It sees only what is on screen: the letter tiles of the queue inside
// the window. From the build's plain word list it picks the word worth most by the game's
// own formula that those tiles can spell, drags the tiles one by one onto the right end
// of the table, presses the accept control and waits for the tiles to fly away; then it
// looks again. Everything goes through Engine::pointerDown/Move/Up and whole frames, so
// the same seed plays the same game.
#include "app/bot.h"

#include "game_flow/game_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/tile_tags.h"
#include "localization/localization_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "words/letter_scores.h"
#include "words/sozluk_manager.h"
#include "words/word_finder.h"
#include "words/word_info.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#ifndef QOR_WORDLISTS_DIR
#define QOR_WORDLISTS_DIR ""
#endif

namespace app {

namespace {

using engine::Object;
using engine::Vec2;

constexpr std::size_t kMaxLetters = Draggable2d::kTableLimit;
constexpr int kDragSteps = 6;
constexpr long kStartFrames = 60 * 60;   // a minute of game time to reach the menu
constexpr auto kDictionaryWait = std::chrono::seconds(30);

class Bot {
public:
    struct Closed {};

    Bot(engine::Engine& e, std::function<bool(long)> runFrames) : e_(e), run_(std::move(runFrames)) {}

    int play(const std::string& lang) {
        std::optional<words::WordFinder> finder = prepare(lang);
        if (!finder) return 1;
        if (!tap(canvas("Menu/Practice"))) return fail("no practice control on the main menu");
        if (!waitFor([] { return GameManager::gameState == GameManager::GAME_SINGLE; }, 120))
            return fail("the practice game did not start");
        playWords(*finder, GameManager::GAME_SINGLE);
        if (GameManager::gameState != GameManager::SHOW_SINGLE_SCORE) return fail("the game ended without its result");
        // The result screen shows the final score; the controller resets it a frame later.
        if (Object* label = canvas("SinglePlayerShowScore/ScoreCard/Score"))
            if (auto* l = label->getComponent<engine::Label>()) score_ = std::atoi(l->text.c_str());
        report({{"score", score_}}, played_);
        return 0;
    }

    // One online game: the online-game control once the player is signed in, the waiting
    // room or a late join, the game, the score sending, and the result with its rank.
    int playOnline(const std::string& lang) {
        std::optional<words::WordFinder> finder = prepare(lang);
        if (!finder) return 1;
        engine::prefs().setInt("tutorial", 1);
        const auto signedIn = [&] {
            auto* b = canvas("Menu/OnlineGame") ? canvas("Menu/OnlineGame")->getComponent<engine::Button>() : nullptr;
            return b && b->interactable;
        };
        if (!waitFor(signedIn, kStartFrames)) return fail("the player was not signed in (is the game server up?)");
        if (!tap(canvas("Menu/OnlineGame"))) return fail("no online-game control on the main menu");
        // Up to a whole round of the schedule in the waiting room.
        if (!waitFor([] { return GameManager::gameState == GameManager::GAME; }, 200 * 60))
            return fail("the online game did not start");
        playWords(*finder, GameManager::GAME);
        if (GameManager::gameState != GameManager::SEND_SCORE) return fail("the game ended without the score sending");
        const double sent = e_.time().time;
        if (!waitFor([] { return GameManager::gameState != GameManager::SEND_SCORE; }, 30 * 60) ||
            GameManager::gameState != GameManager::SHOW_GAME_SCORES)
            return fail("no result after the score sending");
        report({{"score", GameManager::Instance ? GameManager::Instance->session.score : 0},
                {"rank", GameManager::rank},
                {"estimated", GameManager::isEstimadedRank},
                {"resultAfter", e_.time().time - sent},
                {"listed", GameManager::scoresArray.is_object() ? GameManager::scoresArray.value("scores", nlohmann::json::array()).size() : 0}},
               played_);
        return 0;
    }

private:
    // The word list and the main menu with the dictionary loaded; none (and the reason
    // told) when either is missing.
    std::optional<words::WordFinder> prepare(const std::string& lang) {
        std::ifstream in(botWordListPath(lang));
        if (!in) {
            fail("no plain word list at " + botWordListPath(lang) + " (build the target qor-wordlists)");
            return std::nullopt;
        }
        std::optional<words::WordFinder> finder(std::in_place, words::letterTable(lang), in, kMaxLetters);
        if (finder->empty()) {
            fail("the plain word list holds no word of the letter table");
            return std::nullopt;
        }
        // Without a network, or without a server to sign in with, the start screen offers
        // to go on offline: a practice game needs neither.
        if (!waitFor([&] { return menuReady() || continueOffline(); }, kStartFrames) || !waitFor([&] { return menuReady(); }, kStartFrames)) {
            fail("the main menu did not come up");
            return std::nullopt;
        }
        if (!dictionaryLoaded()) {
            fail("the dictionary did not load");
            return std::nullopt;
        }
        return finder;
    }

    // Lays the best word in view, again and again, while the game of this state runs.
    void playWords(const words::WordFinder& finder, GameManager::GameStates state) {
        playing_ = state;
        played_.clear();
        logged_ = 0;
        frames(45);   // The slide to the game screen
        while (stillPlaying()) {
            if (auto word = finder.best(visibleLetters())) layWord(*word);
            else frames(10);
        }
        if (e_.pointerHeld()) e_.pointerUp(e_.pointerPosition());
        frames(1);
    }

    int fail(const std::string& why) const {
        engine::logError("bot: {}", why);
        std::fprintf(stderr, "qor bot: %s\n", why.c_str());
        return 1;
    }

    // Frame by frame, so that every word the checker logs is seen before the end of the
    // game sorts the log.
    void frames(long n) {
        for (long i = 0; i < n; ++i) {
            // Closed (the window, a signal): no frame runs any more, so the game never ends.
            if (!run_(1)) throw Closed{};
            if (GameManager::gameState != playing_) continue;
            const GameManager* gm = GameManager::Instance.get();
            if (!gm) continue;
            const auto& log = gm->session.writtenWords.words;
            for (; logged_ < log.size(); ++logged_) played_.push_back(log[logged_]);
            score_ = gm->session.score;
        }
    }
    bool waitFor(const std::function<bool()>& pred, long maxFrames) {
        for (long i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            frames(1);
        }
        return pred();
    }

    [[nodiscard]] Object* canvas(const std::string& path) const { return e_.findPath("Canvas/" + path); }

    // Presses the start screen's continue button when it is shown; false meanwhile.
    bool continueOffline() {
        Object* cont = e_.sceneName() == "Loading" ? canvas("ContinueButton") : nullptr;
        return cont && cont->activeInHierarchy() && tap(cont);
    }

    bool menuReady() const {
        if (e_.sceneName() != "menu" || GameManager::gameState != GameManager::MAIN_MENU) return false;
        Object* practice = canvas("Menu/Practice");
        return practice && practice->activeInHierarchy() && std::abs(canvas("Menu")->localPosition().x) < 1;
    }

    // A load from storage runs on its own thread: wait for it in real time, without
    // running frames, so that the game starts on the same frame whatever the disk does.
    static bool dictionaryLoaded() {
        const auto until = std::chrono::steady_clock::now() + kDictionaryWait;
        while (std::chrono::steady_clock::now() < until) {
            if (auto* dict = SozlukManager::instance.get(); dict && dict->isDictionaryLoaded()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    [[nodiscard]] Vec2 centre(const Object& o) const { return engine::screenRect(o).center(); }
    bool tap(Object* o) {
        if (!o) return false;
        const Vec2 p = centre(*o);
        e_.pointerDown(p);
        frames(1);
        e_.pointerUp(p);
        frames(1);
        return true;
    }

    [[nodiscard]] bool onScreen(const Object& o) const {
        const engine::Rect r = engine::screenRect(o);
        return r.x >= 0 && r.x + r.w <= static_cast<float>(e_.screenWidth()) && r.y >= 0 &&
               r.y + r.h <= static_cast<float>(e_.screenHeight());
    }

    // The queue tiles the player can see and take. Held as references: a tile that
    // scrolls out or flies away during the frames of a drag is destroyed under the bot.
    [[nodiscard]] std::vector<engine::Ref<Draggable2d>> visibleTiles() const {
        std::vector<engine::Ref<Draggable2d>> out;
        Object* queue = canvas("Game2/World/Queue");
        if (!queue) return out;
        for (const auto& c : queue->children()) {
            if (c->isDestroyed() || !c->compareTag(letter_play::kLetterTileTag)) continue;
            auto* d = c->getComponent<Draggable2d>();
            if (d && !d->isDestroying && d->tileMode == Draggable2d::TileModes::IN_QUEUE && onScreen(*c)) out.push_back(d);
        }
        std::sort(out.begin(), out.end(), [](const engine::Ref<Draggable2d>& a, const engine::Ref<Draggable2d>& b) {
            return a->object().position().x < b->object().position().x;
        });
        return out;
    }
    [[nodiscard]] std::vector<std::string> visibleLetters() const {
        std::vector<std::string> out;
        for (const auto& d : visibleTiles()) out.push_back(d->tileLetter);
        return out;
    }

    [[nodiscard]] int tableEntries() const {
        Object* table = canvas("Game2/World/Table");
        int n = 0;
        if (table)
            for (const auto& c : table->children()) n += letter_play::isRowEntry(*c) ? 1 : 0;
        return n;
    }

    // Right of every tile on the table, clear of the bin.
    [[nodiscard]] Vec2 dropPoint() const {
        const engine::Rect t = engine::screenRect(*canvas("Game2/World/TableZone"));
        const engine::Rect b = engine::screenRect(*canvas("Game2/World/BinZone"));
        const float right = std::min(t.x + t.w, b.x);
        return {right - t.w * 0.08f, t.y + t.h * 0.5f};
    }

    // Drags one tile onto the table; false when it did not come to rest there.
    bool dragToTable(const engine::Ref<Draggable2d>& tile) {
        if (!tile) return false;
        const Vec2 from = centre(tile->object());
        const Vec2 to = dropPoint();
        e_.pointerDown(from);
        frames(1);
        for (int i = 1; i <= kDragSteps; ++i) {
            const float f = static_cast<float>(i) / kDragSteps;
            e_.pointerMove(from + (to - from) * f);
            frames(1);
        }
        e_.pointerUp(to);
        frames(1);
        return waitFor([&] { return !tile || tile->tileMode != Draggable2d::TileModes::RETURN_TO_TABLE; }, 60) && tile &&
               tile->tileMode == Draggable2d::TileModes::IN_TABLE;
    }

    bool stillPlaying() const { return GameManager::gameState == playing_; }

    void clearTable() {
        if (tableEntries() == 0) return;
        tap(canvas("Game2/World/Bin"));
        waitFor([&] { return tableEntries() == 0 || !stillPlaying(); }, 60);
    }

    void layWord(const std::string& word) {
        for (auto letter : words::utf8Letters(word)) {
            if (!stillPlaying()) return;
            engine::Ref<Draggable2d> pick;
            for (const auto& d : visibleTiles())
                if (d->tileLetter == letter) {
                    pick = d;
                    break;
                }
            // The letter scrolled away while the word was being laid: start again.
            if (!pick || !dragToTable(pick)) {
                clearTable();
                return;
            }
        }
        Object* accept = canvas("Game1/AcceptButton");
        Object* table = canvas("Game2/World/Table");
        const engine::Ref<DropZone2d> zone(table ? table->getComponent<DropZone2d>() : nullptr);
        if (!stillPlaying() || !accept || !zone) return;
        tap(accept);
        waitFor([&] { return !stillPlaying() || (tableEntries() == 0 && zone && zone->acceptButton && zone->acceptButton->interactable); },
                120);
        // A rejected word stays on the table.
        if (stillPlaying() && tableEntries() > 0) clearTable();
    }

    void report(nlohmann::json out, const std::vector<WordInfo>& played) const {
        nlohmann::json list = nlohmann::json::array();
        int maxCombo = 1;
        for (const auto& w : played) {
            list.push_back({{"word", w.kelime}, {"accepted", w.accepted}, {"points", static_cast<int>(w.pts)}, {"combo", w.combo_val}});
            maxCombo = std::max(maxCombo, w.combo_val);
        }
        out["words"] = list;
        out["maxCombo"] = maxCombo;
        const std::string s = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    engine::Engine& e_;
    std::function<bool(long)> run_;
    GameManager::GameStates playing_ = GameManager::GAME_SINGLE;
    std::vector<WordInfo> played_;
    std::size_t logged_ = 0;
    int score_ = 0;
};

} // namespace

std::string botWordListPath(const std::string& lang) { return words::plainWordListPath(QOR_WORDLISTS_DIR, lang); }

int runPracticeBot(engine::Engine& e, const Options& opt, std::function<bool(long)> runFrames) {
    // The game plays in the language asked for, whatever the stored one says.
    auto* lm = LocalizationManager::localizationManager.get();
    std::string lang = opt.platform.systemLanguage;
    if (lang.empty()) lang = lm ? lm->currentLanguage : "tr";
    if (lm && lm->currentLanguage != lang) lm->LoadLocalizedText(lang);
    Bot bot(e, std::move(runFrames));
    try {
        return opt.bot == "online" ? bot.playOnline(lang) : bot.play(lang);
    } catch (const Bot::Closed&) {
        std::fprintf(stderr, "qor bot: the game was closed before it ended\n");
        return 1;
    }
}

} // namespace app
