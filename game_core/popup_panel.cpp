/*
 * Moves modal popups in and out and keeps the game record pointing at the one on top. Opening puts
 * the popup last in a list shared by all panels and registers it at once. Closing takes it off the
 * list when the half-second flight has ended, and clearVars then passes the record to the latest
 * popup still active.
 */
#include "game_core/popup_panel.h"

#include "game_core/game_record.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/ui.h"

void PopupPanel::stopTweens() {
    // A close that is cut short by an open (or the other way round) must not finish:
    // its completion would hide the popup that is now opening.
    if (popupPanel) engine::killTweens(popupPanel.get());
    if (basePanel)
        if (auto* img = basePanel->getComponent<engine::Image>()) engine::killTweens(img);
}

void PopupPanel::open(float delay) {
    // Dropping an earlier entry of this popup keeps a reopened one in the list once, now on top.
    std::erase_if(shown_, [this](const engine::Ref<PopupPanel>& p) { return !p || p.get() == this; });
    shown_.emplace_back(this);
    if (auto* gm = GameRecord::live()) {
        gm->ispopupPanelOpen = true;
        // The record holds the object that carries this component, not the dialog box that the
        // member of the same name refers to here.
        gm->popupPanel = &object();
    }
    stopTweens();
    if (basePanel) basePanel->setActive(true);
    if (!popupPanel) return;
    popupPanel->setLocalPosition({0, kHiddenY, 0});
    if (basePanel)
        if (auto* img = basePanel->getComponent<engine::Image>())
            engine::fadeTo(img, kDimAlpha, kDuration).setDelay(delay);
    engine::moveLocalY(popupPanel.get(), 0, kDuration).setEase(engine::Ease::OutBack).setDelay(delay);
}

void PopupPanel::openPanel() { open(0); }

void PopupPanel::openPanel2() { open(kOpenDelay); }

void PopupPanel::closePanel() {
    stopTweens();
    if (basePanel)
        if (auto* img = basePanel->getComponent<engine::Image>()) engine::fadeTo(img, 0, kDuration);
    engine::Ref<PopupPanel> self(this);
    auto done = [self] {
        if (!self) return;
        std::erase_if(shown_, [&self](const engine::Ref<PopupPanel>& p) { return !p || p.get() == self.get(); });
        self->clearVars();
        if (self->basePanel) self->basePanel->setActive(false);
    };
    if (!popupPanel) {
        // Without a dialog box there is no flight to wait for, so the closing work runs at once.
        done();
        return;
    }
    engine::moveLocalY(popupPanel.get(), kHiddenY, kDuration).setEase(engine::Ease::InBack).onComplete(done);
}

void PopupPanel::clearVars() {
    auto* gm = GameRecord::live();
    if (!gm || gm->isMarketPopupPanelOpen) return;
    // A popup opened while this one was closing, or one beneath it, is the open one now.
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        PopupPanel* p = it->get();
        // If A opened before B, closing B makes A the open popup again, and closing A beneath B
        // leaves B as it is.
        if (!p || p == this || !p->basePanel || !p->basePanel->activeInHierarchy()) continue;
        gm->ispopupPanelOpen = true;
        gm->popupPanel = &p->object();
        return;
    }
    gm->ispopupPanelOpen = false;
    gm->popupPanel = nullptr;
}

bool openPopup(const std::string& rootName) {
    engine::Object* root = engine::app().find(rootName);
    auto* panel = root ? root->getComponent<PopupPanel>() : nullptr;
    if (!panel) {
        engine::logWarn("popup \"{}\" is not in this scene", rootName);
        return false;
    }
    panel->openPanel();
    return true;
}
