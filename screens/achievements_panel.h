// The achievements screen: two tabs, the daily quests as a flat list of rows and the
// achievements in collapsible groups by condition kind (the first group open). Each row
// shows title, description, progress and a reward button that works only for a completed
// entry. The tab shown is the game record's achState.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

class GenerateAchievementsTable;

// One entry row; its action button asks for the entry's reward.
class AchievementRow : public engine::Behaviour<AchievementRow> {
public:
    std::string id;
    void getReward();
};

// A group of rows under a header that opens and closes it; in its accordion one group is
// open at a time.
class AchievementAccordionElement : public engine::Behaviour<AchievementAccordionElement> {
public:
    engine::Ref<engine::Label> header;
    engine::ObjRef elementsPanel;
    // The group's height when open; closed it is the header's.
    float expandedHeight = 0;
    float headerHeight = 45;
    bool isOpen = false;

    void setOpen(bool open);
    // Bound to the header: opens this group and closes the others, or closes it.
    void toggle();

    void remapRefs(const engine::CloneMap& m) override {
        header.remap(m);
        elementsPanel.remap(m);
    }
};

class GenerateAchievementsTable : public engine::Behaviour<GenerateAchievementsTable> {
public:
    engine::ObjRef accordionGroup;
    engine::ObjRef accordionRow, accordionRowActive;
    engine::ObjRef row;
    engine::ObjRef viewport;
    engine::Ref<engine::ScrollView> scrollView;
    float rowSize = 115;
    float offset = 14;
    int spaceSize = 15;
    int headerSize = 45;

    // state: 0 the daily quests, anything else the achievements.
    void createAllRows(int state);
    engine::Object* createTableRow(engine::Object* parent, int id, const std::string& name, const std::string& desc,
                                   int state, int achieved, int goal, bool completed);

    void remapRefs(const engine::CloneMap& m) override;

private:
    void setTableHeight(float h) const;
};

class AchievementsPanel : public engine::Behaviour<AchievementsPanel> {
public:
    engine::ObjRef tablePanel;
    engine::Ref<engine::Label> daily, achiemements;
    engine::ObjRef dailyButton, achiemementsButton;
    std::string deactiveSprite, activeSprite;
    engine::Color deactiveColor{1, 1, 1, 1}, activeColor{1, 1, 1, 1};
    engine::Ref<GenerateAchievementsTable> GT;

    // Showing the screen.
    void onEnable() override;

    void dailyQuests();
    void achievements();
    void mainMenu();
    void refreshButtons();

    void remapRefs(const engine::CloneMap& m) override;
};

// The text-table keys of an entry's title and description, and of a group's header.
[[nodiscard]] std::string achievementTitleKey(int id);
[[nodiscard]] std::string achievementDescKey(int id);
[[nodiscard]] std::string achievementGroupKey(int groupId);
