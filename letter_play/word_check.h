// Word reading and scoring on the table: the submitted tiles are read into a word, a
// joker is resolved, the dictionary decides, and the word is scored with its length bonus
// and the combo level, logged, and its tiles fly away or shake. Each frame the combo bar
// drains, the score display eases towards the score and the table's worth is previewed.
#pragma once

#include <functional>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "words/letter_scores.h"

#include <string>
#include <vector>

struct GameSession;

// The score pop-up over the table: shows the preview, and flies up when a word scores.
class ScoreAnimation : public engine::Behaviour<ScoreAnimation> {
public:
    int score = 0;
    engine::Color acceptColor = engine::Color::hex(0x2ec4b6);
    engine::Color normalColor = engine::Color::hex(0xf5f7fa);
    bool isRunning = false;

    void update() override;
    void popScoreAnim();

private:
    engine::Sequence pop_;
};

// Writes the game's score into its label when shown.
class Score : public engine::Behaviour<Score> {
public:
    // The game whose score it shows; the live controller's unless handed one.
    GameSession* session = nullptr;
    void onEnable() override;
};

// On the table.
class WordCheck : public engine::Behaviour<WordCheck> {
public:
    // comboMultiplier, comboStandartValue, comboMaxValue, decCoef and the bar's fill.
    words::ComboBar bar;

    engine::Ref<engine::Label> comboTextBox;
    engine::Ref<engine::Image> comboImage;
    engine::Color comboLeft = engine::Color::hex(0xe63946);
    engine::Color comboMid = engine::Color::hex(0xfca311);
    engine::Color comboRight = engine::Color::hex(0x2ec4b6);
    engine::Color comboJokerColor = engine::Color::hex(0x4ea8de);
    engine::Color acceptColor = engine::Color::hex(0x2ec4b6);

    // The game the words score in; the live controller's unless handed one.
    GameSession* session = nullptr;
    float currentScore = 0;
    engine::Ref<engine::Label> scoreBox;
    engine::Ref<ScoreAnimation> scrAnim;
    engine::Ref<engine::AudioSource> accept, reject;
    // The banner label of tableAnim.
    engine::Ref<engine::Label> bannerText;
    // Told each verdict (true: accepted), so the screen can mark it by shape as well as
    // by colour.
    std::function<void(bool accepted)> onVerdict;

    bool isTutorial = false;
    bool isActivated = false;
    std::string word1, word2, word3, word4;

    void onEnable() override;
    void update() override;

    // Submits the table (the accept control).
    void getWordFromTable();
    [[nodiscard]] float calculateWordScore(const std::string& word) const;
    [[nodiscard]] float calculateRawScore(const std::string& word) const;
    void getCurrentScoreOnTable();
    void addWordToList(const std::string& kelime, bool accepted, int rawPts, float pts, int comboVal);
    void clearWordList();
    void tableAnim(const std::string& text);

    // The word on the table as the tiles spell it ("*" for a joker tile).
    [[nodiscard]] std::string wordOnTable() const;
    [[nodiscard]] const words::LetterTable& letters() const { return *letters_; }

    void remapRefs(const engine::CloneMap& m) override;

private:
    // The table's tiles in order, a placeholder replaced by the tile it stands for.
    [[nodiscard]] std::vector<engine::Object*> tilesOnTable() const;
    void showLevel();
    void colourBar(engine::Color c);
    [[nodiscard]] bool doubleWordActive() const;
    // What the word scores before the combo: 0 unless the dictionary has it (with a joker
    // tile, the letter that makes one); resolved gets the word as read.
    [[nodiscard]] float dictionaryScore(const std::string& word, std::string& resolved) const;
    const words::LetterTable* letters_ = &words::letterTable("tr");
    // The preview's last reading, looked up again only when the table or the doubling changes.
    std::string previewWord_;
    bool previewDouble_ = false;
    float previewScore_ = 0;
    engine::Sequence banner_;
};

// Rounds to the nearest integer, halves to even (the log's time stamps, the score display).
[[nodiscard]] int roundHalfEven(float v);
