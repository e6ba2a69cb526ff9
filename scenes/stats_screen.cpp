// The statistics screen from the profile: a dialog with the online games' numbers (from
// the server) beside the practice games' (from the device), each with a plot of its last
// 50 scores.
#include "accounts/login_manager.h"
#include "game_core/popup_panel.h"
#include "results/practice_stats.h"
#include "results/stats_view.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

// Two columns sit at x -300 and 300 on a card 1240 wide, so they span -570 to -30 and 30 to 570:
// 50 units stay free at each side and 60 between them.
constexpr float kColumnW = 540;
constexpr float kPlotW = 500, kPlotH = 150;

// Returns the label of the value, not the row, because the value is the part that changes later.
// It shows "-" until something writes to it. Both texts start 15 units inside the row's edges: the
// name at -255, the value's right end at 255.
engine::Ref<engine::Label> valueRow(Object* col, const std::string& name, const std::string& key, float y) {
    using namespace build;
    Object* row = panel(col, name, {kColumnW, 54}, {0, y}, theme::kCardLine, theme::kRoundSmall);
    localLabel(row, "Label", key, {300, 46}, {-105, 0}, style(theme::kSmall, theme::kInkMuted, true, engine::Align::Left));
    return label(row, "Value", "-", {220, 46}, {145, 0}, style(theme::kSmall + 2, theme::kInk, true, engine::Align::Right))
        ->getComponent<engine::Label>();
}

// Creates one bar for each possible score at once and hides them all, so that showing scores later
// means activating and sizing existing bars rather than adding objects.
ScorePlot* plot(Object* col, float y) {
    using namespace build;
    Object* box = panel(col, "Plot", {kColumnW, kPlotH + 40}, {0, y}, theme::kInk, theme::kRoundSmall);
    auto* p = box->addComponent<ScorePlot>();
    p->height = kPlotH;
    // With 50 scores a step is 500 / 50 = 10 units. Bars are 7 wide with gaps of 3, and their
    // centres run from -245 to 245.
    const float step = kPlotW / static_cast<float>(results::kLastScores);
    for (std::size_t i = 0; i < results::kLastScores; ++i) {
        Object* bar = rect(box, "Bar" + std::to_string(i), {step * 0.7f, kPlotH}, {-kPlotW / 2 + step * (static_cast<float>(i) + 0.5f), -kPlotH / 2});
        // Bars grow up from the plot's floor.
        bar->setPivot({0.5f, 0});
        // Pushed from left to right, so an index in bars is also the slot on the plot.
        p->bars.emplace_back(image(bar, theme::kAccent, theme::kRoundSmall));
        bar->setActive(false);
    }
    Object* avg = rect(box, "Average", {kPlotW + 10, 3}, {0, 0});
    image(avg, theme::kTextLight, theme::kPill);
    avg->setActive(false);
    p->averageLine = avg;
    p->maxLabel = label(box, "Max", "", {120, 30}, {-kColumnW / 2 + 70, kPlotH / 2 + 2},
                        style(theme::kCaption, theme::kTextLight, true, engine::Align::Left))
                      ->getComponent<engine::Label>();
    return p;
}

// Builds the objects from top to bottom and hands back the handles that the view needs to fill
// them. The rows stand 60 units apart and are 54 high, which leaves 6 between them.
StatsColumn column(Object* card, const std::string& name, const std::string& headingKey, float x) {
    using namespace build;
    Object* col = rect(card, name, {kColumnW, 600}, {x, 10});
    localLabel(col, "Heading", headingKey, {kColumnW, 50}, {0, 250}, style(theme::kBody, theme::kInk, true, engine::Align::Left));
    StatsColumn c;
    c.note = label(col, "Note", "", {kColumnW, 36}, {0, 215}, style(theme::kCaption, theme::kInkMuted, false, engine::Align::Left))
                 ->getComponent<engine::Label>();
    c.games = valueRow(col, "Games", "stats_games", 170);
    c.average = valueRow(col, "Average", "stats_average", 110);
    c.best = valueRow(col, "Best", "stats_best", 50);
    c.bestWord = valueRow(col, "BestWord", "stats_best_word", -10);
    c.combo = valueRow(col, "Combo", "stats_longest_combo", -70);
    c.plot = plot(col, -185);
    localLabel(col, "PlotCaption", "stats_last_games", {kColumnW, 30}, {0, -300}, style(theme::kCaption, theme::kInkMuted));
    return c;
}

} // namespace

void buildStatsPopup(Object* canvas) {
    using namespace build;
    Popup p = popup(canvas, "StatsPopupBase", {1240, 820});
    localLabel(p.card, "Title", "stats_title", {900, 60}, {0, p.size.y / 2 - 50}, style(theme::kHeading, theme::kInk, true));
    auto* view = p.root->addComponent<StatsView>();
    view->online = column(p.card, "Online", "stats_online", -300);
    view->practice = column(p.card, "Practice", "stats_practice", 300);
    // A function rather than a value, so the id is read when the view asks for it and not when the
    // popup is built.
    view->userId = [] { return LoginManager::userId; };
    // The button's handler holds this reference by value and tests it at each click, so a click
    // after the panel is gone does nothing.
    engine::Ref<PopupPanel> panelRef(p.panel);
    textButton(p.card, "CloseButton", "common_close", {300, 80}, {0, -p.size.y / 2 + 56}, [panelRef] {
        if (panelRef) panelRef->closePanel();
    }, primaryStyle(theme::kBody));
}

} // namespace scenes
