/*
 * Works out a simulated player's whole game at once, in simulated time, without waiting or
 * network. drawSkill() sets the pace and sharpness that playGame() then follows: it draws a
 * thinking time, brings the combo bar up to that moment, picks a word from the letters in view and
 * scores it. All chance comes from the caller's generator, so the same generator state and
 * arguments give the same game.
 */
#include "crowd_play.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace crowd {

// One draw sets all three values, so quick players are also the sharp ones: u = 0 gives 1 word a
// minute, 8 choices and 7 letters, u = 1 gives 5.5, 1 and 10.
Skill drawSkill(std::mt19937_64& rng) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    Skill s;
    s.wordsPerMinute = 1 + 4.5 * u;
    s.choices = 1 + static_cast<std::size_t>(std::lround(7 * (1 - u)));
    s.view = 7 + static_cast<std::size_t>(std::lround(3 * u));
    return s;
}

PlayedGame playGame(const words::WordFinder& finder, const words::LetterTable& table, std::string_view letters,
                    double seconds, const Skill& skill, std::mt19937_64& rng) {
    PlayedGame out;
    const std::vector<std::string_view> seq = words::utf8Letters(letters);
    std::vector<bool> used(seq.size(), false);
    // The gaps average 60 / wordsPerMinute seconds: 20 s at 3 words a minute.
    std::exponential_distribution<double> think(skill.wordsPerMinute / 60.0);
    words::ComboBar bar;
    bar.reset();
    constexpr double kStep = 0.1;   // the bar drains in small steps, as frame by frame
    double t = 0;
    double drained = 0;
    for (t += think(rng); t < seconds; t += think(rng)) {
        // Must precede addWord(). A rest below one step carries over to the next word.
        for (; drained + kStep <= t; drained += kStep) (void)bar.drain(static_cast<float>(kStep), false);

        // The letters in view: the queue's head moves one letter every kSecondsPerLetter,
        // and the queue holds no letter beyond its slots.
        const auto head = static_cast<std::size_t>(t / kSecondsPerLetter);
        const std::size_t dealt = std::min(seq.size(), head + static_cast<std::size_t>(words::kQueueSlots));
        std::vector<std::string> view;
        std::vector<std::size_t> where;
        // Used letters take no room in the view. Past the sequence's end nothing is taken.
        for (std::size_t i = head; i < dealt && view.size() < skill.view; ++i) {
            if (used[i]) continue;
            view.emplace_back(seq[i]);
            where.push_back(i);
        }
        const std::vector<std::string> fits = finder.fitting(view, skill.choices);
        if (fits.empty()) continue;
        const std::string& word = fits[std::uniform_int_distribution<std::size_t>(0, fits.size() - 1)(rng)];
        for (auto letter : words::utf8Letters(word)) {
            for (std::size_t k = 0; k < view.size(); ++k) {
                // Each letter uses up one tile, so a double letter needs two.
                if (view[k] != letter || used[where[k]]) continue;
                used[where[k]] = true;
                break;
            }
        }

        const float score = words::calculateWordScore(table, word);
        (void)bar.addWord(score);
        WordInfo w;
        w.kelime = word;
        w.accepted = true;
        w.combo_val = bar.comboMultiplier;
        w.relative_ts = static_cast<int>(std::lround(t));
        w.raw_pts = static_cast<int>(words::calculateRawScore(table, word));
        w.pts = score * static_cast<float>(bar.comboMultiplier);
        // Truncated word by word: 7.5 and 7.5 add 14, not 15.
        out.score += static_cast<int>(w.pts);
        out.log.words.push_back(std::move(w));
    }
    return out;
}

std::string robotName(std::size_t index, std::string_view lang) {
    static const char* const kTurkish[] = {"Ada", "Bora", "Cem", "Deniz", "Ece", "Ferit", "Gül", "Hande",
                                           "Ilgaz", "Kaan", "Lale", "Mert", "Nil", "Onur", "Pelin", "Rüzgar",
                                           "Selin", "Tuna", "Umut", "Yaren"};
    static const char* const kEnglish[] = {"Alex", "Blake", "Casey", "Drew", "Emery", "Finn", "Gale", "Harper",
                                           "Indy", "Jules", "Kit", "Logan", "Morgan", "Noel", "Quinn", "Reese",
                                           "Sage", "Taylor", "Wren", "Zoe"};
    // Serves both lists, so they must stay equally long. English index 23 gives "bot-Drew1".
    constexpr std::size_t n = std::size(kEnglish);
    const char* first = lang == "tr" ? kTurkish[index % n] : kEnglish[index % n];
    std::string name = std::string("bot-") + first;
    if (index >= n) name += std::to_string(index / n);
    return name;
}

}  // namespace crowd
