// Dragging tiles between the queue, the table and the bin through the pointer path: the
// row's order, the way back to a queue slot, the table's limit and its count.
#include "board_fixture.h"

#include "letter_play/bin.h"

namespace letter_play_test {
namespace {

using DragTest = Board;
using Mode = Draggable2d::TileModes;

TEST_F(DragTest, PressLiftsTheTileAndLeavesAnEmptySlot) {
    // The board opens with 16 tiles built from the string, so index 2 holds the L of KALEM.
    open("KALEM");
    Object* t = queueTiles()[2];
    // Read before the press, because afterwards the same slot number must turn up on the empty
    // placeholder left in the line.
    const int slot = t->getComponent<Placeholder>()->queueTileIndex;
    press(t->position().xy());
    EXPECT_EQ(tileOf(t)->tileMode, Mode::MOVING);
    EXPECT_EQ(t->parent(), world);
    // Layers 12 and 13 belong to the held state; the release at the end of the test puts the image
    // back on 10.
    EXPECT_EQ(t->find("Image")->getComponent<engine::Image>()->layer, 12);
    EXPECT_EQ(t->find("letter")->getComponent<engine::Label>()->layer, 13);
    Object* empty = tileOf(t)->queuePlaceholder.get();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->parent(), queue);
    EXPECT_EQ(empty->name(), "queuePlaceholder");
    EXPECT_EQ(empty->getComponent<Placeholder>()->queueTileIndex, slot);
    EXPECT_EQ(empty->getComponent<Placeholder>()->baseObject.get(), t);
    // The empty slot moves on with the line where the tile stood.
    const float x = empty->position().x;
    // The fixture's frame is 1/60 s, so 30 frames are half a second, and at 20 units per second
    // the line moves 10 units left.
    frame(30);
    EXPECT_NEAR(empty->position().x, x - 10, 0.05);
    release(t->position().xy());
    EXPECT_EQ(t->find("Image")->getComponent<engine::Image>()->layer, 10);
}

TEST_F(DragTest, DroppedTilesLineUpCentredAndADropBetweenTwoGoesBetween) {
    open("KALEMKALEM");
    // The helper runs 40 frames after the release, so the tile has settled by the time its mode
    // and parent are read.
    Object* k = nextToTable(0);
    EXPECT_EQ(tileOf(k)->tileMode, Mode::IN_TABLE);
    EXPECT_EQ(k->parent(), table);
    EXPECT_EQ(dz->tileCount, 1);
    Object* right = nextToTable(60);
    // The third goes between the two: released at the table's centre.
    Object* mid = visibleQueueTile();
    const std::string midLetter = tileOf(mid)->tileLetter;
    toTable(mid, 0);
    // Must stop the test on a wrong size, since the next lines index the first three entries.
    ASSERT_EQ(tableTiles().size(), 3u);
    EXPECT_EQ(tableTiles()[0], k);
    EXPECT_EQ(tableTiles()[1], mid);
    EXPECT_EQ(tableTiles()[2], right);
    EXPECT_EQ(dz->tileCount, 3);
    // Centred with a step of 21: the entries right of the new one moved along.
    frame(40);
    // Positions are local to the table: three entries with a step of 21 span 42, so they sit at
    // -21, 0 and 21.
    EXPECT_NEAR(k->localPosition().x, -21, 0.05);
    EXPECT_NEAR(mid->localPosition().x, 0, 0.05);
    EXPECT_NEAR(right->localPosition().x, 21, 0.05);
    EXPECT_NEAR(right->localPosition().y, 0, 0.05);
}

TEST_F(DragTest, ATileTakenOverTheTableAndBackReturnsToItsSlot) {
    open("KALEM");
    Object* t = queueTiles()[3];
    const int slot = t->getComponent<Placeholder>()->queueTileIndex;
    const Vec3 p = t->position();
    press(p.xy());
    drag({p.x, kTableY});
    // Hovering is enough to take a place on the table: the count rises here although the pointer
    // is still down.
    EXPECT_EQ(dz->tileCount, 1);
    // The tile itself stays in the hand, and its placeholder holds the place in the row.
    EXPECT_EQ(tileOf(t)->placeholder->parent(), table);
    drag({p.x + 30, kQueueY});
    // Leaving the table gives the place back at once, without waiting for the release.
    EXPECT_EQ(dz->tileCount, 0);
    // Released at the height of the line: in its slot on the first frame, far off as it is.
    release({p.x + 30, kQueueY});
    EXPECT_EQ(tileOf(t)->tileMode, Mode::IN_QUEUE);
    EXPECT_EQ(t->parent(), queue);
    EXPECT_EQ(t->getComponent<Placeholder>()->queueTileIndex, slot);
    // Gives the tile's leftover placeholders time to go before the row and the line are inspected.
    frame(3);
    EXPECT_TRUE(tableTiles().empty());
    EXPECT_EQ(dz->tileCount, 0);
    // Only a few frames have run since opening, so no slot has scrolled off, and 16 means the tile
    // really rejoined the line.
    EXPECT_EQ(queueTiles().size(), 16u);
    // A destroyed child can still be listed under its parent, so only living placeholders count as
    // left behind.
    for (auto& c : queue->children()) EXPECT_TRUE(c->isDestroyed() || c->name() != "queuePlaceholder");
}

TEST_F(DragTest, ATileHeldWhileItsSlotScrollsOffIsRemovedOnRelease) {
    open("KALEM");
    Object* t = queueTiles().front();
    // The reference turns false once the tile is gone, which the raw pointer cannot show, so the
    // final check goes through it.
    engine::ObjRef ref(t);
    const Vec3 p = t->position();
    press(p.xy());
    drag({p.x + 20, kQueueY + 4});
    frame(90);   // the empty slot passes the exit line
    EXPECT_FALSE(tileOf(t)->queuePlaceholder);
    // The slot left the screen empty, which counts as a letter taken even though the tile is still
    // held.
    EXPECT_EQ(am->letterStreak, 1);
    release({p.x + 20, kQueueY + 4});
    frame(20);
    EXPECT_FALSE(ref);
    // Slot 17 joined the line when slot 1 left it, so the line is full again without the held
    // tile.
    EXPECT_EQ(queueTiles().size(), 16u);
}

TEST_F(DragTest, TheTableRefusesANinthTile) {
    open("KALEMBURAYAZI");
    // The drop points run from 40 down to -30 in steps of 10, and each drop settles before the
    // next tile is picked.
    for (int i = 0; i < 8; ++i) nextToTable(static_cast<float>(40 - 10 * i));
    ASSERT_EQ(dz->tileCount, 8);
    ASSERT_EQ(tableTiles().size(), 8u);

    Object* ninth = visibleQueueTile();
    const Vec3 p = ninth->position();
    press(p.xy());
    drag({p.x, 14});
    drag({0, kTableY});
    // Over a full table the hovering tile gets no place: the count stays at 8, its zone stays
    // QUEUE and its placeholder stays out of the row.
    EXPECT_EQ(dz->tileCount, 8);
    EXPECT_EQ(tileOf(ninth)->zone, Draggable2d::Zones::QUEUE);
    EXPECT_NE(tileOf(ninth)->placeholder->parent(), table);
    release({0, kTableY});
    frame(40);
    // Though released at the table's height, the refused tile travels back to the line.
    EXPECT_EQ(ninth->parent(), queue);
    EXPECT_EQ(tableTiles().size(), 8u);
}

TEST_F(DragTest, ATableTileDroppedOnTheQueueIsThrownAway) {
    open("KALEM");
    Object* t = nextToTable();
    engine::ObjRef ref(t);
    // Makes the case meaningful: a way back to the queue exists, yet a tile that had settled on
    // the table is removed instead of using it.
    ASSERT_TRUE(tileOf(t)->queuePlaceholder);   // its slot is still on screen
    // A baseline taken after the tile has landed, so any sound from getting it there is left out
    // of the comparison below.
    const auto plays = world->find("stackTile")->getComponent<engine::AudioSource>()->playCount();
    press(t->position().xy());
    EXPECT_EQ(tileOf(t)->placeholder->parent(), table);
    drag({0, kQueueY});
    EXPECT_EQ(dz->tileCount, 0);
    release({0, kQueueY});
    // The flag is set within one frame of the release, while the object still exists; it is gone
    // 20 frames later.
    EXPECT_TRUE(tileOf(t)->isDestroying);
    frame(20);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(tableTiles().empty());
    EXPECT_EQ(world->find("stackTile")->getComponent<engine::AudioSource>()->playCount(), plays + 1);
}

// The count follows the tiles the table really holds, whatever path the pointer took.
TEST_F(DragTest, TableCountFollowsTheTilesOnTheTable) {
    // The last two numbers include a second tile that stays on the table throughout, so losing the
    // moved tile gives 1 and keeping it gives 2.
    struct Case {
        const char* name;
        bool fromTable;              // start with the tile on the table
        std::vector<Vec2> path;      // pointer positions after the press
        int count;                   // the table's count afterwards
        size_t onTable;              // tiles on the table afterwards
    };
    // The point at height 14 lies between the table at -12 and the queue at 38, so a path can
    // leave one without jumping straight into the other.
    const Vec2 q{0, kQueueY}, t{0, kTableY}, up{0, 14};
    const std::vector<Case> cases = {
        {"queue tile straight to the bin", false, {kBin}, 1, 1},
        {"queue tile over the table, back, then to the bin", false, {up, t, up, q, kBin}, 1, 1},
        {"queue tile over the table, then to the bin", false, {up, t, kBin}, 1, 1},
        {"queue tile over the table, the bin, back over the queue", false, {up, t, kBin, q}, 1, 1},
        {"queue tile from the bin onto the table", false, {up, kBin, t}, 2, 2},
        {"table tile to the bin", true, {kBin}, 1, 1},
        {"table tile to the queue", true, {up, q}, 1, 1},
        {"table tile over the bin, then the queue", true, {kBin, q}, 1, 1},
        {"table tile over the queue and the bin", true, {up, q, kBin}, 1, 1},
        {"table tile off the table and back", true, {up, q, t}, 2, 2},
    };
    open("KALEMBURAYAZI");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one board, so each starts with a refilled queue and a swept table.
        lq->resetQueue("KALEMBURAYAZI", false);
        Bin* bin = world->find("Bin")->getComponent<Bin>();
        bin->clearTable();
        frame(20);
        // Set by hand so that every case starts from the same number, whatever the case before it
        // left.
        dz->tileCount = 0;
        nextToTable(-40);
        Object* first = tableTiles().back();
        // Chosen before the second drop: a table case moves the tile dropped at -40, and the one
        // dropped at 40 stays as the bystander. In a queue case the tile at -40 is the bystander.
        Object* moved = c.fromTable ? first : visibleQueueTile();
        if (c.fromTable) nextToTable(40);
        ASSERT_EQ(dz->tileCount, c.fromTable ? 2 : 1);
        press(moved->position().xy());
        for (Vec2 p : c.path) drag(p);
        release(c.path.back());
        frame(40);
        EXPECT_EQ(dz->tileCount, c.count);
        EXPECT_EQ(tableTiles().size(), c.onTable);
        // Compares the two live values with each other, so a row whose expected numbers disagree
        // cannot pass.
        EXPECT_EQ(static_cast<size_t>(dz->tileCount), tableTiles().size());
    }
}

TEST_F(DragTest, ThrowingAwayQueueTilesNeverLetsANinthOnTheTable) {
    open("KALEMBURAYAZI");
    for (int i = 0; i < 8; ++i) nextToTable(static_cast<float>(40 - 10 * i));
    // These tiles never held a place on the table, so binning them must not lower its count. If
    // each took one off, the count would read 5 and the ninth tile below would be let in.
    for (int i = 0; i < 3; ++i) {
        Object* t = visibleQueueTile();
        press(t->position().xy());
        drag({0, 14});
        drag(kBin);
        release(kBin);
        frame(20);
    }
    EXPECT_EQ(dz->tileCount, 8);
    Object* ninth = visibleQueueTile();
    press(ninth->position().xy());
    drag({0, 14});
    drag({0, kTableY});
    release({0, kTableY});
    frame(40);
    EXPECT_EQ(tableTiles().size(), 8u);
    EXPECT_EQ(dz->tileCount, 8);
}

TEST_F(DragTest, TappingTheBinClearsTheTable) {
    open("KALEM");
    nextToTable(-20);
    nextToTable(20);
    ASSERT_EQ(tableTiles().size(), 2u);
    Object* bin = world->find("Bin");
    const Vec2 at = bin->position().xy();
    // Press and release at the same point with no drag between them make this a tap.
    press(at);
    release(at);
    frame(20);
    EXPECT_TRUE(tableTiles().empty());
    EXPECT_EQ(dz->tileCount, 0);
}

TEST_F(DragTest, PressesOnATileBeingRemovedAreIgnored) {
    open("KALEM");
    Object* t = nextToTable();
    // The count drops inside the call itself, as no frame runs before it is checked.
    tileOf(t)->destroyTile(true);
    EXPECT_EQ(dz->tileCount, 0);
    tileOf(t)->destroyTile(true);   // a second removal does not count twice
    EXPECT_EQ(dz->tileCount, 0);
    // The tile is still there to be pressed because removal takes several frames; the press runs
    // just one, so the pointer can still be read.
    press(t->position().xy());
    EXPECT_NE(tileOf(t)->tileMode, Mode::MOVING);
}

} // namespace
} // namespace letter_play_test
