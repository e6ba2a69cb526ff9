// The back key's question whether to leave (quit in the main menu, leave a running game).
#pragma once

#include "platform/engine.h"

class ConfirmDialog : public engine::Behaviour<ConfirmDialog> {
public:
    void yesButton();
    void noButton();
};
