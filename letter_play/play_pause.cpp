/*
 * Switches the app's time scale between 0.05 and 1, and labels each watched object; a missing one
 * reads "False".
 */
#include "letter_play/play_pause.h"

void PlayPause::play() { engine::app().setTimeScale(1); }

void PlayPause::pause() { engine::app().setTimeScale(kSlow); }

void PlayPause::update() {
    for (size_t i = 0; i < watched.size(); ++i) {
        auto* l = labels[i].get();
        if (!l) continue;
        const engine::Object* o = watched[i].get();
        l->text = o && o->activeInHierarchy() ? "True" : "False";
    }
}
