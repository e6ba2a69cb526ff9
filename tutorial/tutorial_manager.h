// The scripted tutorial: TutorialManager walks its 20 steps on the tutorial screen, which
// has a queue, a table with its word checker and joker controls of its own, all with their
// tutorial flags set; TutorialStep is one step's message box with the buttons it uses.
//
// A step ends when "nextStep" is raised through the tutorial's event hub: by a step's
// button, or by the pieces themselves once the player has done what the step asks (a
// tile dropped or taken back, a word played or laid out, a joker used). Entering some
// steps refills the queue, marks tiles or unlocks a joker control (see nextStep).
#pragma once

#include "platform/engine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Draggable2d;
class JokerCheck;
class LetterQueue;

class TutorialStep : public engine::Behaviour<TutorialStep> {
public:
    // Holds the children "ButtonLeft", "ButtonMid" and "ButtonRight".
    engine::ObjRef messageBox;
    bool leftButton = true;
    bool midButton = true;
    bool rightButton = true;
    std::function<void()> leftClickedEvent;
    std::function<void()> midClickedEvent;
    std::function<void()> rightClickedEvent;

    // Each time the step is shown, its used buttons take the step's own actions.
    void onEnable() override;
    void remapRefs(const engine::CloneMap& m) override { messageBox.remap(m); }
};

class TutorialManager : public engine::Behaviour<TutorialManager> {
public:
    static constexpr int kStepCount = 20;
    static constexpr int kLastStep = kStepCount - 1;

    int stepIndex = 0;
    engine::Ref<JokerCheck> jokerCheck;
    engine::Ref<LetterQueue> queue;
    // Carries the tutorial's WordCheck.
    engine::ObjRef table;
    std::vector<engine::Ref<TutorialStep>> steps;
    std::string word1, word2, word3, word4;

    // The words fed to the queue in the word steps, by language ("en", else Turkish).
    struct Words {
        const char* word1;
        const char* word2;
        const char* word3;
        const char* word4;
    };
    [[nodiscard]] static Words wordsFor(const std::string& lang);

    // For the automation driver; a scene that builds its tutorial hidden publishes it at
    // once, the manager itself when it wakes.
    static void publishStepIndex(TutorialManager* manager);

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // Listeners of "nextStep" and "nextSubStep".
    void nextStep();
    void nextSubStep();
    // Bound to step buttons.
    void resetStep();
    void skipTutorial();
    void finishTutorial();

    void remapRefs(const engine::CloneMap& m) override;

private:
    void showStep(int index, bool shown);
    void enterStep(int index);
    void refill(const std::string& letters, bool isTtrl, bool moving);
    // Every letter or joker tile on the table and in the queue (a placeholder stands for
    // its tile); the table's alone without the queue's.
    [[nodiscard]] std::vector<Draggable2d*> tilesInPlay(bool withQueue) const;
    [[nodiscard]] std::uintptr_t listenerId() const { return reinterpret_cast<std::uintptr_t>(this); }

    // The tiles marked for taking back at step 4, unmarked again at step 5.
    std::vector<engine::Ref<Draggable2d>> marked_;
};
