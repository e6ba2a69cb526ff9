// A modal popup: the dialog box drops in from above over a dimmed background and flies
// back up when closed. The game controller remembers the open popup for the back key.
#pragma once

#include "platform/engine.h"

#include <vector>

class PopupPanel : public engine::Behaviour<PopupPanel> {
public:
    static constexpr float kHiddenY = 1000;
    static constexpr float kDuration = 0.5f;
    static constexpr float kDimAlpha = 0.5f;
    static constexpr float kOpenDelay = 2.5f;

    engine::ObjRef basePanel;    // the dimmed full-screen background, with an image
    engine::ObjRef popupPanel;   // the dialog box

    void openPanel();
    // As openPanel, with the drop and the fade starting after 2.5 s.
    void openPanel2();
    void closePanel();
    // Forgets the open popup in the game controller, unless the rating popup is up.
    void clearVars();

    void remapRefs(const engine::CloneMap& m) override {
        basePanel.remap(m);
        popupPanel.remap(m);
    }

private:
    void open(float delay);
    void stopTweens();
    // The popups on view, in the order they opened: closing the top one leaves the one
    // beneath it as the open popup.
    static inline std::vector<engine::Ref<PopupPanel>> shown_;
};

// Opens the popup on the scene object of that name; false when there is none.
bool openPopup(const std::string& rootName);
