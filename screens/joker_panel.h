// The jokers outside the game: the stock chip's counts (or the time left of an unlimited
// period), the joker panel with its daily buttons, and the rewarded video that earns a
// joker pack.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

// The counts of the three kinds, or during an infinite-joker period its time left.
class ShowJokerCount : public engine::Behaviour<ShowJokerCount> {
public:
    engine::Ref<engine::Label> J2x, JLock, JTile;
    engine::Ref<engine::Label> remainingTime;
    engine::ObjRef clockIcon, infIcon;

    void onEnable() override { refresh(); }
    void update() override { refresh(); }
    void refresh();

    // "hh:mm" of a period: hours within a day, the seconds taken to the nearest whole
    // one (halves to even).
    [[nodiscard]] static std::string clockText(float seconds);

    void remapRefs(const engine::CloneMap& m) override;
};

// The joker panel: the daily buttons "1" to "5" of the group "Gunluk", of which only the
// day of the login chain can be pressed.
class AddJoker : public engine::Behaviour<AddJoker> {
public:
    engine::ObjRef addJokerPanel;

    void start() override;
    // Only the day of the login chain can be pressed.
    void markToday();
    void addJokerPanelActivate();
    void addJokerPanelDeactivate();
    void remapRefs(const engine::CloneMap& m) override { addJokerPanel.remap(m); }
};

// The video-joker control: a rewarded video when one has loaded, else the popup that
// says there is none.
class AddJokerPack : public engine::Behaviour<AddJokerPack> {
public:
    engine::ObjRef jokerButton;

    void addPack();
    void remapRefs(const engine::CloneMap& m) override { jokerButton.remap(m); }
};

// Shows the video-joker control while a rewarded video is ready, following the advert
// component.
class CheckVideoJoker : public engine::Behaviour<CheckVideoJoker> {
public:
    engine::ObjRef jokerButton;

    void start() override;
    void update() override;
    void OnAdVideoLoadedHandle();
    void OnAdVideoShowedHandle();
    void remapRefs(const engine::CloneMap& m) override { jokerButton.remap(m); }

private:
    bool ready_ = false;
};
