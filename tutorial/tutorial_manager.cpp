/*
 * Runs the scripted tutorial by keeping one step object active at a time and changing the queue
 * and joker controls as particular steps begin. Enabling the manager starts again at step 0 and
 * registers for two events: "nextStep" moves the index on through showStep and enterStep, while
 * "nextSubStep" unlocks a joker within a step. Activating a step connects its message box buttons
 * to that step's actions. The queue, table, joker check and steps are held as references and
 * tested before use, so a missing one skips its part of the work.
 */
#include "tutorial/tutorial_manager.h"

#include "game_core/game_record.h"
#include "game_core/tutorial_event_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/joker_check.h"
#include "letter_play/letter_queue.h"
#include "letter_play/tile_tags.h"
#include "letter_play/word_check.h"
#include "localization/localization_manager.h"
#include "platform/prefs.h"
#include "platform/ui.h"

#include <nlohmann/json.hpp>

using engine::Object;

// --- TutorialStep ---------------------------------------------------------------------------

void TutorialStep::onEnable() {
    Object* box = messageBox.get();
    if (!box) return;
    const struct {
        bool used;
        const char* name;
        const std::function<void()>* action;
    } buttons[] = {{leftButton, "ButtonLeft", &leftClickedEvent},
                   {midButton, "ButtonMid", &midClickedEvent},
                   {rightButton, "ButtonRight", &rightClickedEvent}};
    // Old listeners go first because a step can be shown more than once, and its action would
    // otherwise run several times per click. An empty action is not added, since calling an empty
    // std::function throws; that button then does nothing.
    for (const auto& b : buttons) {
        if (!b.used) continue;
        Object* o = box->find(b.name);
        auto* button = o ? o->getComponent<engine::Button>() : nullptr;
        if (!button) continue;
        button->removeAllListeners();
        if (*b.action) button->addListener(*b.action);
    }
}

// --- TutorialManager ------------------------------------------------------------------------

TutorialManager::Words TutorialManager::wordsFor(const std::string& lang) {
    if (lang == "en") return {"ZIP", "WATER", "MAXIMIZE", "BYE"};
    return {"ÖZ", "KALEM", "JANDARMA", "VDA"};
}

void TutorialManager::publishStepIndex(TutorialManager* manager) {
    // The callback holds a Ref instead of the raw pointer, so it yields JSON null once the manager
    // is gone.
    engine::Ref<TutorialManager> self(manager);
    engine::app().publish("TutorialManager.stepIndex", [self] {
        return self ? nlohmann::json(self->stepIndex) : nlohmann::json();
    });
}

void TutorialManager::awake() { publishStepIndex(this); }

void TutorialManager::remapRefs(const engine::CloneMap& m) {
    jokerCheck.remap(m);
    queue.remap(m);
    table.remap(m);
    for (auto& s : steps) s.remap(m);
}

void TutorialManager::onEnable() {
    const auto* lm = LocalizationManager::localizationManager.get();
    const Words w = wordsFor(lm ? lm->currentLanguage : "tr");
    word1 = w.word1;
    word2 = w.word2;
    word3 = w.word3;
    word4 = w.word4;
    if (auto* q = queue.get()) q->pauseMove();

    stepIndex = 0;
    // All steps are hidden before step 0 is shown, so one left active by the scene or an earlier
    // run cannot stay on screen.
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) showStep(i, false);
    showStep(0, true);

    if (auto* j = jokerCheck.get()) {
        j->disable2xJoker();
        j->disableLockJoker();
        j->disableTileJoker();
    }
    marked_.clear();

    engine::Ref<TutorialManager> self(this);
    TutorialEventManager::StartListening("nextStep", listenerId(), [self] {
        if (self) self->nextStep();
    });
    TutorialEventManager::StartListening("nextSubStep", listenerId(), [self] {
        if (self) self->nextSubStep();
    });
}

void TutorialManager::onDisable() {
    // The id is this object's address, the same one onEnable registered with, so only this
    // manager's listeners are removed.
    TutorialEventManager::StopListening("nextStep", listenerId());
    TutorialEventManager::StopListening("nextSubStep", listenerId());
}

void TutorialManager::showStep(int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(steps.size())) return;
    if (auto* s = steps[static_cast<std::size_t>(index)].get()) s->object().setActive(shown);
}

// From step 5, for example, this hides 5, shows 6, and then enterStep(6) loads word1, which is
// "ZIP" in English. The index changes before the new step is shown, so code run by its activation
// already reads the new value.
void TutorialManager::nextStep() {
    // The last step ends only with its own control.
    if (stepIndex >= kLastStep) return;
    showStep(stepIndex, false);
    ++stepIndex;
    showStep(stepIndex, true);
    enterStep(stepIndex);
}

void TutorialManager::nextSubStep() {
    auto* j = jokerCheck.get();
    if (!j) return;
    if (stepIndex == 10) j->enable2xJoker();
    else if (stepIndex == 11) j->enableLockJoker();
}

// With `moving` false the queue gets its new letters but its movement state is left as resetQueue
// leaves it.
void TutorialManager::refill(const std::string& letters, bool isTtrl, bool moving) {
    auto* q = queue.get();
    if (!q) return;
    q->resetQueue(letters, isTtrl);
    if (moving) q->resumeMove();
}

void TutorialManager::enterStep(int index) {
    auto* q = queue.get();
    auto* j = jokerCheck.get();
    switch (index) {
        case 3: refill("AB", true, false); break;
        case 4:
            marked_.clear();
            // Queue tiles are included as well as those on the table. The marks are kept as Refs
            // because tiles may be destroyed before step 5 clears them.
            for (Draggable2d* d : tilesInPlay(true)) {
                d->isTutorial = true;
                d->isDelete = true;
                marked_.emplace_back(d);
            }
            break;
        case 5:
            for (auto& d : marked_)
                if (d) d->isTutorial = false;
            marked_.clear();
            break;
        case 6: refill(word1, false, true); break;
        case 7:
            if (q) q->pauseMove();
            break;
        case 9: refill(word2, false, true); break;
        case 10:
            if (Object* t = table.get())
                if (auto* check = t->getComponent<WordCheck>()) check->isActivated = false;
            // This pause lasts only for the reset, as refill resumes the movement when its last
            // argument is true.
            if (q) q->pauseMove();
            refill(word3, false, true);
            break;
        case 11:
            if (j) j->enable2xJoker();
            break;
        case 13:
            if (j) j->enableLockJoker();
            break;
        case 14:
            if (j) j->enableTileJoker();
            if (q) q->pauseMove();
            refill(word4, false, true);
            break;
        default: break;
    }
}

std::vector<Draggable2d*> TutorialManager::tilesInPlay(bool withQueue) const {
    std::vector<Draggable2d*> out;
    auto collect = [&out](Object* row) {
        if (!row) return;
        for (auto& c : row->children()) {
            if (!letter_play::isRowEntry(*c)) continue;
            Object* tile = letter_play::entryTile(*c);
            auto* d = tile ? tile->getComponent<Draggable2d>() : nullptr;
            if (!d) continue;
            // A placeholder and its tile can both lead to the same Draggable2d, so repeats are
            // dropped and callers handle each tile once.
            bool seen = false;
            for (Draggable2d* o : out) seen = seen || o == d;
            if (!seen) out.push_back(d);
        }
    };
    collect(table.get());
    if (withQueue)
        if (auto* q = queue.get()) collect(&q->object());
    return out;
}

void TutorialManager::resetStep() {
    if (stepIndex == 3) {
        refill("AB", true, false);
    } else if (stepIndex == 14) {
        // The loop runs over a separate vector, so destroying tiles cannot disturb a walk through
        // the table's children. Tiles already being destroyed are passed over.
        for (Draggable2d* d : tilesInPlay(false))
            if (!d->isDestroying) d->destroyTile(true);
        // The joker tile went with them; the control gives a new one.
        if (auto* jm = JokerManager::jokers.get()) jm->deactivateTileJoker();
        if (auto* j = jokerCheck.get()) j->enableTileJoker();
    }
}

// Jumps straight to step 19 without enterStep, so no skipped step's refill or joker unlock takes
// place.
void TutorialManager::skipTutorial() {
    showStep(stepIndex, false);
    stepIndex = kLastStep;
    showStep(stepIndex, true);
}

void TutorialManager::finishTutorial() {
    engine::prefs().setInt("tutorial", 1);
    GameRecord::isBackButtonClicked = true;
}
