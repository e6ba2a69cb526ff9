/*
 * Shows short messages by cloning a template under a canvas and sliding the clone down and back
 * up. The end of the slide just sets a flag on the clone's PopupMessage, whose next update
 * destroys the object. A localization key is turned into text first and then takes the same path.
 */
#include "game_core/popup_message_manager.h"

#include "localization/localization_manager.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/ui.h"

void PopupMessageManager::awake() {
    // Not kept across scene loads: each scene that shows toasts brings its own.
    engine::claimInstance(this, messagePanel, /*persist=*/false);
}

void PopupMessageManager::showMessage(const std::string& msg) {
    if (!messagePanelObj || !canvas) {
        engine::logWarn("toast \"{}\" not shown: the toast template or canvas is missing", msg);
        return;
    }
    if (messageText) messageText->text = msg;
    engine::Object* toast = messagePanelObj->clone(canvas.get(), /*worldPositionStays=*/false);
    toast->setLocalEulerAngles({0, 0, 0});
    toast->setLocalPosition({0, kHiddenY, kZ});
    toast->setActive(true);
    auto* pm = toast->getComponent<PopupMessage>();
    // Without this component nothing here would destroy the clone.
    if (!pm) pm = toast->addComponent<PopupMessage>();
    engine::Ref<PopupMessage> life(pm);
    // The toast comes down from 610 to 310 within 0.5 s, rests until 1.5 s and is back up at 2 s,
    // when the callback runs.
    engine::sequence()
        .insert(0, engine::moveLocalY(toast, kShownY, 0.5f).setEase(engine::Ease::OutBack))
        .insert(1.5f, engine::moveLocalY(toast, kHiddenY, 0.5f).setEase(engine::Ease::InBack))
        .appendCallback([life] {
            if (life) life->isDestroyed = true;
        });
}

void PopupMessageManager::showLocalisedMessage(const std::string& key) {
    showMessage(LocalizationManager::localized(key));
}

void PopupMessage::update() {
    if (!isDestroyed) return;
    isDestroyed = false;
    object().destroy();
}

void showLocalisedMessage(const std::string& key) {
    if (auto* m = PopupMessageManager::messagePanel.get()) m->showLocalisedMessage(key);
    else engine::logInfo("toast \"{}\" not shown: no toast manager in this scene", key);
}
