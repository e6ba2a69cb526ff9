// The main menu screen: its controls change the game controller's state, and it shows
// the signed-in player's name as it is now.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"


class Menu : public engine::Behaviour<Menu> {
public:
    engine::ObjRef userName;               // with a label
    engine::Ref<engine::Button> gameButton;
    bool isLoggedInTextUpdated = false;

    void update() override;

    void startGame();
    void startSingleGame();
    void scores();
    void profile();
    void language();
    void tutorial();
    void achievements();
    void mainMenu();
    void exitGame();

    void remapRefs(const engine::CloneMap& m) override {
        userName.remap(m);
        gameButton.remap(m);
    }
};
