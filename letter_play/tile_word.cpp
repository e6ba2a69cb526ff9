/*
 * Shows one word as a centred row of tiles each time its object is enabled. The word comes from
 * the list of random words on the waiting screen, otherwise from the words written in the game.
 * Both paths end in layoutWord, which replaces the tiles of the previous word, and then fill the
 * labels that are set. Text is handled by whole UTF-8 characters throughout, so that one letter
 * makes one tile.
 */
#include "letter_play/tile_word.h"

#include "game_core/game_record.h"
#include "localization/localization_manager.h"
#include "words/word_info.h"

#include <cmath>
#include <utility>

namespace {

// Marks the tiles made here, so that the next layout removes those and leaves the row's other
// children alone.
constexpr std::string_view kTileName = "wordTile";

std::string currentLanguage() {
    auto* lm = LocalizationManager::localizationManager.get();
    return lm ? lm->currentLanguage : "tr";
}

// Gives empty text for a missing key or an entry that is no object; a value that is not a string
// appears as its JSON text, so the number 12 reads "12".
std::string jsonText(const nlohmann::json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return {};
    const auto& v = j[key];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// Lower-case letters of the two languages beyond ASCII, with their capitals.
constexpr std::pair<std::string_view, std::string_view> kUpper[] = {
    {"ç", "Ç"}, {"ğ", "Ğ"}, {"ö", "Ö"}, {"ş", "Ş"}, {"ü", "Ü"}, {"â", "Â"}, {"î", "Î"}, {"û", "Û"},
    {"é", "É"}, {"è", "È"}, {"ê", "Ê"}, {"á", "Á"}, {"à", "À"}, {"ñ", "Ñ"}, {"ï", "Ï"}, {"ë", "Ë"},
};

} // namespace

// Every byte lands in some piece, even one that starts no valid sequence, so the pieces joined
// give the input back.
std::vector<std::string> TileWord::characters(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 1;
        n = std::min(n, text.size() - i);
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// "dizi" becomes "DİZİ" in Turkish and "DIZI" in English. A character without a known capital
// passes through unchanged.
std::string TileWord::toUpper(std::string_view word, std::string_view lang) {
    const bool turkish = lang == "tr";
    std::string out;
    for (const std::string& ch : characters(word)) {
        if (ch.size() == 1) {
            const char c = ch[0];
            if (turkish && c == 'i') out += "İ";
            else if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
            else out += c;
            continue;
        }
        if (ch == "ı") {
            out += "I";
            continue;
        }
        std::string_view up = ch;
        for (const auto& [lo, hi] : kUpper)
            if (ch == lo) up = hi;
        out += up;
    }
    return out;
}

void TileWord::remapRefs(const engine::CloneMap& m) {
    tileObject.remap(m);
    tileBgObject.remap(m);
    jokerBgObject.remap(m);
    meaningText.remap(m);
    typeText.remap(m);
    wordScoreText.remap(m);
}

void TileWord::onEnable() {
    if (sceneName == SceneName::WAIT) showWaitingWord();
    else showGameWord();
}

void TileWord::showWaitingWord() {
    const nlohmann::json& words = GameRecord::randomWords;
    nlohmann::json entry;
    // An index outside the list leaves the entry null, which reads as empty texts and so lays out
    // no tiles.
    if (words.is_array() && index >= 0 && static_cast<size_t>(index) < words.size()) entry = words[static_cast<size_t>(index)];
    layoutWord(toUpper(jsonText(entry, "kelime"), currentLanguage()));
    if (tilePanelType == TilePanelTypes::TEXT) {
        if (auto* l = meaningText.get()) l->text = jsonText(entry, "anlam");
        if (auto* l = typeText.get()) l->text = jsonText(entry, "baslikTur");
    }
}

// The dashes stand for a game without any written word. When there are words but none was
// accepted, the word stays empty and the row has no tiles.
void TileWord::showGameWord() {
    const auto& words = GameRecord::shownSession(session).writtenWords.words;
    std::string word = "---";
    float pts = 0;
    if (!words.empty()) {
        word.clear();
        const WordInfo* pick = nullptr;
        for (const WordInfo& w : words) {
            if (!w.accepted) continue;
            // VALUE takes the first accepted word, so the order of the list decides which one is
            // shown.
            if (panelState == TilePanelStates::VALUE) {
                pick = &w;
                break;
            }
            // Compares characters, not bytes: "ÇAĞ" counts 3 although it takes 5 bytes. Of words
            // equally long the first stays.
            if (!pick || characters(w.kelime).size() > characters(pick->kelime).size()) pick = &w;
        }
        if (pick) {
            word = pick->kelime;
            pts = pick->pts;
        }
    }
    layoutWord(word);
    if (auto* l = wordScoreText.get()) {
        std::string caption = LocalizationManager::localized(
            panelState == TilePanelStates::LONG ? "send_score_longest" : "send_score_best_value");
        // The cast drops the fraction, so 12.75 points show as 12.
        const std::string value = std::to_string(static_cast<int>(pts));
        // The 8 is the length of the marker "{{puan}}"; a caption without the marker is shown as
        // it is.
        if (auto at = caption.find("{{puan}}"); at != std::string::npos) caption.replace(at, 8, value);
        l->text = caption;
    }
}

void TileWord::layoutWord(const std::string& word) {
    engine::Object& row = object();
    for (auto& c : row.children())
        if (c->name() == kTileName) c->destroy();

    const std::vector<std::string> chars = characters(word);
    std::vector<engine::Object*> made;
    for (const std::string& ch : chars) {
        engine::Object* tpl = nullptr;
        // In the BG style a tile carries no letter, so the joker is told apart by its own
        // template; in the TEXT style it gets a blank label.
        if (tilePanelType == TilePanelTypes::BG) tpl = (ch == "*" ? jokerBgObject : tileBgObject).get();
        else tpl = tileObject.get();
        // A character whose template is not set gets no tile, and the row closes up around it.
        if (!tpl) continue;
        engine::Object* t = tpl->clone(&row);
        t->setName(std::string(kTileName));
        t->setActive(true);
        if (tilePanelType == TilePanelTypes::TEXT)
            if (auto* l = t->getComponentInChildren<engine::Label>(true)) l->text = ch == "*" ? "" : ch;
        made.push_back(t);
    }
    // A centred row.
    if (made.empty()) return;
    // The first tile's scaled width sets the step for the whole row, so the templates need the
    // same width. With width 100, spacing 0.1 and three tiles the step is 110 and the tiles stand
    // at -110, 0 and 110.
    const float w = made.front()->rectSize().x * made.front()->localScale().x;
    const float step = w * (1 + spacing);
    float x = -step * static_cast<float>(made.size() - 1) * 0.5f;
    for (engine::Object* t : made) {
        t->setAnchoredPosition({x, 0});
        x += step;
    }
}
