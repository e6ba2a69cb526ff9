// A row of decorative tiles that spells a word: a word of the game's word list in the
// waiting room, the longest or best word of the game on the result screen.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>
#include <string_view>
#include <vector>

struct GameSession;

class TileWord : public engine::Behaviour<TileWord> {
public:
    enum class SceneName { WAIT, SEND };
    enum class TilePanelTypes { TEXT, BG };
    enum class TilePanelStates { LONG, VALUE };

    // The game whose longest word it spells; the live controller's unless handed one.
    const GameSession* session = nullptr;
    SceneName sceneName = SceneName::WAIT;
    TilePanelTypes tilePanelType = TilePanelTypes::TEXT;
    TilePanelStates panelState = TilePanelStates::LONG;
    int index = 0;
    engine::ObjRef tileObject, tileBgObject, jokerBgObject;
    engine::Ref<engine::Label> meaningText, typeText, wordScoreText;
    // Gap between two tiles as a share of a tile's width.
    float spacing = 0.12f;

    void onEnable() override;
    void remapRefs(const engine::CloneMap& m) override;

    // Spells word as tiles, replacing the row's previous tiles.
    void layoutWord(const std::string& word);

    // Upper case by the rules of a language: Turkish for "tr" (i -> İ, ı -> I), English
    // otherwise.
    [[nodiscard]] static std::string toUpper(std::string_view word, std::string_view lang);
    // The characters of a UTF-8 text.
    [[nodiscard]] static std::vector<std::string> characters(std::string_view text);

private:
    void showWaitingWord();
    void showGameWord();
};
