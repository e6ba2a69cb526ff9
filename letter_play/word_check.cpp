// Sections: table access (the letter-play pieces this file touches), ScoreAnimation and
// Score, WordCheck's submit, its per-frame work, and the word log.
#include "letter_play/word_check.h"

#include "achievements/achievement_manager.h"
#include "game_core/game_record.h"
#include "game_core/tutorial_event_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/tile_anim.h"
#include "letter_play/tile_tags.h"
#include "localization/localization_manager.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "words/sozluk_manager.h"
#include "words/word_info.h"

#include <cmath>

using engine::Object;

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// --- Table access ------------------------------------------------------------------------

std::vector<Object*> WordCheck::tilesOnTable() const {
    std::vector<Object*> out;
    for (const auto& c : object().children()) {
        // The order of the children is the reading order of the word. Children that are no row
        // entry, or whose entry yields no tile, are passed over, so an empty table gives an empty
        // list.
        if (!letter_play::isRowEntry(*c)) continue;
        if (Object* tile = letter_play::entryTile(*c)) out.push_back(tile);
    }
    return out;
}

// Joins the letters of tilesOnTable in order; a tile without a Draggable2d adds nothing. The
// submit and the preview both read the table through here, so they judge the same spelling.
std::string WordCheck::wordOnTable() const {
    std::string w;
    for (Object* t : tilesOnTable())
        if (auto* d = t->getComponent<Draggable2d>()) w += d->tileLetter;
    return w;
}

// --- ScoreAnimation and Score -----------------------------------------------------------

void ScoreAnimation::update() {
    // During the pop-up the label keeps the number it had, because getCurrentScoreOnTable goes on
    // writing new previews into score while the tiles leave.
    if (isRunning) return;
    if (auto* l = getComponent<engine::Label>()) l->text = std::to_string(score);
}

void ScoreAnimation::popScoreAnim() {
    Object* o = &object();
    auto* label = getComponent<engine::Label>();
    isRunning = true;
    // A word scored during the last pop-up starts it again from where it is.
    pop_.kill();
    auto seq = engine::sequence();
    seq.append(engine::moveLocalY(o, 80, 0.5f)).join(engine::scaleTo(o, 2.f, 0.5f));
    // Ends just inside the 0.5 s of the move and the scaling, so the colour does not lengthen the
    // step and delay the reset below.
    if (label) seq.join(engine::colorTo(label, acceptColor, 0.49f));
    // The callback runs about half a second later, when the object may be gone, so it holds a Ref
    // and tests it rather than using this.
    engine::Ref<ScoreAnimation> self(this);
    seq.appendCallback([self] {
        if (!self) return;
        Object* obj = &self->object();
        obj->setLocalPosition({0, 30, 0});
        obj->setLocalScale({1, 1, 1});
        if (auto* l = self->getComponent<engine::Label>()) l->color = self->normalColor;
        self->isRunning = false;
    });
    // Kept so that the next scored word can stop this sequence before it starts its own.
    pop_ = seq;
}

void Score::onEnable() {
    if (!session) session = GameRecord::liveSession();
    if (auto* l = getComponent<engine::Label>()) l->text = std::to_string(GameRecord::shownSession(session).score);
}

// --- WordCheck: scoring ----------------------------------------------------------------

bool WordCheck::doubleWordActive() const {
    auto* j = JokerManager::jokers.get();
    return j && j->isDoubleWordScoreJokerActive;
}

// Reads the double word joker at the moment of the call, so the same word can score differently
// before and after the joker is switched off.
float WordCheck::calculateWordScore(const std::string& word) const {
    return words::calculateWordScore(*letters_, word, doubleWordActive());
}

float WordCheck::calculateRawScore(const std::string& word) const { return words::calculateRawScore(*letters_, word); }

void WordCheck::showLevel() {
    if (comboTextBox) comboTextBox->text = std::to_string(bar.comboMultiplier) + "X";
}

void WordCheck::colourBar(engine::Color c) {
    if (comboImage) comboImage->color = c;
}

// Without a loaded dictionary check refuses every word, and the result is 0. A word with a joker
// is first resolved to a real word; an empty answer means that no letter fits.
float WordCheck::dictionaryScore(const std::string& word, std::string& resolved) const {
    auto* dict = SozlukManager::instance.get();
    auto check = [dict](const std::string& w) { return dict && dict->isDictionaryLoaded() && dict->checkWord(w); };
    resolved = word;
    if (word.find(words::kJoker) != std::string::npos) {
        resolved = words::resolveJoker(*letters_, word, check);
        // Scored as spelled, with the joker sign still in it, and not as the resolved word.
        return resolved.empty() ? 0 : calculateWordScore(word);
    }
    return check(word) ? calculateWordScore(word) : 0;
}

// Judges the table once and then takes one of two paths. A refused word is logged and leaves the
// bar, the score and the jokers alone; an accepted one moves the bar first, then scores, sends the
// tiles off and uses up the jokers.
void WordCheck::getWordFromTable() {
    const std::vector<Object*> tiles = tilesOnTable();
    const std::string word = wordOnTable();
    std::string resolved;
    const float score = dictionaryScore(word, resolved);
    const bool hasJoker = word.find(words::kJoker) != std::string::npos;

    auto* ach = AchievementManager::instance.get();
    const int level = bar.comboMultiplier;
    // Scores are floats, so a small margin stands for zero; the preview uses the same limit.
    if (score <= 0.1f) {
        for (Object* t : tiles)
            if (auto* d = t->getComponent<Draggable2d>(); d && d->tAnim) d->tAnim->toReject();
        if (reject) reject->play();
        if (onVerdict) onVerdict(false);
        // A refused word is logged with what it would have been worth: a word score of 12 at level
        // 3 is recorded as 36, but nothing is added to the game.
        const int raw = static_cast<int>(calculateRawScore(word));
        const float s = calculateWordScore(word);
        addWordToList(word, false, raw, s * static_cast<float>(level), level);
        if (ach) ach->ProcessWord(GameRecord::shownSession(session).gameId, word, raw, static_cast<int>(s * static_cast<float>(level)), false, level);
        return;
    }

    if (onVerdict) onVerdict(true);
    if (auto* zone = getComponent<DropZone2d>()) {
        zone->isArrange = false;
        // Switched off before the tiles start to leave, so that the button cannot submit the same
        // word again meanwhile.
        if (zone->acceptButton) zone->acceptButton->interactable = false;
    }
    // Compares the word as spelled, so the tutorial word with a joker matches by its "*" and not
    // by the letter found for it.
    if (isTutorial && (word == word1 || word == word2 || word == word3 || word == word4))
        TutorialEventManager::TriggerEvent("nextStep");
    if (accept) accept->play();

    // The bar takes the word before the points are worked out, so a word that lifts the level is
    // paid at the new one: 10 points that raise the level from 1 to 2 bring 20.
    if (bar.addWord(score) == words::ComboBar::Change::Up) {
        showLevel();
        colourBar(comboLeft);
        if (ach) ach->ProcessCombo(bar.comboMultiplier, static_cast<int>(GameRecord::shownSession(session).gameTime));
    } else {
        colourBar(words::comboBandColor(bar.fill, comboLeft, comboMid, comboRight));
    }
    const float pts = score * static_cast<float>(bar.comboMultiplier);
    // The fraction is cut off here, while the log keeps it: 7.5 at level 3 adds 22 to the score
    // and is logged as 22.5.
    if (session) session->score += static_cast<int>(pts);
    else engine::logWarn("a word scored {} with no game to count it in", static_cast<int>(pts));
    if (scrAnim) scrAnim->popScoreAnim();
    // The tiles are staggered by 0.07 each (0, 0.07, 0.14 and so on), and the final argument is
    // true just for the last in the row.
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (auto* d = tiles[i]->getComponent<Draggable2d>())
            d->destroyTile(true, true, 0.07f * static_cast<float>(i), i + 1 == tiles.size());

    // Comes after the scoring, since score was worked out with the doubling still on. A refused
    // word returns earlier and so does not cost the player these jokers.
    if (auto* j = JokerManager::jokers.get()) {
        j->deactivateDoubleWordScoreJoker();
        j->deactivateTileJoker();
    }
    const int raw = static_cast<int>(calculateRawScore(word));
    // The log gets the word with the joker's letter filled in, whereas the achievements below get
    // it with the "*".
    addWordToList(hasJoker ? resolved : word, true, raw, pts, bar.comboMultiplier);
    if (ach) ach->ProcessWord(GameRecord::shownSession(session).gameId, word, raw, static_cast<int>(pts), true, bar.comboMultiplier);
}

// --- WordCheck: each frame -------------------------------------------------------------

void WordCheck::onEnable() {
    if (!session) session = GameRecord::liveSession();
    // For the automation driver: the combo and the word log of the table on view.
    engine::Ref<WordCheck> self(this);
    engine::app().publish("WordCheck.combo", [self] {
        if (!self) return nlohmann::json();
        return nlohmann::json{{"level", self->bar.comboMultiplier}, {"fill", self->bar.fill}};
    });
    engine::app().publish("WordCheck.words", [self] {
        nlohmann::ordered_json j = GameRecord::shownSession(self ? self->session : nullptr).writtenWords.words;
        // The round trip through text turns the ordered_json into the plain json type that the
        // lambda returns.
        return nlohmann::json::parse(j.dump());
    });
    bar.reset();
    showLevel();
    bar.fill = 0;
    if (comboImage) {
        comboImage->fillAmount = 0;
        comboImage->color = comboLeft;
    }
    // Lets the tutorial step of getCurrentScoreOnTable fire once more after each enabling.
    isActivated = false;
    auto* lm = LocalizationManager::localizationManager.get();
    const std::string lang = lm ? lm->currentLanguage : "tr";
    letters_ = &words::letterTable(lang);
    // Languages other than "en" get the Turkish tutorial words. The fourth word holds a "*" where
    // the joker tile lies, as wordOnTable spells it.
    if (lang == "en") {
        word1 = "ZIP", word2 = "WATER", word3 = "MAXIMIZE", word4 = "BY*E";
    } else {
        word1 = "ÖZ", word2 = "KALEM", word3 = "JANDARMA", word4 = "V*DA";
    }
    clearWordList();
}

void WordCheck::update() {
    auto* j = JokerManager::jokers.get();
    const bool held = j && j->isHoldComboBarJokerActive;
    // While held the bar keeps its points and the joker's own timer runs down instead.
    if (held) j->decreaseAndDeactivateHoldComboBarJoker();
    // The bar drains before the preview at the end of update, so the preview counts with this
    // frame's combo level.
    switch (bar.drain(engine::deltaTime(), held)) {
        case words::ComboBar::Change::Down:
            showLevel();
            colourBar(comboRight);
            if (auto* ach = AchievementManager::instance.get())
                ach->ProcessCombo(bar.comboMultiplier, static_cast<int>(GameRecord::shownSession(session).gameTime));
            break;
        case words::ComboBar::Change::None:
            colourBar(held ? comboJokerColor : words::comboBandColor(bar.fill, comboLeft, comboMid, comboRight));
            break;
        // A rise comes from adding a word and is handled in getWordFromTable.
        case words::ComboBar::Change::Up: break;
    }
    if (comboImage) comboImage->fillAmount = bar.fill;

    const int score = GameRecord::shownSession(session).score;
    const float target = static_cast<float>(score);
    if (currentScore < target) {
        // Covers an eighth of the gap per frame: from 0 towards 80 the value goes to 10, then
        // 18.75, shown as 19. A score that drops, as for a new game, is taken over at once by the
        // other branch.
        currentScore += (target - currentScore) / 8;
        if (scoreBox) scoreBox->text = std::to_string(roundHalfEven(currentScore));
    } else {
        currentScore = target;
        if (scoreBox) scoreBox->text = std::to_string(score);
    }
    getCurrentScoreOnTable();
}

void WordCheck::getCurrentScoreOnTable() {
    std::string letters;
    for (Object* t : tilesOnTable())
        if (auto* d = t->getComponent<Draggable2d>(); d && t->find("value")) letters += d->tileLetter;
    // The preview is what a submit would add now: nothing for a word the dictionary does
    // not have, and the combo of the bar once the word is in it.
    const std::string word = wordOnTable();
    // dictionaryScore may try many letters for a joker, so it is not run each frame but when the
    // word or the doubling differs from the last reading.
    if (word != previewWord_ || doubleWordActive() != previewDouble_) {
        previewWord_ = word;
        previewDouble_ = doubleWordActive();
        std::string resolved;
        previewScore_ = dictionaryScore(word, resolved);
    }
    // A copy, so that trying the word out does not move the real bar.
    words::ComboBar after = bar;
    if (previewScore_ > 0.1f) after.addWord(previewScore_);
    if (scrAnim) scrAnim->score = previewScore_ > 0.1f ? static_cast<int>(previewScore_ * static_cast<float>(after.comboMultiplier)) : 0;
    // isActivated makes this fire once; otherwise the step would be triggered in each frame the
    // word lies there.
    if (isTutorial && !isActivated && letters == word3) {
        isActivated = true;
        TutorialEventManager::TriggerEvent("nextStep");
    }
}

void WordCheck::tableAnim(const std::string& text) {
    if (!bannerText) return;
    Object* o = &bannerText->object();
    banner_.kill();
    bannerText->text = text;
    o->setLocalPosition({0, -13, -0.1f});
    o->setLocalScale({0, 0, 1});
    bannerText->color = engine::Color(acceptColor.r, acceptColor.g, acceptColor.b, 0);
    banner_ = engine::sequence();
    // The banner waits 0.5 s, grows and fades in until 0.8 s, stands until 1.3 s, then swells to
    // ten times its size while fading out by 1.6 s.
    banner_.insert(0.5f, engine::scaleTo(o, 1.f, 0.3f))
        .insert(0.5f, engine::fadeTo(bannerText.get(), 1.f, 0.3f))
        .insert(1.3f, engine::scaleTo(o, 10.f, 0.3f))
        .insert(1.3f, engine::fadeTo(bannerText.get(), 0.f, 0.3f));
}

// --- The word log ----------------------------------------------------------------------

void WordCheck::addWordToList(const std::string& kelime, bool accepted, int rawPts, float pts, int comboVal) {
    // Counts letters and not bytes: "ÖZ" takes three bytes but is two letters and is logged, while
    // a lone "Ö" is not.
    if (words::utf8Letters(kelime).size() < 2) return;
    WordInfo w;
    w.kelime = kelime;
    w.accepted = accepted;
    w.cheated = false;
    w.combo_val = comboVal;
    const GameSession& game = GameRecord::shownSession(session);
    // Time from earlier parts of the game is added: 60 s before and 12.5 s now give 72.5, stamped
    // as 72.
    w.relative_ts = roundHalfEven(game.gameTimeBefore + game.gameTime);
    w.raw_pts = rawPts;
    w.pts = pts;
    if (session) session->writtenWords.words.push_back(std::move(w));
}

void WordCheck::clearWordList() {
    if (!session) return;
    session->writtenWords.words.clear();
    // Later time stamps then count from gameTime alone.
    session->gameTimeBefore = 0;
}

// After cloning, the references must point at the clone's own parts instead of the original's; a
// new Ref field needs its line here.
void WordCheck::remapRefs(const engine::CloneMap& m) {
    comboTextBox.remap(m);
    comboImage.remap(m);
    scoreBox.remap(m);
    scrAnim.remap(m);
    accept.remap(m);
    reject.remap(m);
    bannerText.remap(m);
}
