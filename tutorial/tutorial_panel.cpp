/*
 * Slides pictures sideways with tweens while a pager keeps the index of the one in view. A page
 * turn sends two states, one to the picture that leaves and one to its neighbour that arrives, so
 * both move at once. Each picture picks its start and end from the new state and, for a plain
 * hide, from the old one too. The pager must start from onEnable(), which resets the index and the
 * pictures together.
 */
#include "tutorial/tutorial_panel.h"

#include "game_core/game_record.h"
#include "platform/prefs.h"

using engine::Object;

// --- PictureAnimator ------------------------------------------------------------------------

int PictureAnimator::getInteger(std::string_view name) const { return name == "state" ? state_ : 0; }

void PictureAnimator::setInteger(std::string_view name, int value) {
    if (name != "state" || value == state_) return;
    // Read before state_ changes, because hiding depends on it: from 2 to 0 the picture slides
    // from 0 to -760, while from -1 or 1 to 0 it is switched off with no slide.
    const bool wasShown = state_ == SHOWN || state_ == ARRIVING_BACK;
    state_ = value;
    switch (value) {
        case SHOWN: moveTo(kTravel, 0, false); break;
        case ARRIVING_BACK: moveTo(-kTravel, 0, false); break;
        case LEAVING_BACK: moveTo(0, kTravel, true); break;
        default:
            if (wasShown) {
                moveTo(0, -kTravel, true);
            } else {
                move_.kill();
                object().setActive(false);
            }
            break;
    }
}

void PictureAnimator::moveTo(float from, float to, bool hideAtEnd) {
    Object& o = object();
    // The old move goes first, or two tweens would drive the same x.
    move_.kill();
    o.setActive(true);
    const engine::Vec3 p = o.localPosition();
    o.setLocalPosition({from, p.y, p.z});
    move_ = engine::moveLocalX(&o, to, kTime).setEase(engine::Ease::OutCirc);
    if (hideAtEnd) {
        // The callback holds a Ref, not a bare this, and tests it, so a picture destroyed in
        // mid-move is not touched.
        engine::Ref<PictureAnimator> self(this);
        move_.onComplete([self] {
            if (self) self->object().setActive(false);
        });
    }
}

void PictureAnimator::onDisable() {
    // Hidden with its pager, a picture ends its move where its state puts it.
    move_.kill();
    if (state_ == SHOWN || state_ == ARRIVING_BACK) {
        const engine::Vec3 p = object().localPosition();
        object().setLocalPosition({0, p.y, p.z});
    } else {
        // The next HIDDEN takes it out of view at once.
        state_ = -1;
    }
}

// --- TutorialPanel --------------------------------------------------------------------------

void TutorialPanel::setState(int index, int state) const {
    if (index < 0 || index >= static_cast<int>(imageArray.size())) return;
    Object* o = imageArray[static_cast<std::size_t>(index)].get();
    if (auto* a = o ? o->getComponent<PictureAnimator>() : nullptr) a->setInteger("state", state);
}

void TutorialPanel::onEnable() {
    currentIndex = 0;
    for (int i = 1; i < static_cast<int>(imageArray.size()); ++i) setState(i, PictureAnimator::HIDDEN);
    setState(0, PictureAnimator::SHOWN);
}

void TutorialPanel::nextImage() {
    // With no pictures 0 + 1 >= 0 holds, so this returns too.
    if (currentIndex + 1 >= static_cast<int>(imageArray.size())) return;
    setState(currentIndex, PictureAnimator::HIDDEN);
    ++currentIndex;
    setState(currentIndex, PictureAnimator::SHOWN);
}

void TutorialPanel::preImage() {
    if (currentIndex - 1 < 0) return;
    setState(currentIndex, PictureAnimator::LEAVING_BACK);
    --currentIndex;
    setState(currentIndex, PictureAnimator::ARRIVING_BACK);
}

void TutorialPanel::finishTutorial() {
    engine::prefs().setInt("tutorial", 1);
    GameRecord::requestState(GameRecord::GAME_LOADING);
}
