// Screen changes: every screen is a panel of one scene; a transition slides the outgoing
// panel (or pair) off one side while the incoming one slides in from the other, and
// gives the background a short kick in the direction of travel.
//
// MenuTransitionManager lives for the whole app and remembers the screen on view
// (currentMenu, a GameRecord::GameStates value): entering a screen sets it at once, a
// return to the menu when the outgoing slide ends. The panels belong to the menu scene:
// MenuPanels, built with it, binds them to the manager each time the scene is built.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <vector>

class MenuPanels;

class MenuTransitionManager : public engine::Behaviour<MenuTransitionManager> {
public:
    using Callback = std::function<void()>;

    static constexpr float kPanelOffset = 1600;
    static constexpr float kBackgroundKick = 61.3f;
    static constexpr float kSlideTime = 0.5f;

    static inline engine::Ref<MenuTransitionManager> instance;

    int currentMenu = 0;
    // The panels of the scene on view; none between scenes.
    engine::Ref<MenuPanels> panels;

    void awake() override;
    // A menu scene was built: its panels take over, showing the main menu.
    void bindView(MenuPanels* view);

    // General requests, which look at currentMenu.
    void toMenu();
    void toGame();
    void toGameSingle();
    // The waiting room: from the main menu, or from an online result whose next game
    // began too long ago to join.
    void toWait();

    // Transitions.
    void menuToGame();
    void waitToGame();
    void showScoreToGame();
    void menuToGameSingle();
    void showSingleScoreToGame();
    void menuToTutorial();
    void menuToWait();
    void showScoreToWait();
    void SendToShowScore();
    void menuToAllScores();
    void menuToAchievements();
    void menuToProfile();
    void gameToSendScore();
    void gameToShowSingleScore();
    void gameToMenu();
    void tutorialToMenu();
    void waitToMenu();
    void sendScoreToMenu();
    void showScoreToMenu();
    void showSingleScoreToMenu();
    void allScoresToMenu();
    void achievementsToMenu();
    void profileToMenu();

    // The five slides.
    void forwardAnim(engine::ObjRef from, engine::ObjRef to, Callback fromCb, Callback toCb);
    void backAnim(engine::ObjRef from, engine::ObjRef to, Callback fromCb, Callback toCb);
    void forward12Anim(engine::ObjRef from, engine::ObjRef to1, engine::ObjRef to2, Callback fromCb, Callback toCb);
    void forward21Anim(engine::ObjRef from1, engine::ObjRef from2, engine::ObjRef to, Callback fromCb, Callback toCb);
    void back21Anim(engine::ObjRef from1, engine::ObjRef from2, engine::ObjRef to, Callback fromCb, Callback toCb);

    bool operator==(const MenuTransitionManager&) const = default;

    struct Transition;

private:
    void run(const Transition& t);
    // dir +1 slides to the left (forward), -1 to the right (back).
    void slide(std::vector<engine::ObjRef> outgoing, std::vector<engine::ObjRef> incoming, float dir, Callback fromCb,
               Callback toCb);
    // Asks the table and the queue on these objects to clear themselves in their next frame.
    static void deactivateBoard(const engine::ObjRef& tableObj, const engine::ObjRef& queueObj);
};

// The menu scene's panels, as the transitions move them.
class MenuPanels : public engine::SceneView<MenuPanels, MenuTransitionManager, MenuTransitionManager::instance> {
public:
    engine::ObjRef table, queue;
    engine::ObjRef tutorialTable, tutorialQueue;
    engine::ObjRef tutorialCanvas;
    engine::ObjRef bgImage;
    engine::ObjRef menu;
    engine::ObjRef game1, game2;
    engine::ObjRef waitForGame;
    engine::ObjRef sendScore;
    engine::ObjRef showScore;
    engine::ObjRef singlePlayerShowScore;
    engine::ObjRef allScores;
    engine::ObjRef achievements;
    engine::ObjRef profile;
    engine::ObjRef tutorial1, tutorial2;

    void remapRefs(const engine::CloneMap& m) override;
};
