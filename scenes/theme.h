// The game's visual language: palette, type sizes and the sprites every screen draws
// with. Screens take their colours and shapes from here, never from literals of their own.
#pragma once

#include "platform/math.h"
#include "platform/ui.h"

#include <string>

namespace theme {

using engine::Color;

// The palettes. Every colour that carries meaning comes from the palette of the theme the
// player chose in the settings: the standard one, one safe for colour-blind eyes (hues
// from Okabe and Ito's set, accept and reject and the combo's bands apart in brightness
// too) and one of high contrast. A palette applies to the screens built after it is set.
struct Palette {
    Color background, backgroundDeep, panel, panelLight, card, ink, textLight, textMuted;
    Color accent, accentDark;   // primary actions, highlights
    Color good;                 // accepted, online
    Color bad;                  // rejected, errors
    Color cool;                 // secondary actions
    Color tile, tileEdge;
    Color felt;                 // the table's felt
    Color inkMuted;             // secondary text on cards
    Color cardLine;             // rules and wells on cards
    Color chip;                 // translucent chips on the ground
    Color iconButton;           // round icon buttons
    // The combo bar's bands, from an empty bar to a full one, and while it is held.
    Color comboLow, comboMid, comboHigh, comboHeld;
};

enum class ThemeKind { Standard = 0, ColourSafe = 1, HighContrast = 2 };
inline constexpr int kThemeCount = 3;

// Palette: a deep night-blue ground, warm tiles, one bright accent per meaning.
inline constexpr Palette kStandardPalette{
    .background = Color::hex(0x14213d), .backgroundDeep = Color::hex(0x0b132b), .panel = Color::hex(0x1f2e4d),
    .panelLight = Color::hex(0x2b3d63), .card = Color::hex(0xf7f3e9), .ink = Color::hex(0x1b1b2f),
    .textLight = Color::hex(0xf5f7fa), .textMuted = Color::hex(0xa9b4c8), .accent = Color::hex(0xfca311),
    .accentDark = Color::hex(0xd9860a), .good = Color::hex(0x2ec4b6), .bad = Color::hex(0xe63946),
    .cool = Color::hex(0x4ea8de), .tile = Color::hex(0xfff4d6), .tileEdge = Color::hex(0xe0c48a),
    .felt = Color::hex(0x1d6b52), .inkMuted = Color::hex(0x5b6275), .cardLine = Color::hex(0xe6dfcc),
    .chip = Color::hex(0x0f1a33, 0.72f), .iconButton = Color::hex(0x2f4474),
    .comboLow = Color::hex(0xe63946), .comboMid = Color::hex(0xfca311), .comboHigh = Color::hex(0x2ec4b6),
    .comboHeld = Color::hex(0x4ea8de)};

// The same ground; accepted is sky blue and bright, rejected a dark vermilion, and the
// combo runs dark to light (vermilion, orange, yellow).
inline constexpr Palette kColourSafePalette{
    .background = Color::hex(0x14213d), .backgroundDeep = Color::hex(0x0b132b), .panel = Color::hex(0x1f2e4d),
    .panelLight = Color::hex(0x2b3d63), .card = Color::hex(0xf7f3e9), .ink = Color::hex(0x1b1b2f),
    .textLight = Color::hex(0xf5f7fa), .textMuted = Color::hex(0xb4bfd2), .accent = Color::hex(0xe69f00),
    .accentDark = Color::hex(0xb87f00), .good = Color::hex(0x56b4e9), .bad = Color::hex(0xa84300),
    .cool = Color::hex(0x56b4e9), .tile = Color::hex(0xfff4d6), .tileEdge = Color::hex(0xd9c08e),
    .felt = Color::hex(0x0f3d30), .inkMuted = Color::hex(0x4f5669), .cardLine = Color::hex(0xe6dfcc),
    .chip = Color::hex(0x0f1a33, 0.8f), .iconButton = Color::hex(0x2f4474),
    .comboLow = Color::hex(0xa84300), .comboMid = Color::hex(0xe69f00), .comboHigh = Color::hex(0xf0e442),
    .comboHeld = Color::hex(0x56b4e9)};

// Black ground, white text and cards, yellow actions.
inline constexpr Palette kHighContrastPalette{
    .background = Color::hex(0x000000), .backgroundDeep = Color::hex(0x000000), .panel = Color::hex(0x0d0d0d),
    .panelLight = Color::hex(0x2a2a2a), .card = Color::hex(0xffffff), .ink = Color::hex(0x000000),
    .textLight = Color::hex(0xffffff), .textMuted = Color::hex(0xe0e0e0), .accent = Color::hex(0xffd500),
    .accentDark = Color::hex(0xc9a800), .good = Color::hex(0x7fdbff), .bad = Color::hex(0xb00020),
    .cool = Color::hex(0x4da3ff), .tile = Color::hex(0xffffff), .tileEdge = Color::hex(0x9a9a9a),
    .felt = Color::hex(0x00261c), .inkMuted = Color::hex(0x333333), .cardLine = Color::hex(0x777777),
    .chip = Color::hex(0x000000, 0.92f), .iconButton = Color::hex(0x1a1a1a),
    .comboLow = Color::hex(0xb00020), .comboMid = Color::hex(0xff9f1a), .comboHigh = Color::hex(0xffffff),
    .comboHeld = Color::hex(0x4da3ff)};

[[nodiscard]] constexpr const Palette& paletteOf(ThemeKind k) {
    switch (k) {
    case ThemeKind::ColourSafe: return kColourSafePalette;
    case ThemeKind::HighContrast: return kHighContrastPalette;
    case ThemeKind::Standard: break;
    }
    return kStandardPalette;
}

// WCAG 2's contrast ratio of two opaque colours (1 to 21) and the relative luminance it
// is computed from.
[[nodiscard]] float relativeLuminance(Color c);
[[nodiscard]] float contrastRatio(Color a, Color b);

// The palette in force; the names below read it.
inline Palette current = kStandardPalette;

// Sets the palette of a theme and the text size (1 normal, larger above) for the screens
// built from now on; an unknown kind is the standard theme.
void applyLook(int themeKind, bool largeText);
// The stored choice ("theme", "largeText"), applied.
void applyStoredLook();
inline constexpr float kLargeTextScale = 1.25f;

inline const Color& kBackground = current.background;
inline const Color& kBackgroundDeep = current.backgroundDeep;
inline const Color& kPanel = current.panel;
inline const Color& kPanelLight = current.panelLight;
inline const Color& kCard = current.card;
inline const Color& kInk = current.ink;
inline const Color& kTextLight = current.textLight;
inline const Color& kTextMuted = current.textMuted;
inline const Color& kAccent = current.accent;
inline const Color& kAccentDark = current.accentDark;
inline const Color& kGood = current.good;
inline const Color& kBad = current.bad;
inline const Color& kCool = current.cool;
inline const Color& kTile = current.tile;
inline const Color& kTileEdge = current.tileEdge;
inline const Color& kFelt = current.felt;
inline const Color& kInkMuted = current.inkMuted;
inline const Color& kCardLine = current.cardLine;
inline const Color& kChip = current.chip;
inline const Color& kIconButton = current.iconButton;
inline const Color& kComboLow = current.comboLow;
inline const Color& kComboMid = current.comboMid;
inline const Color& kComboHigh = current.comboHigh;
inline const Color& kComboHeld = current.comboHeld;
inline constexpr Color kShade = Color(0, 0, 0, 0.5f);
inline constexpr Color kDim = Color::hex(0x050a18, 0);      // popup backdrop, faded in to half
inline constexpr Color kCover = Color::hex(0x050a18, 0.78f);// loading overlay
inline constexpr Color kGlowWarm = Color::hex(0xfca311, 0.16f);
inline constexpr Color kGlowCool = Color::hex(0x4ea8de, 0.30f);

// Type sizes in canvas units (the canvas is 1600 x 900).
inline constexpr float kTitle = 64;
inline constexpr float kHeading = 44;
inline constexpr float kBody = 32;
inline constexpr float kSmall = 24;
inline constexpr float kCaption = 22;

// Layout of the 1600 x 900 canvas.
inline constexpr float kCanvasW = 1600;
inline constexpr float kCanvasH = 900;
inline constexpr float kMargin = 40;          // from the canvas edge to the nearest control
inline constexpr float kTopBarY = 375;        // centre line of the top bar
inline constexpr float kPrimaryH = 124;       // the main call to action
inline constexpr float kSecondaryH = 96;
inline constexpr float kRoundButton = 104;    // diameter of round icon buttons
inline constexpr float kBackButton = 88;
inline constexpr float kBgOverscan = 1800;    // the background is wider than the canvas: it drifts

// Sprite names.
inline const std::string kRound = "round";        // rounded rectangle, 24-unit corners
inline const std::string kRoundSmall = "round8";  // 8-unit corners
inline const std::string kPill = "pill";          // fully rounded ends
inline const std::string kCircle = "circle";
inline const std::string kTileFace = "tileFace";  // a letter tile with its lower edge
inline const std::string kCardShadow = "cardShadow";
inline const std::string kGlow = "glow";
inline const std::string kFlagTR = "flagTR";
inline const std::string kFlagEN = "flagEN";
inline const std::string kRoundLarge = "round32";  // 32-unit corners: cards and dialogs
inline const std::string kButtonFace = "buttonFace";  // a pill with a darker lower lip
inline const std::string kRoundFace = "roundFace";    // a disc with a darker lower lip
// The same faces greyed out: the offline menu's controls that need the network.
inline const std::string kButtonFaceOffline = "buttonFaceOffline";
inline const std::string kRoundFaceOffline = "roundFaceOffline";
// Sign-in method buttons in their own colours (drawn untinted): a plain one, and one whose
// method is linked, in the "good" colour with a check mark at its right end.
inline const std::string kMethodFace = "methodFace";
inline const std::string kLinkedFace = "linkedFace";
inline const std::string kSoftShadow = "softShadow";  // a blurred rounded shadow
inline const std::string kPillShadow = "pillShadow";  // the same under a pill
inline const std::string kRing = "ring";
inline const std::string kSpinner = "spinner";        // three quarters of a ring
inline const std::string kDot = "dot";                // small status dot with a halo
// An on/off switch (2:1): a green track with the knob on the right, or a grey one with it
// on the left.
inline const std::string kSwitchOn = "switchOn";
inline const std::string kSwitchOff = "switchOff";
// Tabs: the one shown stands out in the accent colour, the other sits back.
inline const std::string kTabActive = "tabActive";
inline const std::string kTabInactive = "tabInactive";
// Icons, drawn in white in their unit box and tinted by the image.
inline const std::string kIconPerson = "iconPerson";
inline const std::string kIconPodium = "iconPodium";
inline const std::string kIconPower = "iconPower";
inline const std::string kIconLock = "iconLock";
inline const std::string kIconVideo = "iconVideo";
inline const std::string kIconInvite = "iconInvite";
inline const std::string kIconGift = "iconGift";
inline const std::string kIconBack = "iconBack";
inline const std::string kIconClock = "iconClock";
inline const std::string kIconInfinity = "iconInfinity";

// The jokers' round faces with their icon drawn in, in each joker's hue: available, in
// force and used up. The doubling is orange, the hold blue, the letter joker teal.
inline const std::string kJoker2xReady = "joker2xReady";
inline const std::string kJoker2xActive = "joker2xActive";
inline const std::string kJoker2xUsed = "joker2xUsed";
inline const std::string kJokerLockReady = "jokerLockReady";
inline const std::string kJokerLockActive = "jokerLockActive";
inline const std::string kJokerLockUsed = "jokerLockUsed";
inline const std::string kJokerTileReady = "jokerTileReady";
inline const std::string kJokerTileActive = "jokerTileActive";
inline const std::string kJokerTileUsed = "jokerTileUsed";
// Icons of the tips.
inline const std::string kIconBar = "iconBar";
inline const std::string kIconDouble = "iconDouble";
inline const std::string kIconWild = "iconWild";
inline const std::string kIconBin = "iconBin";
inline const std::string kIconLetters = "iconLetters";

// Symbol glyphs of the "symbol" font (DejaVu Sans) used as icons.
inline const std::string kGlyphPlay = "\u25B6";
inline const std::string kGlyphStar = "\u2605";
inline const std::string kGlyphGear = "\u2699";
inline const std::string kGlyphCheck = "\u2714";
inline const std::string kGlyphCross = "\u2716";
inline const std::string kGlyphSpark = "\u2726";
inline const std::string kGlyphBolt = "\u26A1";

// Registers the sprites above; safe to call more than once.
void registerSprites();

} // namespace theme
