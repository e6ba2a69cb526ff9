/*
 * Closes the popup panel on the same object for either answer, yes first raising a class-wide
 * flag.
 */
#include "game_core/confirm_dialog.h"

#include "game_core/game_record.h"
#include "game_core/popup_panel.h"

void ConfirmDialog::yesButton() {
    GameRecord::isBackClicked = true;
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
}

void ConfirmDialog::noButton() {
    // Leaves isBackClicked as it was.
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
}
