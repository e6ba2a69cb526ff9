/*
 * Turns the key presses of a frame into moves of a running game. The update method drops them
 * unless the right kind of game is on and no popup is open, then hands each to handle, which
 * clicks a button, takes a tile back or looks for a letter. A letter is first turned into the tile
 * letters it may mean, and those are sought one after another among the queue's children. The hint
 * component is separate and shares only the engine's keyboard-used flag and its stored copy.
 */
#include "letter_play/keyboard_play.h"

#include "game_core/game_record.h"
#include "letter_play/draggable2d.h"
#include "letter_play/tile_tags.h"
#include "localization/localization_manager.h"
#include "platform/prefs.h"

using engine::Object;

namespace letter_play {

namespace {

// A character found in this table is settled there, even when the column of the language is empty:
// "ç" in English gives no letter and never reaches the ASCII rules.
struct CaseRow {
    std::string_view typed;
    std::string_view tr;   // the Turkish tile letter, empty: none
    std::string_view en;
};

// Characters whose reading is not plain ASCII upper-casing.
constexpr CaseRow kSpecial[] = {
    {"i", "İ", "I"}, {"I", "I", "I"}, {"ı", "I", "I"}, {"İ", "İ", "I"},
    {"ç", "Ç", ""},  {"Ç", "Ç", ""},  {"ğ", "Ğ", ""},  {"Ğ", "Ğ", ""},
    {"ö", "Ö", ""},  {"Ö", "Ö", ""},  {"ş", "Ş", ""},  {"Ş", "Ş", ""},
    {"ü", "Ü", ""},  {"Ü", "Ü", ""},
};

// A plain letter that stands for its Turkish form when no plain tile is in view.
constexpr std::pair<std::string_view, std::string_view> kPlainForms[] = {
    {"C", "Ç"}, {"G", "Ğ"}, {"O", "Ö"}, {"S", "Ş"}, {"U", "Ü"},
};

} // namespace

std::vector<std::string> lettersForKey(std::string_view typed, std::string_view lang) {
    const bool tr = lang == "tr";
    for (const CaseRow& r : kSpecial)
        if (r.typed == typed) {
            const std::string_view l = tr ? r.tr : r.en;
            if (l.empty()) return {};
            return {std::string(l)};
        }
    // The size counts bytes, so a multi-byte character that the table does not hold ends here.
    if (typed.size() != 1) return {};
    char c = typed[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return {};
    const std::string plain(1, c);
    if (!tr) return {plain};
    // The Turkish letter table of the queue has no Q, W or X.
    if (c == 'Q' || c == 'W' || c == 'X') return {};
    for (const auto& [p, form] : kPlainForms)
        if (p == plain) return {plain, std::string(form)};
    return {plain};
}

} // namespace letter_play

namespace {

std::string currentLanguage() {
    auto* lm = LocalizationManager::localizationManager.get();
    return lm ? lm->currentLanguage : "tr";
}

// Whether the tile's centre is on the picture (tiles are made beyond its right edge).
bool inView(const Object& tile) {
    const engine::Rect v = engine::app().viewport();
    const float x = engine::screenRect(tile).center().x;
    return x >= v.x && x <= v.x + v.w;
}

} // namespace

void KeyboardPlay::update() {
    const auto& keys = engine::app().keysThisFrame();
    if (keys.empty()) return;
    const auto state = GameRecord::gameState;
    // Compares with the state for this screen's kind, so the tutorial's and the game's component
    // never both act on the same key.
    const bool playing = isTutorial ? state == GameRecord::TUTORIAL
                                    : state == GameRecord::GAME || state == GameRecord::GAME_SINGLE;
    if (!playing) return;
    // A popup over the game takes the keys' place as it takes the pointer's.
    if (GameRecord* r = GameRecord::live(); r && r->ispopupPanelOpen) return;
    for (const engine::KeyInput& k : keys) handle(k);
}

bool KeyboardPlay::handle(const engine::KeyInput& key) {
    switch (key.kind) {
    case engine::KeyInput::Kind::Enter:
        // A button that is not interactable is left alone, so Enter cannot get past a disabled
        // submit control.
        if (auto* b = acceptButton.get(); b && b->interactable) {
            b->click();
            return true;
        }
        return false;
    case engine::KeyInput::Kind::Backspace:
        return takeBackLast();
    case engine::KeyInput::Kind::Text:
        break;
    }
    // Digits are taken before letters; "1" minus '1' is index 0, so "3" reaches the last entry of
    // the array.
    if (key.text.size() == 1 && key.text[0] >= '1' && key.text[0] <= '3') {
        auto* b = jokerButtons[static_cast<size_t>(key.text[0] - '1')].get();
        if (!b || !b->interactable) return false;
        b->click();
        return true;
    }
    return typeLetter(key.text);
}

bool KeyboardPlay::typeLetter(const std::string& typed) {
    Object* queue = queueObject.get();
    if (!queue) return false;
    // The letter is the outer loop, so a C anywhere in view beats a Ç further left when "c" is
    // typed.
    for (const std::string& letter : letter_play::lettersForKey(typed, currentLanguage())) {
        // The queue's children run left to right; the leftmost tile in view wins.
        for (int i = 0; i < queue->childCount(); ++i) {
            Object* c = queue->child(i);
            if (c->isDestroyed() || !c->activeSelf()) continue;
            auto* d = c->getComponent<Draggable2d>();
            if (!d || d->tileLetter != letter || d->tileMode != Draggable2d::TileModes::IN_QUEUE || !inView(*c))
                continue;
            // The first match decides the result; if it cannot be placed, no other tile is tried.
            return d->placeOnTable();
        }
    }
    return false;
}

bool KeyboardPlay::takeBackLast() {
    Object* table = tableObject.get();
    if (!table) return false;
    // Walks from the last child back, passing over children that are no row entries and entries
    // without a tile.
    for (int i = table->childCount() - 1; i >= 0; --i) {
        Object* entry = table->child(i);
        if (!letter_play::isRowEntry(*entry)) continue;
        Object* tile = letter_play::entryTile(*entry);
        auto* d = tile ? tile->getComponent<Draggable2d>() : nullptr;
        // The joker tile stays: taking it back would cost the joker.
        if (!d || d->tileLetter == "*") continue;
        return d->takeBackToQueue();
    }
    return false;
}

// Restores the engine's flag from the stored setting first, so that update shows the hint at once
// on a later run.
void KeyboardHint::onEnable() {
    if (engine::prefs().getInt("keyboardUsed") == 1) engine::app().setKeyboardUsed(true);
    update();
}

void KeyboardHint::update() {
    const bool used = engine::app().keyboardUsed();
    // Writes only while the stored value differs, since this runs every frame.
    if (used && engine::prefs().getInt("keyboardUsed") != 1) engine::prefs().setInt("keyboardUsed", 1);
    if (Object* h = hint.get(); h && h->activeSelf() != used) h->setActive(used);
}
