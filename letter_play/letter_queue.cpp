/*
 * Builds the line of letter tiles from the queue string and keeps it moving, with the countdown
 * beside it. Enabling selects the language's letter table and then resets the line, in that order,
 * because tiles are made by looking characters up in the active table. A reset makes a head marker
 * and numbered slots; each frame the head moves and every slot is placed from the head by its
 * number. A slot that passes the exit line is destroyed and the next letter of the string, read in
 * a circle, is appended with the next number. The disableMoveFunc flag stops the whole walk, while
 * move stops just the head.
 */
#include "letter_play/letter_queue.h"

#include "achievements/achievement_manager.h"
#include "game_core/game_record.h"
#include "letter_play/draggable2d.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_tags.h"
#include "localization/localization_manager.h"
#include "platform/log.h"
#include "platform/tween.h"

#include <array>
#include <charconv>
#include <fmt/format.h>

namespace {

// The value is kept as text because the tile shows it as it stands; createLetterTile parses the
// number from it.
struct LetterValue {
    const char* letter;
    const char* value;
};

// The letters must be written exactly as in the queue string, since they are matched byte for
// byte.
constexpr std::array<LetterValue, 29> kTurkish{{
    {"A", "1"}, {"B", "3"}, {"C", "4"}, {"Ç", "4"}, {"D", "3"}, {"E", "1"}, {"F", "7"}, {"G", "5"},
    {"Ğ", "8"}, {"H", "5"}, {"I", "2"}, {"İ", "1"}, {"J", "10"}, {"K", "1"}, {"L", "1"}, {"M", "2"},
    {"N", "1"}, {"O", "2"}, {"Ö", "7"}, {"P", "5"}, {"R", "1"}, {"S", "2"}, {"Ş", "4"}, {"T", "1"},
    {"U", "2"}, {"Ü", "3"}, {"V", "7"}, {"Y", "3"}, {"Z", "4"},
}};

constexpr std::array<LetterValue, 26> kEnglish{{
    {"A", "1"}, {"B", "3"}, {"C", "3"}, {"D", "2"}, {"E", "1"}, {"F", "4"}, {"G", "2"}, {"H", "4"}, {"I", "1"},
    {"J", "8"}, {"K", "5"}, {"L", "1"}, {"M", "3"}, {"N", "1"}, {"O", "1"}, {"P", "3"}, {"Q", "10"}, {"R", "1"},
    {"S", "1"}, {"T", "1"}, {"U", "1"}, {"V", "4"}, {"W", "4"}, {"X", "8"}, {"Y", "4"}, {"Z", "10"},
}};

// Writes two parallel lists: the same index gives a letter and its value, so they must be filled
// and switched together.
template <size_t N>
void fill(const std::array<LetterValue, N>& src, std::vector<std::string>& letters, std::vector<std::string>& values) {
    letters.clear();
    values.clear();
    for (const auto& lv : src) {
        letters.emplace_back(lv.letter);
        values.emplace_back(lv.value);
    }
}

// Byte length of the UTF-8 sequence that starts with lead.
size_t utf8Length(unsigned char lead) {
    // "Ç" starts with 0xC3, whose top three bits are 110, so it takes 2 bytes. A byte that starts
    // no valid sequence counts as 1, which keeps the splitter moving forward.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xe) return 3;
    if ((lead >> 3) == 0x1e) return 4;
    return 1;
}

} // namespace

void LetterQueue::awake() {
    fill(kTurkish, letterArrayTR, letterValueArrayTR);
    fill(kEnglish, letterArrayEN, letterValueArrayEN);
    // Turkish is the fallback for when there is no localization manager; a table that is already
    // set stays.
    if (letterArray.empty()) {
        letterArray = letterArrayTR;
        letterValueArray = letterValueArrayTR;
    }
}

// Copies both lists, so the active table can be replaced without touching the language's own.
void LetterQueue::selectLanguage(std::string_view lang) {
    if (lang == "tr") {
        letterArray = letterArrayTR;
        letterValueArray = letterValueArrayTR;
    } else if (lang == "en") {
        letterArray = letterArrayEN;
        letterValueArray = letterValueArrayEN;
    }
}

void LetterQueue::onEnable() {
    if (auto* lm = LocalizationManager::localizationManager.get()) selectLanguage(lm->currentLanguage);
    GameRecord::isMenuChanged = false;
    const GameSession& game = GameRecord::shownSession(session);
    gameId = game.gameId;
    resetQueue(game.queueString, false);
}

int LetterQueue::remainingSeconds(int timeLeft, float gameTime) {
    // With 60 seconds of time and 45.3 played this gives 14, the first second that pulses.
    return static_cast<int>(static_cast<float>(timeLeft) - gameTime);
}

std::string LetterQueue::clockText(int secs) {
    if (secs < 0) secs = 0;
    return fmt::format("{:02}:{:02}", secs / 60, secs % 60);
}

// Runs each frame, so it writes into a fixed buffer and assigns the label only when the text
// differs. The limit of one less than the buffer's size leaves room for the terminator.
void LetterQueue::showClock(int secs) {
    auto* label = remainingTimeText.get();
    if (!label) return;
    if (secs < 0) secs = 0;
    // Formatted in place: the label's text only changes once a second.
    auto end = fmt::format_to_n(clockBuf_, sizeof clockBuf_ - 1, "{:02}:{:02}", secs / 60, secs % 60).out;
    *end = '\0';
    if (label->text != clockBuf_) label->text.assign(clockBuf_);
}

void LetterQueue::startPulse() {
    auto* label = remainingTimeText.get();
    if (!label) return;
    engine::Object* o = &label->object();
    // Scale and colour are two sequences so that they run side by side; each takes 0.25 + 0.25 =
    // 0.5 seconds and is over before the next second's pulse.
    engine::sequence().append(engine::scaleTo(o, 1.5f, 0.25f)).append(engine::scaleTo(o, 1.f, 0.25f));
    engine::sequence().append(engine::colorTo(label, endColor1, 0.25f)).append(engine::colorTo(label, endColor2, 0.25f));
}

void LetterQueue::update() {
    const GameSession& game = GameRecord::shownSession(session);
    const int secs = remainingSeconds(game.timeLeft, game.gameTime);
    showClock(secs);
    // The comparison with the last value gives one pulse per second instead of one per frame.
    if (secs <= kPulseFrom && secs != lastRemainingTime) startPulse();
    lastRemainingTime = secs;
    if (!disableMoveFunc) moveQueue();
    // A one-time request from outside: it is served after the move, so a tile appended in this
    // frame goes too, and then reset.
    if (isDeactivated) {
        clearQueue();
        isDeactivated = false;
    }
}

// The numbering restarts at 1 because slot 0 is the head's own place. It ends with disableMoveFunc
// false, so a caller that wants the line held must set the flag again afterwards.
void LetterQueue::resetQueue(const std::string& qStr, bool isTtrl) {
    disableMoveFunc = true;
    clearQueue();
    queueIndex = 0;
    tileIndex = 1;
    queueString = qStr;
    createQueuePlaceholder(true);
    // Stops at the first failure, since the string would fail for the other slots as well and log
    // a warning for each.
    for (int i = 0; i < kSlotCount; ++i)
        if (!createLetterTileFromString(isTtrl)) break;
    disableMoveFunc = false;
}

// Takes the head along with the tiles, so the line needs resetQueue before it can move again.
void LetterQueue::clearQueue() {
    for (auto& c : object().children()) c->destroy();
}

engine::Object* LetterQueue::createQueuePlaceholder(bool isHead) {
    engine::Object* marker = nullptr;
    if (engine::Object* tpl = queuePlaceholder.get()) {
        marker = tpl->clone(&object());
        marker->setPosition(tpl->position());
        marker->setActive(true);
    } else {
        marker = engine::Object::create("queueMarker", &object());
    }
    if (isHead) {
        // moveQueue takes child 0 for the head, so the marker must come before anything else in
        // the line.
        marker->setAsFirstSibling();
        marker->setName("head");
    }
    return marker;
}

void LetterQueue::splitQueueString() {
    splitFrom_ = queueString;
    chars_.clear();
    for (size_t i = 0; i < queueString.size();) {
        // The minimum keeps a sequence cut off at the end of the string within its bounds.
        const size_t n = std::min(utf8Length(static_cast<unsigned char>(queueString[i])), queueString.size() - i);
        chars_.emplace_back(queueString.substr(i, n));
        i += n;
    }
}

// Reads on from queueIndex and wraps at the end: "AJAN" gives A, J, A, N and then A again. An
// empty string runs no pass and returns false.
bool LetterQueue::createLetterTileFromString(bool isTtrl) {
    if (splitFrom_ != queueString || chars_.empty()) splitQueueString();
    const int count = static_cast<int>(chars_.size());
    // A character outside the active set is skipped; one pass over the string at most.
    for (int tried = 0; tried < count; ++tried) {
        // The index may be left over from a longer string, so it is brought into range before use.
        if (queueIndex >= count || queueIndex < 0) queueIndex = 0;
        const std::string& ch = chars_[static_cast<size_t>(queueIndex)];
        queueIndex = (queueIndex + 1) % count;
        for (size_t k = 0; k < letterArray.size(); ++k) {
            if (letterArray[k] == ch) {
                createLetterTile(letterArray[k], k < letterValueArray.size() ? letterValueArray[k] : "0", isTtrl);
                return true;
            }
        }
    }
    engine::logWarn("letter queue: \"{}\" holds no letter of the current set; the queue stays empty", queueString);
    return false;
}

engine::Object* LetterQueue::createLetterTile(const std::string& letter, const std::string& value, bool isTtrl) {
    engine::Object* tpl = letterTile.get();
    if (!tpl) return nullptr;
    engine::Object* t = tpl->clone(&object());
    t->setPosition(tpl->position());
    if (auto* d = t->getComponent<Draggable2d>()) {
        int v = 0;
        // Text that is no number leaves the value at 0.
        std::from_chars(value.data(), value.data() + value.size(), v);
        d->tileValue = v;
        d->tileLetter = letter;
        d->isTutorial = isTtrl;
    }
    if (auto* p = t->getComponent<Placeholder>()) p->queueTileIndex = tileIndex;
    ++tileIndex;
    // The template's child order matters: child 1 holds the letter's label and child 2 the
    // value's.
    if (engine::Object* l = t->child(1))
        if (auto* label = l->getComponent<engine::Label>()) label->text = letter;
    if (engine::Object* v = t->child(2))
        if (auto* label = v->getComponent<engine::Label>()) label->text = value;
    // Switched on last, when its letter, value and slot number are in place.
    t->setActive(true);
    return t;
}

// Positions are computed afresh from the head, not added up per tile, so the spacing cannot drift.
// Speed and spacing share the camera scale, so the line passes the same number of slots per second
// at any scale.
void LetterQueue::moveQueue() {
    engine::Object& q = object();
    const float s = GameRecord::cameraScaleParam;
    engine::Vec3 head{};
    // By index: a tile appended during the walk is placed in the same walk.
    for (int i = 0; i < q.childCount(); ++i) {
        engine::Object* c = q.child(i);
        if (c->isDestroyed()) continue;
        if (i == 0) {
            if (move) {
                engine::Vec3 p = c->position();
                p.x -= s * kSpeed * engine::deltaTime();
                c->setPosition(p);
            }
            head = c->position();
            continue;
        }
        auto* slot = c->getComponent<Placeholder>();
        if (!slot) continue;
        c->setPosition(head + engine::Vec3{s * kSlotSpacing * static_cast<float>(slot->queueTileIndex), 0, 0});
        if (c->position().x >= kExitX) continue;

        // An empty slot left the screen while its tile was away. The tile loses its link to the
        // slot, which is about to be destroyed, and the streak grows.
        if (c->name() == letter_play::kQueuePlaceholderName) {
            if (engine::Object* tile = slot->baseObject.get()) {
                if (auto* d = tile->getComponent<Draggable2d>()) d->queuePlaceholder = nullptr;
                if (auto* am = AchievementManager::instance.get()) ++am->letterStreak;
            }
        } else if (c->compareTag(letter_play::kLetterTileTag)) {
            // A letter that leaves the screen unused ends the streak.
            if (auto* am = AchievementManager::instance.get()) am->letterStreak = 0;
        }
        c->destroy();
        // With 16 slots, number 1 leaves and number 17 is appended, 16 spacings behind it, so the
        // line keeps its length.
        createLetterTileFromString(false);
    }
}
