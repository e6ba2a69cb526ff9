// Tile animations, word tiles and the last-seconds trigger.
#include "board_fixture.h"

#include "letter_play/game_timeout_animation.h"
#include "letter_play/tile_anim.h"
#include "letter_play/tile_word.h"
#include "words/word_info.h"

namespace letter_play_test {
namespace {

using AnimTest = Board;

// The delays are 0, 0.07, 0.14 and 0.21 s, and the last argument is true for the fourth tile
// alone. With 0.2 s of animation that tile ends at about 0.41 s, some 25 frames in, well within
// the 40 frames watched.
TEST_F(AnimTest, AcceptedTilesLeaveOneAfterAnotherAndOnlyTheLastHandsTheTableBack) {
    open("KALEM");
    for (float x : {-30.f, -10.f, 10.f, 30.f}) nextToTable(x);
    auto tiles = tableTiles();
    ASSERT_EQ(tiles.size(), 4u);
    // The references turn false once their tile is destroyed, which is how the loop counts; the
    // raw pointers in tiles must not be used by then.
    std::vector<engine::ObjRef> refs(tiles.begin(), tiles.end());
    // Both are switched off by hand, so finding them on at the end proves that the last tile
    // restored them.
    dz->isArrange = false;
    dz->acceptButton->interactable = false;
    for (size_t i = 0; i < tiles.size(); ++i)
        tileOf(tiles[i])->destroyTile(true, true, 0.07f * static_cast<float>(i), i + 1 == tiles.size());
    // Checked before a frame has run: the count drops when destroyTile is called, not when the
    // animation ends.
    EXPECT_EQ(dz->tileCount, 0);

    // Each tile takes 0.2 s after its delay: gone one by one, 0.07 s apart.
    int gone = 0;
    std::vector<int> goneAt;
    for (int f = 1; f <= 40; ++f) {
        frame();
        int now = 0;
        for (auto& r : refs) now += r ? 0 : 1;
        // Two tiles that vanished in the same frame would add one entry, and the size check below
        // would fail.
        if (now > gone) goneAt.push_back(f);
        // The first three ends leave the layout off.
        if (now < 3) {
            EXPECT_FALSE(dz->isArrange) << f;
        }
        gone = now;
    }
    EXPECT_EQ(gone, 4);
    ASSERT_EQ(goneAt.size(), 4u);
    // Three gaps of 0.07 s make 0.21 s, or 12.6 frames. Tiles vanish on whole frames, so a
    // distance of 11 to 14 passes.
    EXPECT_NEAR(goneAt[3] - goneAt[0], 0.21 * 60, 2);
    EXPECT_TRUE(dz->isArrange);
    EXPECT_TRUE(dz->acceptButton->interactable);
}

TEST_F(AnimTest, ARejectedTileShakesAndReturnsToItsColour) {
    open("KALEM");
    Object* t = nextToTable();
    auto* anim = t->getComponent<tileAnim>();
    auto* face = t->child(0)->getComponent<engine::Image>();
    anim->toReject();
    // Six frames are 0.1 s, in the middle of the shake; ten more bring it to about 0.27 s, when
    // the colour must be exactly the old one again.
    frame(6);
    EXPECT_NE(face->color, anim->tileColor);
    frame(10);
    EXPECT_EQ(face->color, anim->tileColor);
    EXPECT_TRUE(t->parent() == table);
}

TEST_F(AnimTest, HeldTilesTiltAndStraightenWhenReleased) {
    open("KALEM");
    Object* t = queueTiles()[2];
    // The position is copied before the press, because the tile moves once it is held.
    const Vec3 p = t->position();
    press(p.xy());
    frame(15);
    EXPECT_NEAR(t->localEulerAngles().z, 20, 0.01);
    release({p.x, kTableY});
    frame(15);
    EXPECT_NEAR(t->localEulerAngles().z, 0, 0.01);
}

TEST(TileWordText, UpperCaseFollowsTheLanguage) {
    struct Case {
        const char* word;
        const char* lang;
        const char* upper;
    };
    // Turkish pairs i with İ and ı with I, so "ikiz" becomes "İKİZ" while English "king" gets a
    // plain I. The empty word stays empty.
    const Case cases[] = {
        {"ikiz", "tr", "İKİZ"}, {"ılık", "tr", "ILIK"}, {"çiğdem", "tr", "ÇİĞDEM"},
        {"şüphe", "tr", "ŞÜPHE"}, {"king", "en", "KING"}, {"", "tr", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TileWord::toUpper(c.word, c.lang), c.upper) << c.word;
}

TEST_F(AnimTest, TileWordSpellsTheWaitingRoomWordAndTheGamesLongestWord) {
    Object* c = build::canvas("Words");
    Object* tpl = build::rect(c, "Tpl", {40, 40});
    build::text(build::rect(tpl, "Text", {40, 40}), "");
    tpl->setActive(false);
    Object* row = build::rect(c, "Row", {400, 60});
    // The row is inactive while the component gets its template and session, since activation is
    // what makes it spell. Later steps switch it off and on again to have it spell anew.
    row->setActive(false);
    auto* w = row->addComponent<TileWord>();
    w->tileObject = tpl;
    // No controller here: the row spells the test's own game.
    GameSession game;
    w->session = &game;
    // Tiles of the former word may still be among the children after being destroyed, so they are
    // skipped. The dots show where one tile ends and the next begins.
    auto spelled = [&] {
        std::string s;
        for (auto& t : row->children())
            if (!t->isDestroyed()) s += t->getComponentInChildren<engine::Label>(true)->text + ".";
        return s;
    };

    GameManager::randomWords = nlohmann::json::parse(R"([{"kelime":"ikiz","anlam":"twin","baslikTur":"ad"}])");
    row->setActive(true);
    EXPECT_EQ(spelled(), "İ.K.İ.Z.");

    row->setActive(false);
    w->sceneName = TileWord::SceneName::SEND;
    // ZZZZZZ is the longest but was not accepted. KALEM and MASAL tie at five letters, and the
    // earlier one wins.
    game.writtenWords.words = {{"EV", true}, {"KALEM", true}, {"ZZZZZZ", false}, {"MASAL", true}};
    row->setActive(true);
    frame();
    EXPECT_EQ(spelled(), "K.A.L.E.M.");

    row->setActive(false);
    // With no words written, the row shows three dashes instead of staying empty.
    game.writtenWords.words.clear();
    row->setActive(true);
    frame();
    EXPECT_EQ(spelled(), "-.-.-.");
}

TEST_F(AnimTest, LastSecondsAnimationStartsOnce) {
    open("KALEM");
    auto* trigger = game1->findDescendant("LastSecondsAnim")->getComponent<GameTimeoutAnimation>();
    ASSERT_NE(trigger, nullptr);
    frame();
    EXPECT_EQ(trigger->anim->getInteger("state"), 0);
    session.isLastSeconds = true;
    frame();
    EXPECT_EQ(trigger->anim->getInteger("state"), 1);
    EXPECT_TRUE(game1->find("LastSeconds")->activeSelf());
    // isLastSeconds stays true here, so a trigger that fired on every frame would set the state to
    // 1 again.
    trigger->anim->setInteger("state", 0);
    frame();
    EXPECT_EQ(trigger->anim->getInteger("state"), 0);   // disarmed until shown again
}

} // namespace
} // namespace letter_play_test
