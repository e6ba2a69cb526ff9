/*
 * Moves a letter tile between the queue, the table, the joker panels and the bin, by pointer or by
 * direct calls. Lifting a tile leaves placeholders behind: one marks the gap it will drop into,
 * the other holds its queue slot. Dragging updates the zone under the pointer and the table's tile
 * count, release picks a return mode, and update then glides the tile to its placeholder and puts
 * it in that place. The table's count is shared by its tiles, so every change to it has to agree
 * with countedOnTable.
 */
#include "letter_play/draggable2d.h"

#include "game_core/game_record.h"
#include "game_core/tutorial_event_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_anim.h"
#include "letter_play/tile_tags.h"
#include "platform/ui.h"

#include <cmath>

using engine::Object;
using engine::Vec2;
using engine::Vec3;

namespace {

// Looks inside the tile's own space first, so that an object of the same name elsewhere is taken
// only when the space has none.
Object* findIn(Object* world, std::string_view name) {
    if (world)
        if (Object* o = world->findDescendant(name)) return o;
    return engine::find(name);
}

// Reaches the graphics on this one object and not those of its children, which is why setLayers
// names each part. A part the tile lacks is skipped.
void setLayer(Object* o, int layer) {
    if (!o) return;
    for (auto& c : o->components())
        if (auto* g = dynamic_cast<engine::Graphic*>(c.get())) g->layer = layer;
}

void clearLetterJoker() {
    if (auto* jm = JokerManager::jokers.get()) jm->deactivateTileJoker();
}

} // namespace

// References that are already set are kept. The lookup runs once, so an object that does not exist
// yet at the first call is not searched for again. The press and placeOnTable call it too, because
// they may come before start.
void Draggable2d::bind() {
    if (bound_) return;
    bound_ = true;
    Object* world = object().spaceRoot();
    if (!queueObject) queueObject = findIn(world, "Queue");
    if (!tableObject) tableObject = findIn(world, "Table");
    if (!tableDropZone && tableObject) tableDropZone = tableObject->getComponent<DropZone2d>();
    if (!queueZone) queueZone = findIn(world, "QueueZone");
    if (!tableZone) tableZone = findIn(world, "TableZone");
    if (!tableZoneUp) tableZoneUp = findIn(world, "TableZoneUp");
    if (!binZone) binZone = findIn(world, "BinZone");
    if (!stackTile)
        if (Object* s = findIn(world, "stackTile")) stackTile = s->getComponent<engine::AudioSource>();
    if (!swapTile)
        if (Object* s = findIn(world, "swapTile")) swapTile = s->getComponent<engine::AudioSource>();
    if (!tAnim) tAnim = getComponent<tileAnim>();
}

void Draggable2d::start() { bind(); }

void Draggable2d::remapRefs(const engine::CloneMap& m) {
    placeholder.remap(m);
    queuePlaceholder.remap(m);
    tAnim.remap(m);
}

Vec2 Draggable2d::pointerInWorld(Vec2 screen) const { return object().spaceRoot()->screenToLocal(screen); }

void Draggable2d::play(const engine::Ref<engine::AudioSource>& s) const {
    if (auto* a = s.get()) a->play();
}

// The letter, value and front go one layer above the face, so the face cannot cover them.
void Draggable2d::setLayers(int face) {
    Object& t = object();
    setLayer(t.find("Image"), face);
    setLayer(t.find("Bg"), face);
    setLayer(t.find("letter"), face + 1);
    setLayer(t.find("value"), face + 1);
    setLayer(t.find("Fg"), face + 1);
}

// --- Placeholders ---------------------------------------------------------------------

Object* Draggable2d::createPlaceholder(const std::string& name) {
    Object& tile = object();
    Object* container = tile.parent();
    const bool inQueue = name == letter_play::kQueuePlaceholderName;
    // A queue placeholder stays in the tile's own container to hold its slot. A table placeholder
    // is parked one level up, where it takes no place in a row until it is moved into one. Both
    // cases read the tile's parent, so placeholders must be made before the tile itself is lifted
    // out.
    Object* parent = inQueue || !container->parent() ? container : container->parent();

    Object* p = nullptr;
    if (Object* tpl = plcPrefab.get()) {
        p = tpl->clone(parent);
        p->setActive(true);
    } else {
        p = Object::create(name, parent);
        p->addComponent<Placeholder>();
    }
    p->setName(name);
    p->setTag(std::string(letter_play::kLetterTileTag));
    p->setPosition(tile.position());
    // Only an empty queue slot shows its outline; a table slot is the gap in the row.
    if (Object* outline = p->find("Outline")) outline->setActive(inQueue);

    auto* slot = p->getComponent<Placeholder>();
    if (!slot) slot = p->addComponent<Placeholder>();
    slot->baseObject = &tile;
    if (inQueue) {
        if (auto* own = getComponent<Placeholder>()) slot->queueTileIndex = own->queueTileIndex;
        // Takes the tile's index, so that once the tile leaves, the empty slot stands exactly
        // where the tile stood.
        p->setSiblingIndex(tile.siblingIndex());
    }
    return p;
}

void Draggable2d::moveFromBase(Object* baseObject, ReturnBases rb) {
    returnBase = rb;
    Object& tile = object();
    Object* container = tile.parent();
    // Read while the tile is still in the row: the placeholder takes over this index when it goes
    // into the same container, and otherwise goes to the end.
    const int index = tile.siblingIndex();
    placeholder = createPlaceholder(std::string(letter_play::kTablePlaceholderName));
    if (baseObject) {
        placeholder->setParent(baseObject, true);
        placeholder->setSiblingIndex(baseObject == container ? index : baseObject->childCount() - 1);
    }
    if (rb == ReturnBases::TABLE) {
        // A tile lifted off the table stands over the table, whatever brought it there.
        zone = lastZone = Zones::TABLE;
        // The slot still belongs to this tile, now through its placeholder, so lifting it changes
        // no count.
        slotGivenBack_ = false;
    }
    if (container && container->parent()) tile.setParent(container->parent(), true);
}

// --- Pointer --------------------------------------------------------------------------

void Draggable2d::onPointerDown(const engine::PointerEvent&) {
    if (isDestroying) return;
    bind();
    held_ = true;
    setLayers(kDragLayer);
    tileMode = TileModes::MOVING;
    if (auto* a = tAnim.get()) a->toDrag();

    Object* container = object().parent();
    const std::string& base = container ? container->name() : std::string();
    // The container's name decides where the tile returns to. Under a container with another name
    // no placeholder is made and returnBase keeps its earlier value.
    if (base == "Queue") {
        returnBase = ReturnBases::QUEUE;
        // Both are made before the tile changes parent. The table placeholder is only parked at
        // this point, and the table counts it when the pointer gets there.
        placeholder = createPlaceholder(std::string(letter_play::kTablePlaceholderName));
        queuePlaceholder = createPlaceholder(std::string(letter_play::kQueuePlaceholderName));
        if (container->parent()) object().setParent(container->parent(), true);
    } else if (base == "Table") {
        moveFromBase(tableObject.get(), ReturnBases::TABLE);
    } else if (base == "J1Panel") {
        moveFromBase(jokerPanelObject.get(), ReturnBases::J1);
    } else if (base == "J2Panel") {
        moveFromBase(jokerPanelObject.get(), ReturnBases::J2);
    } else if (base == "J3Panel") {
        moveFromBase(jokerPanelObject.get(), ReturnBases::J3);
    }
}

void Draggable2d::onDrag(const engine::PointerEvent& e) {
    if (!held_ || isDestroying) return;
    const Vec2 p = pointerInWorld(e.screen);
    // The zone comes first because it may move the placeholder into the table's row; reordering
    // comes last because it reads the tile's new x.
    changeZone(p);
    Object& tile = object();
    tile.setPosition({p.x, p.y, tile.position().z});
    if (Object* ph = placeholder.get()) ph->setPosition({p.x, p.y, ph->position().z});
    reorderPlaceholder();
}

void Draggable2d::reorderPlaceholder() {
    Object* ph = placeholder.get();
    if (!ph) return;
    Object* container = ph->parent();
    // A parked placeholder has no row to take a place in.
    if (!container || (container != tableObject.get() && container != jokerPanelObject.get())) return;
    const float x = object().position().x;
    const int current = ph->siblingIndex();
    int target = container->childCount() - 1;
    for (int i = 0; i < container->childCount(); ++i) {
        Object* c = container->child(i);
        if (!letter_play::isRowEntry(*c)) continue;
        if (c->position().x > x) {
            // Taking the placeholder out shifts the later entries down by one. In the row A,
            // placeholder, B, C with the tile between B and C, the first entry to the right is C
            // at 3; the current index 1 is smaller, so the target is 2, between B and C. Moving
            // left needs no such correction.
            target = current < i ? i - 1 : i;
            break;
        }
    }
    if (target == current) return;
    ph->setSiblingIndex(target);
    // The placeholder can still sit in the table's row while the pointer is over the queue, and
    // shifting it there makes no sound.
    if (zone != Zones::QUEUE) play(swapTile);
}

// The zones are tried in a fixed order, so where they overlap the bin wins, then the table.
// Outside all of them the last zone stays in force, and a release there counts as a release in
// that zone.
void Draggable2d::changeZone(Vec2 pointer) {
    Zones next;
    if (binZone && binZone->containsSpacePoint(pointer)) next = Zones::BIN;
    else if (tableZone && tableZone->containsSpacePoint(pointer)) next = Zones::TABLE;
    else if (tableZoneUp && tableZoneUp->containsSpacePoint(pointer)) next = Zones::TABLE_UP;
    else if (queueZone && queueZone->containsSpacePoint(pointer)) next = Zones::QUEUE;
    else return;
    lastZone = zone;
    zone = next;
    if (zone == lastZone) return;

    const auto overTable = [](Zones z) { return z == Zones::TABLE || z == Zones::TABLE_UP; };
    if (overTable(zone) && !overTable(lastZone)) {
        // A tile that went from the table to the bin and back kept its slot, and must not be
        // counted twice.
        if (countedOnTable()) return;
        // The slot enters the table, from the queue or from the bin.
        auto* table = tableDropZone.get();
        if (table && table->tileCount < kTableLimit) {
            ++table->tileCount;
            slotGivenBack_ = false;
            if (Object* ph = placeholder.get()) ph->setParent(tableObject.get(), true);
            play(swapTile);
        } else {
            // A full table is treated as if the pointer were still over the queue. A queue tile
            // released now goes back, and the next drag event over the table is again a crossing,
            // so the tile gets in as soon as a slot is free.
            zone = lastZone = Zones::QUEUE;
        }
    } else if (overTable(lastZone) && zone == Zones::QUEUE) {
        releaseTableSlot();
    }
}

// The count is tested before the flag is set, since the flag makes countedOnTable false. For the
// same reason a second call subtracts nothing.
void Draggable2d::releaseTableSlot() {
    if (countedOnTable())
        if (auto* table = tableDropZone.get()) --table->tileCount;
    slotGivenBack_ = true;
}

// A tile holds a slot while it, or its placeholder, is a child of the table. The flag overrides
// this, because the placeholder stays in the table's row after the pointer has left for the queue.
bool Draggable2d::countedOnTable() const {
    if (slotGivenBack_ || isDestroying) return false;
    const Object* table = tableObject.get();
    if (!table) return false;
    if (object().parent() == table) return true;
    const Object* ph = placeholder.get();
    return ph && ph->parent() == table;
}

// Throwing a tile away also ends the letter joker's effect, whichever tile it was.
void Draggable2d::throwAway(bool inTable) {
    clearLetterJoker();
    destroyTile(inTable);
}

void Draggable2d::onPointerUp(const engine::PointerEvent&) {
    // Destroying a tile also clears held_, so a release that follows is ignored.
    if (!held_) return;
    held_ = false;
    setLayers(kRestLayer);

    const bool overTable = zone == Zones::TABLE || zone == Zones::TABLE_UP;
    // Over the table nothing moves at once: update glides the tile to its placeholder, whose index
    // already marks the chosen place.
    if (overTable && (returnBase == ReturnBases::QUEUE || returnBase == ReturnBases::TABLE)) {
        tileMode = TileModes::RETURN_TO_TABLE;
        if (auto* a = tAnim.get()) a->toDrop();
        return;
    }
    if (tileMode != TileModes::MOVING) return;

    switch (returnBase) {
    case ReturnBases::QUEUE:
        if (zone == Zones::BIN) {
            throwAway(true);
        } else if (zone == Zones::QUEUE) {
            tileMode = TileModes::RETURN_TO_QUEUE;
            if (auto* a = tAnim.get()) a->toDrop();
        }
        break;
    case ReturnBases::TABLE:
        if (zone == Zones::BIN) {
            throwAway(true);
        } else if (zone == Zones::QUEUE) {
            if (isTutorial && isDelete) {
                // Cleared before the event is sent, so this tile reports the tutorial step once.
                isTutorial = false;
                TutorialEventManager::TriggerEvent("nextStep");
            }
            // Its count was already given back when the pointer left the table.
            throwAway(false);
        }
        break;
    case ReturnBases::J1:
    case ReturnBases::J2:
        if (zone != Zones::TABLE)
            tileMode = returnBase == ReturnBases::J1 ? TileModes::RETURN_TO_J1 : TileModes::RETURN_TO_J2;
        break;
    case ReturnBases::J3:
        // Only the table zone itself accepts the joker tile; the zone above it sends the tile
        // back. A full table does so too, since changeZone then reports the queue.
        if (zone == Zones::TABLE) {
            if (auto* jm = JokerManager::jokers.get()) jm->isTileJokerActive = true;
            tileMode = TileModes::RETURN_TO_TABLE;
        } else {
            tileMode = TileModes::RETURN_TO_J3;
        }
        break;
    }
}

// --- Keyboard -------------------------------------------------------------------------

bool Draggable2d::placeOnTable() {
    if (isDestroying || held_ || tileMode != TileModes::IN_QUEUE) return false;
    bind();
    Object* container = object().parent();
    auto* table = tableDropZone.get();
    if (!container || container != queueObject.get() || !table || table->tileCount >= kTableLimit) return false;
    returnBase = ReturnBases::QUEUE;
    placeholder = createPlaceholder(std::string(letter_play::kTablePlaceholderName));
    queuePlaceholder = createPlaceholder(std::string(letter_play::kQueuePlaceholderName));
    if (container->parent()) object().setParent(container->parent(), true);
    ++table->tileCount;
    slotGivenBack_ = false;
    placeholder->setParent(tableObject.get(), true);
    placeholder->setAsLastSibling();
    // Both are set, so that the next drag does not take the difference between them for a
    // crossing.
    zone = lastZone = Zones::TABLE;
    tileMode = TileModes::RETURN_TO_TABLE;
    if (auto* a = tAnim.get()) a->toDrop();
    play(swapTile);
    return true;
}

bool Draggable2d::takeBackToQueue() {
    if (isDestroying || held_) return false;
    // A tile still gliding to the table can be called back as well as one at rest there.
    if (tileMode != TileModes::IN_TABLE && tileMode != TileModes::RETURN_TO_TABLE) return false;
    if (returnBase != ReturnBases::QUEUE && returnBase != ReturnBases::TABLE) return false;
    Object* table = tableObject.get();
    if (!table) return false;
    if (isTutorial && isDelete) {
        isTutorial = false;
        TutorialEventManager::TriggerEvent("nextStep");
    }
    // With no queue slot to return to, the tile is thrown away, which also counts as handled.
    if (!queuePlaceholder) {
        throwAway(true);
        return true;
    }
    // Has to come before the placeholder is destroyed and the tile changes parent, because
    // countedOnTable looks at both.
    releaseTableSlot();
    if (Object* ph = placeholder.get()) ph->destroy();
    placeholder = nullptr;
    if (object().parent() == table && table->parent()) object().setParent(table->parent(), true);
    zone = lastZone = Zones::QUEUE;
    returnBase = ReturnBases::QUEUE;
    tileMode = TileModes::RETURN_TO_QUEUE;
    if (auto* a = tAnim.get()) a->toDrop();
    return true;
}

// --- Per frame ------------------------------------------------------------------------

void Draggable2d::update() {
    Object& tile = object();
    // Destruction waits for this flag, so that a closing animation can play first. The placeholder
    // goes along with the tile, while the queue's own placeholder is left in place.
    if (isDestroyed) {
        if (Object* ph = placeholder.get()) ph->destroy();
        tile.destroy();
        return;
    }
    if (GameRecord::isMenuChanged && !tile.compareTag(letter_play::kJokerTemplateTag)) {
        if (Object* ph = placeholder.get()) ph->destroy();
        tile.destroy();
        return;
    }
    switch (tileMode) {
    case TileModes::RETURN_TO_QUEUE:
        returnToQueue();
        break;
    case TileModes::RETURN_TO_TABLE:
        if (!isFinished && isTutorial && !isDelete && tileLetter == "A") {
            // Both flags are cleared or set before the event, since this case runs on every frame
            // of the glide and the step must be reported once.
            isTutorial = false;
            isFinished = true;
            TutorialEventManager::TriggerEvent("nextStep");
        }
        returnToBase(tableObject.get(), TileModes::IN_TABLE, ReturnBases::TABLE);
        break;
    case TileModes::RETURN_TO_J1:
        returnToBase(jokerPanelObject.get(), TileModes::IN_J1, ReturnBases::J1);
        break;
    case TileModes::RETURN_TO_J2:
        returnToBase(jokerPanelObject.get(), TileModes::IN_J2, ReturnBases::J2);
        break;
    case TileModes::RETURN_TO_J3:
        returnToBase(jokerPanelObject.get(), TileModes::IN_J3, ReturnBases::J3);
        break;
    default:
        break;
    }
}

// The destination is taken from the placeholder's parent, not from the first argument. The
// placeholder's position is read again on each call, so the tile follows it when the row shifts.
// Each call covers a fixed share of the distance left, which ties the speed to the frame rate.
// Only the height is compared for the snap, so a tile already level with its target jumps the
// remaining way sideways.
void Draggable2d::returnToBase(Object* /*baseObject*/, TileModes tm, ReturnBases rb) {
    Object& tile = object();
    Object* ph = placeholder.get();
    if (!ph) {
        // Its place was taken away (the table was cleared under it).
        tileMode = TileModes::DESTROY;
        destroyTile(false);
        return;
    }
    const Vec3 target = ph->position();
    const Vec3 now = engine::lerp(tile.position(), target, kGlide);
    tile.setPosition(now);
    if (std::fabs(now.y - target.y) >= kSnapDistance) return;

    tile.setPosition(target);
    Object* container = ph->parent();
    // The index is read first, and the tile joins the row before the placeholder leaves it. This
    // keeps the place in the row, and the table slot passes from one to the other without a change
    // in the count.
    const int index = ph->siblingIndex();
    tile.setParent(container, true);
    tile.setSiblingIndex(index);
    ph->destroy();
    placeholder = nullptr;
    tileMode = tm;
    returnBase = rb;
    slotGivenBack_ = false;
}

void Draggable2d::returnToQueue() {
    Object& tile = object();
    Object* slot = queuePlaceholder.get();
    if (!slot) {
        tileMode = TileModes::DESTROY;
        destroyTile(false);
        return;
    }
    const Vec3 at = slot->position();
    // The glide aims to the left of the slot by the lead, but once the height matches the tile is
    // put on the slot itself.
    const Vec3 now = engine::lerp(tile.position(), at - Vec3{kQueueLead, 0, 0}, kGlide);
    tile.setPosition(now);
    if (std::fabs(now.y - at.y) >= kSnapDistance) return;

    tile.setPosition(at);
    const int index = slot->siblingIndex();
    tile.setParent(slot->parent(), true);
    tile.setSiblingIndex(index);
    slot->destroy();
    queuePlaceholder = nullptr;
    // A slot still counted on the table (the pointer came back over the bin) is freed.
    if (countedOnTable()) releaseTableSlot();
    // Only after the slot is released: the placeholder's parent is what shows that the tile is
    // still counted.
    if (Object* ph = placeholder.get()) ph->destroy();
    placeholder = nullptr;
    slotGivenBack_ = false;
    tileMode = TileModes::IN_QUEUE;
    zone = lastZone = Zones::QUEUE;
}

void Draggable2d::destroyTile(bool /*inTable*/, bool isAccept, float delay, bool last) {
    if (isDestroying) {
        // Already on its way out; the last tile of a word still hands the table back.
        if (isAccept && last)
            if (auto* table = tableDropZone.get()) {
                table->isArrange = true;
                if (auto* b = table->acceptButton.get()) b->interactable = true;
            }
        return;
    }
    // Goes by countedOnTable and not by the first argument: a tile dragged from the table over the
    // bin to the queue still holds its slot, while one dragged straight to the queue has given it
    // back. It must run before isDestroying is set, which would make the answer false.
    if (countedOnTable())
        if (auto* table = tableDropZone.get()) --table->tileCount;
    isDestroying = true;
    held_ = false;
    auto* anim = tAnim.get();
    if (isAccept) {
        // Without an animation there is nothing to wait for, and the next update removes the tile.
        if (anim) anim->toAccept(delay, last);
        else isDestroyed = true;
    } else {
        if (anim) anim->toDestroy();
        else isDestroyed = true;
        play(stackTile);
    }
}
