#include "screens/confirm_dialog.h"

#include "game_flow/game_manager.h"
#include "screens/popup_panel.h"

void ConfirmDialog::yesButton() {
    GameManager::isBackClicked = true;
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
}

void ConfirmDialog::noButton() {
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
}
