// Words explained: a tap on a word in a word list (the player's words, the round's review)
// opens "MeaningPopupBase" with the word's meaning from the shipped "meanings_<lang>", or
// says plainly that there is none.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "words/meanings.h"

#include <optional>
#include <string>

// The meaning of an upper-case word in the current language; the language's file is read
// at the first lookup.
[[nodiscard]] std::optional<words::Meaning> lookUpMeaning(const std::string& word);

// On a word row: a tap shows the meaning of the text of its "word" child.
class WordMeaningTap : public engine::Behaviour<WordMeaningTap>, public engine::PointerHandler {
public:
    void onPointerClick(const engine::PointerEvent&) override;
    // A drag scrolls the list the row is in.
    [[nodiscard]] bool handlesDrag() const override { return false; }
};

// The meaning popup's labels.
class MeaningView : public engine::Behaviour<MeaningView> {
public:
    engine::Ref<engine::Label> word, kind, text;
    // Fills the popup found in the scene and opens it; false without one.
    static bool show(const std::string& word);
    void remapRefs(const engine::CloneMap& m) override {
        word.remap(m);
        kind.remap(m);
        text.remap(m);
    }
};
