/*
 * Runs the tweens of one tile and reports their end to its Draggable2d. Accepting and throwing
 * away both shrink the tile to nothing and then set isDestroyed on the owner, leaving the removal
 * itself to others. The last accepted tile also puts the table back in service.
 */
#include "letter_play/tile_anim.h"

#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"

using engine::Object;

void tileAnim::start() {
    if (!tile) tile = getComponent<Draggable2d>();
}

Draggable2d* tileAnim::owner() {
    if (!tile) tile = getComponent<Draggable2d>();
    return tile.get();
}

engine::Image* tileAnim::face() const {
    Object* f = object().child(0);
    return f ? f->getComponent<engine::Image>() : nullptr;
}

void tileAnim::toDrag() {
    engine::pauseTweens(&object());
    // Ends the opposite tilt first, so that toDrag and toDrop never turn the tile two ways at
    // once.
    tilt_.kill();
    tilt_ = engine::rotateTo(&object(), {0, 0, 20}, 0.2f);
}

void tileAnim::toDrop() {
    engine::pauseTweens(&object());
    tilt_.kill();
    tilt_ = engine::rotateTo(&object(), {0, 0, 0}, 0.2f);
}

void tileAnim::toReject() {
    auto seq = engine::sequence();
    if (engine::Image* f = face())
        seq.append(engine::colorTo(f, rejectColor, 0.1f)).append(engine::colorTo(f, tileColor, 0.1f));
    // Inserted at 0, the 0.2 s shake runs alongside the two 0.1 s colour changes.
    seq.insert(0, engine::shakePosition(&object(), 0.2f, 2, 40, 90, false, true));
}

void tileAnim::toAccept(float delay, bool last) {
    Object* o = &object();
    auto seq = engine::sequence();
    seq.append(engine::scaleTo(o, 1.2f, 0.1f)).append(engine::scaleTo(o, 0.f, 0.1f));
    if (engine::Image* f = face()) seq.insert(0, engine::colorTo(f, acceptColor, 0.1f));
    // A Ref instead of a bare pointer, because the tile may be gone when the callback runs.
    engine::Ref<tileAnim> self(this);
    seq.setDelay(delay).onComplete([self, last] {
        tileAnim* a = self.get();
        if (!a) return;
        Draggable2d* d = a->owner();
        // Reopens the table once, after the final tile of the word.
        if (last && d)
            if (auto* table = d->tableDropZone.get()) {
                table->isArrange = true;
                if (auto* b = table->acceptButton.get()) b->interactable = true;
            }
        if (d) d->isDestroyed = true;
    });
}

void tileAnim::toDestroy() {
    engine::Ref<tileAnim> self(this);
    engine::scaleTo(&object(), 0.f, 0.2f).onComplete([self] {
        if (tileAnim* a = self.get())
            if (Draggable2d* d = a->owner()) d->isDestroyed = true;
    });
}
