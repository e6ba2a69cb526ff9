// Asking the game board (table and queue) to clear itself when the game screen is left.
#include "screens/menu_transition_manager.h"

#include "platform/log.h"

void MenuTransitionManager::deactivateBoard(const engine::ObjRef& tableObj, const engine::ObjRef& queueObj) {
    // The table's and the queue's components come with the letter play; until they are
    // here there is nothing on these objects to clear.
    if (tableObj || queueObj) engine::logDebug("board pieces not cleared: no table or queue components yet");
}
