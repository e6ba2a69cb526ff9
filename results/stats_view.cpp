/*
 * Fills two columns of statistics, practice from the device and online from the server, through
 * one show() that expects the same JSON form from both. refresh() draws the practice column at
 * once and puts a loading message in the online one, which fetchOnline replaces when its request
 * ends. show() sets every field on each call, dashes included, so nothing of an earlier result
 * remains. The last scores go to ScorePlot, which scales the bars and the average line to the
 * highest.
 */
#include "results/stats_view.h"

#include "game_core/game_record.h"
#include "localization/localization_manager.h"
#include "requests/http_req.h"
#include "results/practice_stats.h"

#include <algorithm>
#include <cstdlib>

using nlohmann::json;

namespace {

std::string member(const json& o, const char* key, const std::string& none = "-") {
    const auto it = o.is_object() ? o.find(key) : o.end();
    return it != o.end() && it->is_string() ? it->get<std::string>() : none;
}

void set(engine::Ref<engine::Label>& l, const std::string& s) {
    if (auto* label = l.get()) label->text = s;
}

} // namespace

void ScorePlot::plot(const std::vector<int>& scores) {
    // Starting at 1 keeps the divisions below from dividing by 0 when all games scored 0.
    int best = 1;
    long total = 0;
    for (int s : scores) {
        best = std::max(best, s);
        total += s;
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        auto* bar = bars[i].get();
        if (!bar) continue;
        // Bars beyond the number of scores are hidden; scores beyond the bars are not drawn but
        // still count in best and average.
        const bool shown = i < scores.size();
        bar->object().setActive(shown);
        if (!shown) continue;
        // A game of no points still shows a sliver, so the count of games reads.
        const float h = std::max(3.f, height * static_cast<float>(scores[i]) / static_cast<float>(best));
        bar->object().setSizeDelta({bar->object().rectSize().x, h});
    }
    if (auto* l = maxLabel.get()) l->text = scores.empty() ? "" : std::to_string(best);
    if (engine::Object* line = averageLine.get()) {
        line->setActive(!scores.empty());
        if (!scores.empty()) {
            const float avg = static_cast<float>(total) / static_cast<float>(scores.size());
            const engine::Vec3 p = line->localPosition();
            // The offset runs from half the height below 0: with height 100 and scores 200 and
            // 100, the average 150 gives -50 + 75 = 25.
            line->setLocalPosition({p.x, -height / 2 + height * avg / static_cast<float>(best), p.z});
        }
    }
}

void StatsView::show(StatsColumn& c, const json& stats, const std::string& messageKey) {
    // A reply holding errorCode counts as no statistics, even with games present.
    const bool has = stats.is_object() && stats.contains("games") && !stats.contains("errorCode");
    set(c.note, has ? "" : LocalizationManager::localized(messageKey));
    set(c.games, has ? member(stats, "games") : "-");
    set(c.average, has ? member(stats, "average") : "-");
    set(c.best, has ? member(stats, "best") : "-");
    // With no games played the combo reads "-" instead of "0X".
    const bool played = has && member(stats, "games") != "0";
    set(c.combo, played ? member(stats, "longestCombo") + "X" : "-");
    std::string word = "-";
    if (has && stats.contains("bestWord"))
        word = member(stats["bestWord"], "word") + "  " + member(stats["bestWord"], "points");
    set(c.bestWord, word);
    std::vector<int> scores;
    if (has)
        if (const auto it = stats.find("last"); it != stats.end() && it->is_array())
            for (const json& v : *it)
                if (v.is_string()) scores.push_back(std::atoi(v.get_ref<const std::string&>().c_str()));
    if (auto* p = c.plot.get()) p->plot(scores);
}

void StatsView::refresh() {
    show(practice, results::practiceStats(results::loadPracticeStore(), LocalizationManager::language()), "stats_none");
    show(online, json(), "stats_loading");
    // Stopped first, so that an earlier fetch cannot write its reply over the new one.
    stopRoutine("fetchOnline");
    startRoutine("fetchOnline", fetchOnline());
}

engine::Routine StatsView::fetchOnline() {
    FormFields form{{"userId", userId ? userId() : std::string()}};
    const Reply reply = co_await sendRequest("profile/getStats", std::move(form));
    // A refusal or no answer reads as the system's message, never as numbers.
    show(online, reply.good() ? reply.json : json(), "connection_failed");
}

void StatsView::remapRefs(const engine::CloneMap& m) {
    for (StatsColumn* c : {&online, &practice}) {
        c->games.remap(m);
        c->average.remap(m);
        c->best.remap(m);
        c->bestWord.remap(m);
        c->combo.remap(m);
        c->note.remap(m);
        c->plot.remap(m);
    }
}
