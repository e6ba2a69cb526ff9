// The controller's word log lives here, beside the record type it holds.
#include "words/word_info.h"

#include "game_flow/game_manager.h"

WordInfoList GameManager::writtenWords;
