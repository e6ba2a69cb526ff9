// Play by keyboard on a desktop: a typed letter moves the leftmost tile of that letter in
// the queue's visible window to the table, Backspace takes the last tile back, Enter
// submits and the keys 1 to 3 press the three joker controls (left to right). Escape
// stays the back key; it never reaches this component.
//
// Typed characters are read by the language's case rules: in Turkish "i" is İ and "ı"
// or "I" is I, two letters that are never taken for each other; a plain c, g, o, s or u
// takes Ç, Ğ, Ö, Ş or Ü when no tile of the plain letter is in view, so a keyboard
// without Turkish letters plays every word.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class DropZone2d;

namespace letter_play {

// The tile letters a typed character asks for in the language ("tr" or "en"), the first
// preferred; none for a character that is no letter of the language.
[[nodiscard]] std::vector<std::string> lettersForKey(std::string_view typed, std::string_view lang);

} // namespace letter_play

class KeyboardPlay : public engine::Behaviour<KeyboardPlay> {
public:
    engine::ObjRef queueObject, tableObject;
    engine::Ref<engine::Button> acceptButton;
    // The joker controls in the order of the keys 1, 2 and 3.
    std::array<engine::Ref<engine::Button>, 3> jokerButtons;
    // The tutorial's play screen: its keys count only in the tutorial, the game's only
    // in a game (both screens stay built while another is on view).
    bool isTutorial = false;

    void update() override;

    // One key, as the frame delivers it; true when it changed something.
    bool handle(const engine::KeyInput& key);
    // Moves the leftmost visible queue tile of the letter to the table.
    bool typeLetter(const std::string& typed);
    // Takes the last letter tile of the table back to its queue slot (thrown away when
    // the slot has scrolled off, as a tile dragged back there would be).
    bool takeBackLast();
};

// Shows its object's hint only on a device whose keyboard has been used (a phone never
// shows it); the stored setting "keyboardUsed" keeps that for later runs.
class KeyboardHint : public engine::Behaviour<KeyboardHint> {
public:
    engine::ObjRef hint;
    void onEnable() override;
    void update() override;
};
