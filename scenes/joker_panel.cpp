// The joker panel of the menu scene: the player's stock, the daily reward chain and the
// rewarded video that earns a joker pack. Also the stock display it shares with the main
// menu's top bar, and the video control's pictures in each language.
#include "ads/ad_script.h"
#include "game_core/popup_message_manager.h"
#include "localization/localization_manager.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/joker_panel.h"

#include "platform/platform.h"

namespace scenes {

namespace {

using build::Object;
using build::style;
using build::Vec2;
using engine::Color;

const std::string kVideoTR = "videoJokerTR", kVideoOffTR = "videoJokerOffTR";
const std::string kVideoEN = "videoJokerEN", kVideoOffEN = "videoJokerOffEN";

// A text of a language's table, whatever language is loaded now.
std::string textIn(const std::string& lang, const std::string& key) {
    const auto table = engine::platform().loadText("localizedText_" + lang);
    if (!table) return key;
    const TextTableParse parsed = parseTextTable(*table);
    const auto it = parsed.items.find(key);
    return it == parsed.items.end() ? key : it->second;
}

// The video control as a picture with its words: a pill with the video icon and the
// caption of each language, lit or greyed.
void registerVideoSprites() {
    using Shape = engine::SpriteShape;
    const auto shape = [](Shape::Kind k, float x, float y, float w, float h, Color c, float radius = 0) {
        Shape s;
        s.kind = k;
        s.x = x, s.y = y, s.w = w, s.h = h;
        s.color = c;
        s.radius = radius;
        return s;
    };
    const auto picture = [&](const std::string& caption, Color face, Color lip, Color ink) {
        engine::SpriteDef d;
        d.shapes.push_back(shape(Shape::Kind::RoundRect, 0, 0, 1, 1, lip, 1000));
        d.shapes.push_back(shape(Shape::Kind::RoundRect, 0, 0.09f, 1, 0.91f, face, 1000));
        d.shapes.push_back(shape(Shape::Kind::RoundRect, 0.08f, 0.34f, 0.09f, 0.38f, ink, 5));
        Shape lens;
        lens.kind = Shape::Kind::Polygon;
        lens.points = {{0.175f, 0.53f}, {0.22f, 0.68f}, {0.22f, 0.38f}};
        lens.color = ink;
        d.shapes.push_back(lens);
        Shape words = shape(Shape::Kind::Text, 0.25f, 0.33f, 0.69f, 0.4f, ink);
        words.text = caption;
        words.bold = true;
        d.shapes.push_back(words);
        return d;
    };
    for (const auto& [lang, on, off] : {std::tuple{"tr", kVideoTR, kVideoOffTR}, std::tuple{"en", kVideoEN, kVideoOffEN}}) {
        const std::string caption = textIn(lang, "menu_watch_video");
        engine::registerSprite(on, picture(caption, theme::kGood, Color::hex(0x1f8f85), theme::kTextLight));
        engine::registerSprite(off, picture(caption, theme::kCardLine, Color::hex(0xcfc6b0), theme::kInkMuted));
    }
}

void dailyChain(Object* card) {
    using namespace build;
    localLabel(card, "DailyCaption", "joker_panel_daily", {600, 40}, {0, -14}, style(theme::kSmall, theme::kInkMuted, true));
    Object* group = rect(card, "Gunluk", {860, 120}, {0, -96});
    for (int day = 1; day <= 5; ++day) {
        ButtonStyle st;
        st.fill = theme::kAccent;
        st.textColor = theme::kInk;
        st.textSize = theme::kCaption;
        st.sprite = theme::kRoundLarge;
        Object* b = textButton(group, std::to_string(day), "joker_panel_day_" + std::to_string(day), {150, 112},
                               {(day - 3) * 170.f, 0}, [] { showLocalisedMessage("joker_panel_daily_today"); }, st);
        b->find("Text")->setAnchoredPosition({0, -30});
        // A glyph, so that it greys with the caption on the days that cannot be pressed.
        glyph(b, "Gift", theme::kGlyphSpark, 36, {0, 18}, theme::kInk);
        auto* look = b->addComponent<ButtonLook>();
        look->fill = theme::kAccent;
        look->text = theme::kInk;
        look->disabledFill = theme::kCardLine;
        look->disabledText = theme::kInkMuted;
    }
}

void videoRow(Object* card, AddJokerPack* pack) {
    using namespace build;
    Object* row = rect(card, "Video", {520, 96}, {0, -236});
    // Beneath the control: what the player reads while no video is ready.
    localLabel(row, "NoVideo", "popup_no_video_text", {440, 80}, {0, 0}, style(theme::kSmall, theme::kInkMuted));
    Object* button = rect(row, "VideoButton", {460, 96}, {0, 0});
    image(button, {1, 1, 1, 1}, kVideoTR, true);
    auto* b = button->addComponent<engine::Button>();
    b->disabledTint = {1, 1, 1, 1};
    b->addListener(on(pack, &AddJokerPack::addPack));
    auto* localized = button->addComponent<LocalizedAdsButton>();
    localized->activeSpriteTR = kVideoTR;
    localized->disabledSpriteTR = kVideoOffTR;
    localized->activeSpriteEN = kVideoEN;
    localized->disabledSpriteEN = kVideoOffEN;
    row->addComponent<CheckVideoJoker>()->jokerButton = button;
}

} // namespace

Object* jokerStock(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color fill, Color ink) {
    using namespace build;
    Object* tray = panel(parent, name, size, pos, fill, theme::kPill);
    auto* show = tray->addComponent<ShowJokerCount>();
    const float step = size.x * 0.32f;
    const auto counter = [&](const std::string& counterName, float x, const std::string& face) {
        Object* j = rect(tray, counterName, {140, 70}, {x, 0});
        TextStyle count = style(32, ink, true);
        count.align = engine::Align::Left;
        Object* c = label(j, "Count", "0", {70, 50}, {38, 0}, count);
        // Under the label, so that the face goes with the count when an unlimited period
        // takes their place.
        image(rect(c, "Badge", {58, 58}, {-72, 0}), {1, 1, 1, 1}, face);
        return c->getComponent<engine::Label>();
    };
    show->JLock = counter("J1", -step, theme::kJokerLockReady);
    show->J2x = counter("J2", 0, theme::kJoker2xReady);
    show->JTile = counter("J3", step, theme::kJokerTileReady);

    Object* left = label(tray, "RemainingTime", "00:00", {150, 56}, {-10, 0}, style(34, ink, true));
    show->remainingTime = left->getComponent<engine::Label>();
    show->clockIcon = icon(tray, "ClockIcon", theme::kIconClock, {44, 44}, {-130, 0}, theme::kAccent);
    show->infIcon = icon(tray, "InfIcon", theme::kIconInfinity, {66, 34}, {120, 0}, theme::kGood);
    for (Object* o : {left, show->clockIcon.get(), show->infIcon.get()}) o->setActive(false);
    return tray;
}

Object* buildJokerPanel(Object* canvas, AddJoker* add, AddJokerPack* pack) {
    using namespace build;
    registerVideoSprites();
    Object* root = fill(canvas, "JokerPanel");
    // The dimmer catches every press, so the menu below is out of reach.
    image(root, Color::hex(0x050a18, 0.6f), "", true);
    Object* c = card(root, "Dialog", {980, 660}, {0, -20});

    Object* badge = rect(c, "Badge", {112, 112}, {0, 330});
    image(rect(badge, "Rim", {132, 132}, {}), theme::kCard, theme::kCircle);
    image(rect(badge, "Disc", {112, 112}, {}), theme::kGood, theme::kCircle);
    icon(badge, "Icon", theme::kIconGift, {52, 52}, {0, 2});

    localLabel(c, "Title", "joker_panel_title", {800, 64}, {0, 224}, style(theme::kHeading, theme::kInk, true));
    localLabel(c, "StockCaption", "joker_panel_your_jokers", {600, 40}, {0, 160}, style(theme::kSmall, theme::kInkMuted, true));
    jokerStock(c, "Stock", {560, 88}, {0, 96}, theme::kCardLine, theme::kInk);
    dailyChain(c);
    videoRow(c, pack);

    Object* close = rect(c, "CloseButton", {76, 76}, {436, 276});
    image(close, theme::kCardLine, theme::kCircle, true);
    close->addComponent<engine::Button>()->addListener(on(add, &AddJoker::addJokerPanelDeactivate));
    glyph(close, "Icon", theme::kGlyphCross, 30, {0, 1}, theme::kInkMuted);

    add->addJokerPanel = root;
    root->setActive(false);
    return root;
}

} // namespace scenes
