// The house adverts' looks: the banner strip, the interstitial card and the rewarded
// video, drawn like the rest of the game. The advertising network builds them on its
// layer and drives their countdowns and close controls.
#include "localization/localization_manager.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"

#include <cmath>

namespace scenes {

namespace {

using build::Object;
using build::style;
using build::Vec2;
using engine::Color;
namespace ads = engine::ads;

// The tiles of the logo bob one after the other, in real time: adverts run whatever the
// game's clock does.
class TileDance : public engine::Behaviour<TileDance> {
public:
    float height = 14;
    void update() override {
        const double t = engine::time().unscaledTime;
        int i = 0;
        for (const auto& c : object().children()) {
            const float base = c->anchoredPosition().x;
            // Negative halves of the sine are cut to 0, so a tile rests for half of its cycle of
            // about 1.96 s (2 pi / 3.2). Each tile trails the one before by 0.7 / 3.2, about 0.22
            // s. The y is overwritten, not added to, so the children must be laid out at y = 0.
            const float y = height * static_cast<float>(std::max(0.0, std::sin(t * 3.2 - i * 0.7)));
            c->setAnchoredPosition({base, y});
            ++i;
        }
    }
};

// The video's progress: the bar fills as the network's countdown runs.
class VideoProgress : public engine::Behaviour<VideoProgress> {
public:
    void update() override {
        auto* img = getComponent<engine::Image>();
        const auto& net = ads::network();
        const double length = net.settings.videoSeconds;
        auto& video = ads::network().rewardedVideo();
        if (!img || length <= 0) return;
        // With 30 s in all and 12 left, 1 - 12 / 30 fills 0.6 of the bar; a video that is not
        // showing counts as full.
        img->fillAmount = video.showing() ? static_cast<float>(1 - video.remaining() / length) : 1.f;
    }
};

// The small chip that says an advert is an advert (and a test one, on a test device).
void adChip(Object* parent, Vec2 pos, bool test) {
    using namespace build;
    // The test caption gets a wider chip, 220 against 130, and the label keeps 10 units free at
    // both ends.
    Object* chip = panel(parent, "AdChip", {test ? 220.f : 130.f, 40}, pos, theme::kPanelLight, theme::kPill);
    localLabel(chip, "Text", test ? "ad_test" : "ad_label", {test ? 200.f : 110.f, 34}, {0, 1},
               style(theme::kCaption - 2, theme::kTextLight, true));
}

Object* closeControl(Object* parent, Vec2 pos) {
    using namespace build;
    Object* close = rect(parent, "CloseButton", {84, 84}, pos);
    image(close, theme::kIconButton, theme::kRoundFace, true);
    // The button gets no listener here; the card hands it to the network, which drives it.
    close->addComponent<engine::Button>();
    glyph(close, "Icon", theme::kGlyphCross, 32, {0, 3});
    return close;
}

Object* countdownChip(Object* parent, Vec2 pos) {
    using namespace build;
    Object* chip = rect(parent, "Countdown", {84, 84}, pos);
    image(chip, theme::kChip, theme::kCircle);
    image(rect(chip, "Ring", {84, 84}, {}), theme::kAccent, theme::kRing);
    text(chip, "", style(34, theme::kTextLight, true));
    return chip;
}

Object* logoTiles(Object* parent, Vec2 pos, float size) {
    // The tiles stand 1.12 sizes apart, so three span 3.24 sizes and fit the 3.4 of the row. At
    // size 130 they sit at -145.6, 0 and 145.6. They are direct children of the row because
    // TileDance moves an object's own children.
    Object* row = build::rect(parent, "Tiles", {size * 3.4f, size * 1.2f}, pos);
    const char* letters[] = {"Q", "O", "R"};
    const int values[] = {10, 2, 1};
    for (int i = 0; i < 3; ++i)
        build::tile(row, letters[i], letters[i], values[i], {size, size}, {(i - 1) * size * 1.12f, 0});
    return row;
}

ads::Card banner(Object* root, const ads::AdInfo& info) {
    using namespace build;
    ads::Card c;
    Object* strip = panel(root, "Strip", {640, 100}, {0, -56}, theme::kPanel, theme::kRound);
    Object* offer = rect(strip, "Offer", {640, 100}, {});
    // Full transparency hides this image while it still gives the button an area over the whole
    // strip.
    image(offer, {1, 1, 1, 0}, "", true);
    offer->addComponent<engine::Button>();
    logoTiles(strip, {-240, 0}, 52);
    TextStyle st = style(theme::kSmall, theme::kTextLight, true);
    st.align = engine::Align::Left;
    localLabel(strip, "Text", "ad_banner_text", {380, 80}, {74, 0}, st);
    adChip(strip, {250, 36}, info.test);
    // Only the offer is set; the banner has no close control, countdown or finished note.
    c.offer = offer;
    return c;
}

ads::Card interstitial(Object* root, const ads::AdInfo& info) {
    using namespace build;
    ads::Card c;
    image(root, Color::hex(0x050a18, 0.88f), "", true);
    Object* k = card(root, "Card", {1060, 660}, {0, -10});
    Object* hero = panel(k, "Hero", {1000, 300}, {0, 150}, theme::kBackground, theme::kRoundLarge);
    image(rect(hero, "Glow", {700, 300}, {}), theme::kGlowWarm, theme::kGlow);
    logoTiles(hero, {0, 10}, 130)->addComponent<TileDance>();
    adChip(k, {-400, 272}, info.test);
    localLabel(k, "Title", "ad_interstitial_title", {900, 64}, {0, -52}, style(theme::kHeading, theme::kInk, true));
    localLabel(k, "Text", "ad_interstitial_text", {880, 90}, {0, -128}, style(theme::kBody, theme::kInkMuted));
    c.offer = textButton(k, "Offer", "ad_interstitial_offer", {380, 92}, {0, -242}, nullptr, build::primaryStyle(theme::kBody));
    c.closeButton = closeControl(root, {700, 370});
    // The countdown stands exactly where the close control does, so one can replace the other
    // without a shift in layout.
    c.countdown = countdownChip(root, {700, 370});
    return c;
}

ads::Card video(Object* root, const ads::AdInfo& info) {
    using namespace build;
    ads::Card c;
    image(root, theme::kBackgroundDeep, "", true);
    Object* screen = panel(root, "Screen", {1240, 560}, {0, 40}, theme::kBackground, theme::kRoundLarge);
    image(rect(screen, "Glow", {900, 560}, {}), theme::kGlowCool, theme::kGlow);
    logoTiles(screen, {0, 70}, 150)->addComponent<TileDance>();
    localLabel(screen, "Title", "ad_video_title", {1000, 70}, {0, -120}, style(theme::kHeading, theme::kTextLight, true));
    localLabel(screen, "Text", "ad_video_text", {1000, 50}, {0, -186}, style(theme::kBody, theme::kTextMuted));
    adChip(screen, {-520, 236}, info.test);

    Object* bar = rect(root, "Progress", {1240, 14}, {0, -278});
    image(bar, theme::kPanelLight, theme::kPill);
    auto* fill = image(rect(bar, "Fill", {1240, 14}, {}), theme::kAccent, theme::kPill);
    fill->fill = engine::Image::Fill::Horizontal;
    fill->fillAmount = 0;
    // VideoProgress looks for the Image on its own object, so it has to sit on the fill and not on
    // the bar behind it.
    fill->object().addComponent<VideoProgress>();

    // The caption goes with the seconds when the video has ended.
    c.countdown = countdownChip(root, {700, 370});
    TextStyle cap = style(theme::kSmall, theme::kTextMuted, true);
    cap.align = engine::Align::Right;
    // As a child of the chip, the caption is placed from the chip's centre: -260 plus half of 400
    // ends it at -60, 18 units left of the chip's edge at -42.
    localLabel(c.countdown.get(), "Caption", "ad_video_reward_in", {400, 40}, {-260, 0}, cap);
    // Here the close control is on the left, apart from the countdown, so both can be on show
    // together.
    c.closeButton = closeControl(root, {-700, 370});

    Object* done = panel(root, "Finished", {760, 76}, {0, -356}, theme::kGood, theme::kPill);
    glyph(done, "Check", theme::kGlyphCheck, 34, {-330, 2}, theme::kInk);
    localLabel(done, "Text", "ad_video_reward_earned", {640, 60}, {24, 0}, style(theme::kSmall, theme::kInk, true));
    c.finished = done;
    // The offer reaches from 490 to 750 and the finished note ends at 380, so both fit side by
    // side.
    c.offer = textButton(root, "Offer", "ad_interstitial_offer", {260, 70}, {620, -360}, nullptr, build::quietStyle(theme::kSmall));
    return c;
}

} // namespace

ads::Views houseAdverts() {
    // The order matters: the builders are matched to the fields of ads::Views by position.
    return {banner, interstitial, video};
}

} // namespace scenes
