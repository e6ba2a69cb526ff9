// The message toast: a line of text that slides down from the top edge, stays about a
// second and slides away. Every toast is a clone of one template; toasts do not queue.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>


class PopupMessageManager : public engine::Behaviour<PopupMessageManager> {
public:
    static constexpr float kHiddenY = 610;
    static constexpr float kShownY = 310;
    static constexpr float kZ = 530;

    static inline engine::Ref<PopupMessageManager> messagePanel;
    bool operator==(const PopupMessageManager&) const = default;

    engine::ObjRef canvas;
    engine::ObjRef messagePanelObj;        // the template, with a PopupMessage
    engine::Ref<engine::Label> messageText;

    void awake() override;

    void showMessage(const std::string& msg);
    void showLocalisedMessage(const std::string& key);

    void remapRefs(const engine::CloneMap& m) override {
        canvas.remap(m);
        messagePanelObj.remap(m);
        messageText.remap(m);
    }
};

// On every toast: destroys its object in the frame after its path has ended.
class PopupMessage : public engine::Behaviour<PopupMessage> {
public:
    bool isDestroyed = false;
    void update() override;
};

// Shows a toast of the localized text for key through the live manager, if there is one.
void showLocalisedMessage(const std::string& key);
