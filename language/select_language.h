// The language popup: switches the running game between Turkish and English. It loads
// the text table, points the request channel at the game server of the language, reloads
// the dictionary and the online games' letter sequences, asks the new server how many
// players are online, and redraws the main menu so that its labels take the language.
// The first showing retires the language control's hint marker.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class PopupPanel;

class SelectLanguage : public engine::Behaviour<SelectLanguage> {
public:
    engine::Ref<PopupPanel> popupPanel;
    engine::ObjRef menuPanel;
    engine::Ref<engine::Image> flagButton;
    std::string trFlag, enFlag;   // sprite names
    engine::Ref<engine::Label> langText;

    void selectTurkish();
    void selectEnglish();
    // The rest of a switch: the online count, the menu's redraw, the dictionary's wait,
    // then the overlay and the popup go.
    engine::Routine disableLoading();

    // Notices the popup being shown (whoever opened it).
    void update() override;

    void remapRefs(const engine::CloneMap& m) override;

private:
    void select(const std::string& lang);
    void shown();
    bool wasShown_ = false;
};
