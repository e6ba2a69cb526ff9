// The rule a player's display name keeps, shared by the game server, which enforces it,
// and the game, whose name field takes no more than it allows and whose message names it.
#pragma once

// Characters (code points) of a display name.
inline constexpr int kMinNameLength = 3;
inline constexpr int kMaxNameLength = 16;
