// The moving line of letter tiles at the top of the game screen, and the game clock.
//
// The queue turns its queue string into tiles, moves the line left at a constant speed,
// removes each slot that has left the screen and appends the next letter, so that the
// line always holds 16 slots. It owns the letter tables of both languages.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "words/play_pace.h"

#include <string>
#include <string_view>
#include <vector>

struct GameSession;

class LetterQueue : public engine::Behaviour<LetterQueue> {
public:
    static constexpr int kSlotCount = words::kQueueSlots;
    static constexpr float kSlotSpacing = words::kSlotSpacing;
    static constexpr float kSpeed = words::kQueueSpeed;
    static constexpr float kExitX = -130;       // a slot left of this line has left the screen
    static constexpr int kPulseFrom = 14;       // the clock pulses from this many seconds down

    // The game whose letters and clock it shows; the live controller's unless handed one.
    const GameSession* session = nullptr;
    engine::Ref<engine::Label> remainingTimeText;
    engine::ObjRef letterTile;
    engine::ObjRef queuePlaceholder;
    std::vector<std::string> letterArray, letterValueArray;
    std::vector<std::string> letterArrayTR, letterValueArrayTR;
    std::vector<std::string> letterArrayEN, letterValueArrayEN;
    std::string queueString = "AJAN";
    int queueIndex = 0;
    int tileIndex = 1;
    int lastRemainingTime = 1000;
    engine::Color endColor1{1, 0.3f, 0.3f, 1};
    engine::Color endColor2{1, 1, 1, 1};
    bool move = true;
    bool disableMoveFunc = false;
    bool isDeactivated = false;
    // The game the finish and score-list requests of an online game are sent under.
    static inline std::string gameId;

    void awake() override;
    void onEnable() override;
    void update() override;

    void resetQueue(const std::string& qStr, bool isTtrl);
    void pauseMove() { move = false; }
    void resumeMove() { move = true; }
    void clearQueue();
    engine::Object* createQueuePlaceholder(bool isHead);
    // False when the queue string holds no letter of the active table.
    bool createLetterTileFromString(bool isTtrl);
    engine::Object* createLetterTile(const std::string& letter, const std::string& value, bool isTtrl);
    void moveQueue();
    // Makes the table of a language ("tr" or "en") active; any other code changes nothing.
    void selectLanguage(std::string_view lang);

    // The whole seconds left, truncated towards zero.
    [[nodiscard]] static int remainingSeconds(int timeLeft, float gameTime);
    // "MM:SS" of a number of seconds; negative values show as zero.
    [[nodiscard]] static std::string clockText(int secs);

private:
    void showClock(int secs);
    void startPulse();
    void splitQueueString();

    // Characters of queueString (UTF-8), split once per string.
    std::string splitFrom_;
    std::vector<std::string> chars_;
    char clockBuf_[16] = {};
};
