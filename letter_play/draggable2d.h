// A tile the player drags between the queue, the table and the bin.
//
// Pressing lifts the tile out of its row and leaves a placeholder behind; dragging moves
// it with the pointer and tracks the zone below it; releasing sends it to its new place,
// back to where it came from, or away. Released tiles glide into place frame by frame.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"
#include "words/play_pace.h"

#include <string>

class DropZone2d;
class tileAnim;

class Draggable2d : public engine::Behaviour<Draggable2d>, public engine::PointerHandler {
public:
    enum class TileModes {
        IN_QUEUE, IN_TABLE, IN_BIN, IN_STASH, MOVING, RETURN_TO_QUEUE, RETURN_TO_TABLE,
        RETURN_TO_J1, RETURN_TO_J2, RETURN_TO_J3, DESTROY, IN_J1, IN_J2, IN_J3,
    };
    enum class ReturnBases { QUEUE, TABLE, J1, J2, J3 };
    enum class Zones { QUEUE, TABLE, TABLE_UP, BIN };

    static constexpr int kTableLimit = words::kTableLimit;
    static constexpr float kGlide = 0.3f;        // share of the way covered per frame
    static constexpr float kSnapDistance = 1;    // vertical distance at which a glide ends
    static constexpr float kQueueLead = 3;       // a returning tile aims this far left of its slot
    static constexpr int kRestLayer = 10;        // face; letter and value one above
    static constexpr int kDragLayer = 12;

    TileModes tileMode = TileModes::IN_QUEUE;
    ReturnBases returnBase = ReturnBases::QUEUE;
    Zones zone = Zones::QUEUE;
    Zones lastZone = Zones::QUEUE;
    int tileValue = 0;
    std::string tileLetter = "*";
    engine::ObjRef placeholder;
    engine::ObjRef queuePlaceholder;
    engine::ObjRef plcPrefab;
    engine::ObjRef queueObject, tableObject;
    engine::Ref<DropZone2d> tableDropZone;
    engine::ObjRef jokerPanelObject;
    engine::ObjRef queueZone, tableZone, tableZoneUp, binZone;
    engine::Ref<engine::AudioSource> stackTile, swapTile;
    bool isDestroying = false;
    bool isDestroyed = false;
    bool isTutorial = false;
    bool isDelete = false;
    bool isFinished = false;
    engine::Ref<tileAnim> tAnim;
    // Target position in the table's local space, written by the table's layout.
    engine::Vec3 tableCoordinate{};

    void start() override;
    void update() override;
    void remapRefs(const engine::CloneMap& m) override;

    void onPointerDown(const engine::PointerEvent& e) override;
    void onDrag(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;

    engine::Object* createPlaceholder(const std::string& name);
    void moveFromBase(engine::Object* baseObject, ReturnBases rb);
    // pointer: the pointer's position in the world (the tile's space).
    void changeZone(engine::Vec2 pointer);
    void returnToBase(engine::Object* baseObject, TileModes tm, ReturnBases rb);
    void returnToQueue();
    // inTable is the caller's view; the table's count follows whether this tile holds a
    // counted place there (see countedOnTable).
    void destroyTile(bool inTable, bool isAccept = false, float delay = 0, bool last = false);

    // Whether this tile holds one of the table's counted places: it lies on the table, or
    // its placeholder does and the slot was not given back when the pointer left the
    // table towards the queue. A tile leaves its place once: thrown away, accepted, or
    // returned to the queue.
    [[nodiscard]] bool countedOnTable() const;
    // Finds the queue, the table, the zones and the sounds in the tile's world.
    void bind();

    // Keyboard play: a queue tile goes to the end of the table's row as if dragged there
    // (false when the table is full or the tile is not resting in the queue); a tile on
    // the table, or on its way there, glides back to its queue slot, or is thrown away
    // when the slot has scrolled off.
    bool placeOnTable();
    bool takeBackToQueue();

private:
    [[nodiscard]] engine::Vec2 pointerInWorld(engine::Vec2 screen) const;
    void setLayers(int face);
    void reorderPlaceholder();
    void releaseTableSlot();
    void throwAway(bool inTable);
    void play(const engine::Ref<engine::AudioSource>& s) const;

    bool held_ = false;
    bool bound_ = false;
    // Set when the pointer took the tile off the table towards the queue.
    bool slotGivenBack_ = false;
};
