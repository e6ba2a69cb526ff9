// The game's visual language: palette, type sizes and the sprites every screen draws
// with. Screens take their colours and shapes from here, never from literals of their own.
#pragma once

#include "platform/math.h"
#include "platform/ui.h"

#include <string>

namespace theme {

using engine::Color;

// Palette: a deep night-blue ground, warm tiles, one bright accent per meaning.
inline constexpr Color kBackground = Color::hex(0x14213d);
inline constexpr Color kBackgroundDeep = Color::hex(0x0b132b);
inline constexpr Color kPanel = Color::hex(0x1f2e4d);
inline constexpr Color kPanelLight = Color::hex(0x2b3d63);
inline constexpr Color kCard = Color::hex(0xf7f3e9);
inline constexpr Color kInk = Color::hex(0x1b1b2f);
inline constexpr Color kTextLight = Color::hex(0xf5f7fa);
inline constexpr Color kTextMuted = Color::hex(0xa9b4c8);
inline constexpr Color kAccent = Color::hex(0xfca311);      // primary actions, highlights
inline constexpr Color kAccentDark = Color::hex(0xd9860a);
inline constexpr Color kGood = Color::hex(0x2ec4b6);        // accepted, online
inline constexpr Color kBad = Color::hex(0xe63946);         // rejected, errors
inline constexpr Color kCool = Color::hex(0x4ea8de);        // secondary actions
inline constexpr Color kTile = Color::hex(0xfff4d6);
inline constexpr Color kTileEdge = Color::hex(0xe0c48a);
inline constexpr Color kFelt = Color::hex(0x1d6b52);        // the table's felt
inline constexpr Color kShade = Color(0, 0, 0, 0.5f);
inline constexpr Color kInkMuted = Color::hex(0x5b6275);    // secondary text on cards
inline constexpr Color kCardLine = Color::hex(0xe6dfcc);    // rules and wells on cards
inline constexpr Color kChip = Color::hex(0x0f1a33, 0.72f); // translucent chips on the ground
inline constexpr Color kIconButton = Color::hex(0x2f4474);  // round icon buttons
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
