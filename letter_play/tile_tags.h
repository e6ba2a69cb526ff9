// Names and tags the tiles, their slots and the table agree on.
#pragma once

#include "platform/object.h"

#include <string_view>

namespace letter_play {

inline constexpr std::string_view kLetterTileTag = "letterTile";
inline constexpr std::string_view kJokerTileTag = "jokerTile";
// The joker tile template carries this tag so that leaving the game screen keeps it.
inline constexpr std::string_view kJokerTemplateTag = "TileJokerBase";
inline constexpr std::string_view kTablePlaceholderName = "placeholder";
inline constexpr std::string_view kQueuePlaceholderName = "queuePlaceholder";

// A tile or a placeholder that takes a place in a row (not yet removed).
[[nodiscard]] inline bool isRowEntry(const engine::Object& o) {
    return !o.isDestroyed() && (o.compareTag(kLetterTileTag) || o.compareTag(kJokerTileTag));
}

// The tile an entry of a row stands for: a placeholder's tile, or the entry itself.
[[nodiscard]] engine::Object* entryTile(engine::Object& entry);

} // namespace letter_play
