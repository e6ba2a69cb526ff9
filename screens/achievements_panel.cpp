/*
 * Builds the achievements screen's rows from the achievement manager's lists by cloning template
 * objects. Enabling the panel or picking a tab ends in refreshButtons, which colours the tabs from
 * GameRecord::achState and has the table destroy and rebuild its content. The daily list becomes
 * flat rows; the other list becomes accordion groups, whose headers toggle them and close their
 * siblings. Nothing is updated in place, so a row shows the values its entry had at the last
 * rebuild.
 */
#include "screens/achievements_panel.h"

#include "achievements/achievement_manager.h"
#include "game_core/game_record.h"
#include "localization/localization_manager.h"

#include <algorithm>
#include <vector>

namespace {

// The text of key when the table has it; the entry's own text otherwise.
std::string textOr(const std::string& key, const std::string& fallback) {
    const auto* lm = LocalizationManager::localizationManager.get();
    // A missing manager is treated like a missing key, so labels still get the entry's own text.
    if (!lm || lm->localizedText.count(key) == 0) return fallback;
    return lm->GetLocalizedValue(key);
}

// A template may leave out a child or its label; that text is then skipped.
void setLabel(engine::Object* o, const char* child, const std::string& text) {
    engine::Object* c = o->find(child);
    if (auto* l = c ? c->getComponent<engine::Label>() : nullptr) l->text = text;
}

engine::Object* cloneUnder(const engine::ObjRef& tmpl, engine::Object* parent) {
    engine::Object* o = tmpl->clone(parent, /*worldPositionStays=*/false);
    // A clone of an inactive template would otherwise stay hidden.
    o->setActive(true);
    return o;
}

} // namespace

// Id 7 gives "achievement_7_title"; a key absent from the text table makes textOr fall back.
std::string achievementTitleKey(int id) { return "achievement_" + std::to_string(id) + "_title"; }
std::string achievementDescKey(int id) { return "achievement_" + std::to_string(id) + "_desc"; }
std::string achievementGroupKey(int groupId) { return "achievement_group_" + std::to_string(groupId); }

// --- AchievementRow -----------------------------------------------------------------------

void AchievementRow::getReward() {
    if (auto* am = AchievementManager::instance.get()) am->getReward(id);
}

// --- AchievementAccordionElement ---------------------------------------------------------

void AchievementAccordionElement::setOpen(bool open) {
    isOpen = open;
    if (elementsPanel) elementsPanel->setActive(open);
    // The header's chevron points down at open rows and sideways at a closed group.
    if (engine::Object* head = header ? header->object().parent() : nullptr)
        if (engine::Object* chevron = head->find("Chevron")) chevron->setLocalEulerAngles({0, 0, open ? 0.f : 90.f});
    // The parent's layout sizes the group by this preferred height, so the component is added on
    // first use if the template has none.
    auto* le = getComponent<engine::LayoutElement>();
    if (!le) le = object().addComponent<engine::LayoutElement>();
    le->preferredHeight = open ? expandedHeight : headerHeight;
}

// A click on the open group closes it and leaves none open. Opening closes the siblings first;
// those already destroyed by a rebuild are passed over.
void AchievementAccordionElement::toggle() {
    const bool open = !isOpen;
    if (open)
        if (engine::Object* group = object().parent())
            for (const auto& sibling : group->children())
                if (auto* other = sibling->getComponent<AchievementAccordionElement>(); other && other != this && !sibling->isDestroyed())
                    other->setOpen(false);
    setOpen(open);
}

// --- GenerateAchievementsTable -----------------------------------------------------------

void GenerateAchievementsTable::setTableHeight(float h) const {
    engine::Object& table = object();
    table.setSizeDelta({table.sizeDelta().x, h});
}

// Rebuilds the whole table for one tab. Order matters: old rows go first, heights are set as rows
// are made, and arranging and scrolling come last, when the content is complete.
void GenerateAchievementsTable::createAllRows(int state) {
    if (viewport) viewport->setOffsetMin({viewport->offsetMin().x, offset});
    engine::Object* group = accordionGroup.get();
    if (!group) return;
    // Counting down keeps the remaining indices valid if a child leaves the list as it is
    // destroyed.
    for (int i = group->childCount() - 1; i >= 0; --i) group->child(i)->destroy();
    const auto* am = AchievementManager::instance.get();
    // The height one row takes with its gap: 115 + 15 = 130 with the default sizes.
    const float step = rowSize + static_cast<float>(spaceSize);

    if (auto* layout = group->getComponent<engine::VerticalLayout>()) {
        layout->paddingTop = state == 0 ? offset + static_cast<float>(spaceSize) : offset;
        layout->spacing = static_cast<float>(spaceSize);
    }

    if (state == 0) {
        const std::size_t n = am ? am->dailyList.size() : 0;
        if (am)
            for (const Achievement& a : am->dailyList)
                createTableRow(group, a.id, a.name, a.description, state, a.achieved, a.goal, a.completed);
        // Three quests with the default sizes give 2 * 14 + 130 * 3 + 15 = 433. Without a manager
        // n is 0 and only the margins remain.
        setTableHeight(2 * offset + step * static_cast<float>(n) + static_cast<float>(spaceSize));
    } else {
        // Groups in the order their kinds first appear, entries in list order.
        std::vector<int> groups;
        // Stands in for the list when there is no manager; it must live as long as the reference
        // below.
        const std::vector<Achievement> none;
        const auto& list = am ? am->achievementList : none;
        // Entries with group ids 2, 1, 2 give the groups 2, 1.
        for (const Achievement& a : list)
            if (std::find(groups.begin(), groups.end(), a.groupId) == groups.end()) groups.push_back(a.groupId);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // The first group has its own template, matching the open state it gets below.
            const engine::ObjRef& tmpl = g == 0 ? accordionRowActive : accordionRow;
            if (!tmpl) continue;
            engine::Object* element = cloneUnder(tmpl, group);
            // A name of its own, so that each group has a path of its own.
            element->setName(tmpl->name() + std::to_string(groups[g]));
            auto* acc = element->getComponent<AchievementAccordionElement>();
            if (!acc) continue;
            if (acc->header) acc->header->text = textOr(achievementGroupKey(groups[g]), acc->header->text);
            // Without a separate panel the rows go straight into the element, whose own size is
            // then left alone further down.
            engine::Object* rows = acc->elementsPanel ? acc->elementsPanel.get() : element;
            int count = 0;
            for (const Achievement& a : list) {
                if (a.groupId != groups[g]) continue;
                createTableRow(rows, a.id, a.name, a.description, state, a.achieved, a.goal, a.completed);
                ++count;
            }
            acc->headerHeight = static_cast<float>(headerSize);
            // Four rows with the default sizes: 130 * 4 + 45 = 565.
            acc->expandedHeight = step * static_cast<float>(count) + static_cast<float>(headerSize);
            if (rows != element) rows->setSizeDelta({rows->sizeDelta().x, step * static_cast<float>(count)});
            // Must follow the two heights above, since setOpen copies one of them into the layout
            // element.
            acc->setOpen(g == 0);
            // Clicks were bound to the template's element; each group answers for itself.
            if (engine::Object* head = acc->header ? acc->header->object().parent() : nullptr)
                if (auto* b = head->getComponent<engine::Button>()) {
                    b->removeAllListeners();
                    // The weak-style check on r lets a click do nothing once a rebuild has
                    // destroyed the group.
                    b->addListener([r = engine::Ref<AchievementAccordionElement>(acc)] {
                        if (r) r->toggle();
                    });
                }
        }
        setTableHeight(2 * offset + step * static_cast<float>(list.size()));
    }
    if (auto* layout = group->getComponent<engine::VerticalLayout>()) layout->arrange();
    if (scrollView) scrollView->setVerticalNormalizedPosition(1);
}

// Returns null when the row template or the parent is missing. The clone's parts are found by
// child name, so the template's "name", "desc", "progress" and "action" must keep those names.
engine::Object* GenerateAchievementsTable::createTableRow(engine::Object* parent, int id, const std::string& name,
                                                          const std::string& desc, int /*state*/, int achieved,
                                                          int goal, bool completed) {
    if (!row || !parent) return nullptr;
    engine::Object* r = cloneUnder(row, parent);
    r->setName(row->name() + std::to_string(id));
    setLabel(r, "name", textOr(achievementTitleKey(id), name));
    setLabel(r, "desc", textOr(achievementDescKey(id), desc));
    setLabel(r, "progress", std::to_string(achieved) + "/" + std::to_string(goal));
    auto* entry = r->getComponent<AchievementRow>();
    // The button's handler reads this id through the entry when clicked.
    if (entry) entry->id = std::to_string(id);
    if (engine::Object* action = r->find("action"))
        if (auto* b = action->getComponent<engine::Button>()) {
            b->interactable = completed;
            // Listeners that came with the template are dropped, so a click asks for this row's
            // reward only.
            b->removeAllListeners();
            b->addListener([e = engine::Ref<AchievementRow>(entry)] {
                if (e) e->getReward();
            });
        }
    return r;
}

void GenerateAchievementsTable::remapRefs(const engine::CloneMap& m) {
    for (engine::ObjRef* r : {&accordionGroup, &accordionRow, &accordionRowActive, &row, &viewport}) r->remap(m);
    scrollView.remap(m);
}

// --- AchievementsPanel -------------------------------------------------------------------

void AchievementsPanel::onEnable() {
    // Looked up at each enabling; without a table the tabs are still coloured.
    GT = tablePanel ? tablePanel->getComponent<GenerateAchievementsTable>() : nullptr;
    refreshButtons();
}

void AchievementsPanel::refreshButtons() {
    auto look = [](const engine::ObjRef& button, const engine::Ref<engine::Label>& caption, const std::string& sprite,
                   engine::Color color) {
        if (button)
            if (auto* img = button->getComponent<engine::Image>()) img->sprite = sprite;
        if (caption) caption->color = color;
    };
    // Both tabs are first set inactive, then the current one is painted over, so no earlier
    // highlight remains.
    look(dailyButton, daily, deactiveSprite, deactiveColor);
    look(achiemementsButton, achiemements, deactiveSprite, deactiveColor);
    if (GameRecord::achState == AchievementStates::ACHIEVEMENTS) look(achiemementsButton, achiemements, activeSprite, activeColor);
    else if (GameRecord::achState == AchievementStates::DAILY) look(dailyButton, daily, activeSprite, activeColor);
    // The cast relies on DAILY being 0, which createAllRows takes as the daily list.
    if (GT) GT->createAllRows(static_cast<int>(GameRecord::achState));
}

void AchievementsPanel::dailyQuests() {
    // Set before the refresh, which reads it to choose the tab and the rows.
    GameRecord::achState = AchievementStates::DAILY;
    refreshButtons();
}

void AchievementsPanel::achievements() {
    GameRecord::achState = AchievementStates::ACHIEVEMENTS;
    refreshButtons();
}

// Resets the tab, so the next opening starts on the daily quests.
void AchievementsPanel::mainMenu() {
    GameRecord::achState = AchievementStates::DAILY;
    GameRecord::isBackClicked = true;
}

void AchievementsPanel::remapRefs(const engine::CloneMap& m) {
    tablePanel.remap(m);
    daily.remap(m);
    achiemements.remap(m);
    dailyButton.remap(m);
    achiemementsButton.remap(m);
    GT.remap(m);
}
