// The pace of play that the rules rest on: how the letter queue deals a game's letters,
// how many tiles the table holds and how long a game lasts. The queue and the table use
// these, and so do the game server's replay of a word log and the simulated players.
#pragma once

namespace words {

inline constexpr int kQueueSlots = 16;         // slots the queue always holds
inline constexpr float kSlotSpacing = 22;      // world units between slots, times the screen scale
inline constexpr float kQueueSpeed = 20;       // world units per second, times the screen scale
// One slot leaves the screen, and the next letter comes in, this often.
inline constexpr double kSecondsPerSlot = static_cast<double>(kSlotSpacing) / kQueueSpeed;
inline constexpr int kTableLimit = 8;          // tiles the table holds, the joker tile included
inline constexpr int kGameSeconds = 150;       // an online game's length

// The most letters the queue can have dealt after this many seconds of a game: the first
// row of slots, and one more for every slot that has left since (the first may leave at
// once, each later one a slot's time after the one before).
[[nodiscard]] constexpr int mostLettersDealt(double seconds) {
    return seconds <= 0 ? kQueueSlots : kQueueSlots + 1 + static_cast<int>(seconds / kSecondsPerSlot);
}

}  // namespace words
