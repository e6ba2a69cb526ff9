// The word log: what is logged, in which order, and its JSON text.
#include "game_flow/game_manager.h"
#include "letter_play/word_check.h"
#include "platform/engine.h"
#include "platform/json_record.h"
#include "words/word_info.h"

#include <gtest/gtest.h>

namespace {

TEST(WordLog, KeepsTheOrderPlayedAndSkipsSingleLetters) {
    engine::Engine e;
    auto* wc = engine::Object::create("Table")->addComponent<WordCheck>();
    // No controller here: the word check logs into the test's own game.
    GameSession game;
    // The session is set before the list is cleared, because the list that clearWordList empties
    // is the session's own.
    wc->session = &game;
    wc->clearWordList();

    struct Played { float time; const char* word; };
    // Four words go in and three come out: "A" is dropped, so "ÖZ" moves up to index 1. Both were
    // played at 3.5 s.
    for (const Played p : {Played{2.5f, "KALEM"}, Played{3.5f, "A"}, Played{3.5f, "ÖZ"}, Played{10.49f, "V*DA"}}) {
        game.gameTime = p.time;
        wc->addWordToList(p.word, true, 1, 2.5f, 1);
    }
    const auto& log = game.writtenWords.words;
    ASSERT_EQ(log.size(), 3u) << "a one-letter word is not logged; a two-letter Turkish word is";
    EXPECT_EQ(log[0].kelime, "KALEM");
    EXPECT_EQ(log[1].kelime, "ÖZ");
    // The star is logged as it was passed in, not replaced by a letter.
    EXPECT_EQ(log[2].kelime, "V*DA");
    // Time stamps round to the nearest second, halves to even.
    EXPECT_EQ(log[0].relative_ts, 2);
    // 3.5 s gives 4 while 2.5 s above gives 2; rounding halves up would have given 3 there.
    EXPECT_EQ(log[1].relative_ts, 4);
    EXPECT_EQ(log[2].relative_ts, 10);
    EXPECT_FALSE(log[0].cheated);

    wc->clearWordList();
    EXPECT_TRUE(game.writtenWords.words.empty());
    game.gameTime = 0;
}

TEST(WordLog, JsonKeepsTheRecordOrder) {
    WordInfoList list;
    list.user_id = "u1";
    list.game_id = "745";
    list.app_version = 3;
    list.lang = "tr";
    list.dic_version = 1;
    // The values are given by position, in the order of the keys expected below, so moving a
    // member of the record shifts them. 22.5 and 28.25 are exact in binary, which keeps their text
    // short.
    list.words.push_back({"KALEM", true, false, 2, 14, 6, 22.5f});
    list.words.push_back({"V*DA", false, false, 2, 20, 11, 28.25f});
    const std::string text = engine::toJsonText(list);
    // With a start position of 0, rfind can match only at the very beginning, so this tests a
    // prefix.
    EXPECT_EQ(text.rfind(R"({"user_id":"u1","game_id":"745","app_version":3,"lang":"tr","dic_version":1,"words":[)", 0), 0u)
        << text;
    EXPECT_NE(text.find(R"({"kelime":"KALEM","accepted":true,"cheated":false,"combo_val":2,"relative_ts":14,"raw_pts":6,"pts":22.5})"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("KALEM"), text.find("V*DA"));

    // Reading the text back shows that the keys are understood as well as written, and that the
    // star survives.
    WordInfoList back;
    ASSERT_TRUE(engine::fromJsonText(text, back));
    ASSERT_EQ(back.words.size(), 2u);
    EXPECT_EQ(back.words[1].kelime, "V*DA");
    EXPECT_FLOAT_EQ(back.words[0].pts, 22.5f);
}

}  // namespace
