// The picture pager, the tutorial's short form: TutorialPanel pages through pictures, each
// moved by a PictureAnimator through its integer "state"; finishing it starts an online
// game at once.
#pragma once

#include "platform/engine.h"
#include "platform/tween.h"

#include <string_view>
#include <vector>

// The animator of one picture. States: 2 shown (arriving forward, from the right), 0
// hidden (left forward, to the left, or not shown yet), 1 leaving backward (to the right),
// 3 arriving backward (from the left).
class PictureAnimator : public engine::Behaviour<PictureAnimator> {
public:
    enum State { HIDDEN = 0, LEAVING_BACK = 1, SHOWN = 2, ARRIVING_BACK = 3 };
    static constexpr float kTravel = 760;  // canvas units from the centre to out of view
    static constexpr float kTime = 0.32f;

    // The one parameter is "state"; another name changes nothing.
    void setInteger(std::string_view name, int value);
    [[nodiscard]] int getInteger(std::string_view name) const;

    void onDisable() override;

private:
    void moveTo(float from, float to, bool hideAtEnd);
    int state_ = -1;  // none yet: a first HIDDEN takes the picture out of view at once
    engine::TweenHandle move_;
};

class TutorialPanel : public engine::Behaviour<TutorialPanel> {
public:
    std::vector<engine::ObjRef> imageArray;
    int currentIndex = 0;

    void onEnable() override;
    void nextImage();
    void preImage();
    void finishTutorial();

    void remapRefs(const engine::CloneMap& m) override {
        for (auto& r : imageArray) r.remap(m);
    }

private:
    void setState(int index, int state) const;
};
