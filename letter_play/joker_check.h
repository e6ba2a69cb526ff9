// The joker controls of the game screen: JokerCheck offers the three jokers when the
// screen opens, forwards a press to the joker manager and gives everything back when the
// screen closes; J2XAnim, JLockAnim and JTileAnim show each joker's state on its control.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class DropZone2d;

struct GameSession;

class JokerCheck : public engine::Behaviour<JokerCheck> {
public:
    // The stored settings that remember a joker's first press, which explains it once.
    static constexpr const char* kExplainedKeys[3] = {"jokerLockExplained", "joker2xExplained", "jokerTileExplained"};

    // The screen on view whose table a joker tile joins; none between games.
    static inline engine::Ref<JokerCheck> shown;

    // The game whose kind the controls follow; the live controller's unless handed one.
    const GameSession* session = nullptr;
    engine::ObjRef j2x, jLock, jTile;
    engine::Ref<DropZone2d> table;
    bool isTutorial = false;
    // Where a joker's first press explains it, away from the tiles and the clock: an
    // object with a label "Text", hidden again after hintSeconds or replaced by the next.
    engine::ObjRef hint;
    float hintSeconds = 3;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    // The counts on the controls in an online game.
    void update() override;

    void activate2xJoker();
    void activateLockJoker();
    void activateTileJoker();

    void disable2xJoker();
    void disableLockJoker();
    void disableTileJoker();
    void enable2xJoker();
    void enableLockJoker();
    void enableTileJoker();

    void remapRefs(const engine::CloneMap& m) override;

private:
    // The first press in a player's life says what the joker does.
    void explain(int kind, const char* key);
    float hintLeft_ = 0;
};

// On "J2x": the doubling's look on the control and on the table's background.
class J2XAnim : public engine::Behaviour<J2XAnim> {
public:
    engine::Ref<engine::Image> tableBgJoker;
    engine::Color activeTableColor;
    engine::Color deactiveTableColor;
    std::string preActiveSprite, activeSprite, deactiveSprite;
    bool isActivated = false;

    void update() override;
    void onDisable() override;
    void remapRefs(const engine::CloneMap& m) override { tableBgJoker.remap(m); }
};

// On "JLock": the control's own image is a radial timer of the hold; the combo bar takes
// the joker's colour while it holds.
class JLockAnim : public engine::Behaviour<JLockAnim> {
public:
    engine::Ref<engine::Image> barImage;
    engine::Color jokerBar;
    engine::Color normalBar;
    engine::ObjRef activeImage;
    std::string preActiveSprite, activeSprite, deactiveSprite;
    bool isActivated = false;

    void onEnable() override;
    void update() override;
    void onDisable() override;
    void remapRefs(const engine::CloneMap& m) override {
        barImage.remap(m);
        activeImage.remap(m);
    }
};

// On "JTile": in force while the joker tile is on the table.
class JTileAnim : public engine::Behaviour<JTileAnim> {
public:
    std::string preActiveSprite, activeSprite, deactiveSprite;
    bool isActivated = false;

    void update() override;
    void onDisable() override;
};

// Shows a sprite on an object's image (and the Button's look follows it).
void showSprite(const engine::ObjRef& control, const std::string& sprite);
