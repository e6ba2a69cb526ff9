// Asking the game board (table and queue) to clear itself when the game screen is left.
#include "screens/menu_transition_manager.h"

#include "letter_play/drop_zone2d.h"
#include "letter_play/letter_queue.h"

void MenuTransitionManager::deactivateBoard(const engine::ObjRef& tableObj, const engine::ObjRef& queueObj) {
    if (tableObj)
        if (auto* zone = tableObj->getComponent<DropZone2d>()) zone->isDeactivated = true;
    if (queueObj)
        if (auto* q = queueObj->getComponent<LetterQueue>()) q->isDeactivated = true;
}
