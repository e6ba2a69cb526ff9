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
inline constexpr Color kShade = Color(0, 0, 0, 0.5f);

// Type sizes in canvas units (the canvas is 1600 x 900).
inline constexpr float kTitle = 64;
inline constexpr float kHeading = 44;
inline constexpr float kBody = 32;
inline constexpr float kSmall = 24;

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

// Registers the sprites above; safe to call more than once.
void registerSprites();

} // namespace theme
