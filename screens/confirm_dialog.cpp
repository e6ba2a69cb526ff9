/*
 * Both answers close the panel on the same object; only yes first sets GameRecord::isBackClicked.
 */
#include "screens/confirm_dialog.h"

#include "game_flow/game_record.h"
#include "screens/popup_panel.h"

void ConfirmDialog::yesButton() {
    GameRecord::isBackClicked = true;
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
}

void ConfirmDialog::noButton() {
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
}
