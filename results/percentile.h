// The online result's percentile: "better than 73 % of 1,240 players", from the player's
// rank and the number of players the round's review counted.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <optional>
#include <string>

namespace results {

// The share of the other players ranked below, in whole percent rounded down; none
// without a rank among at least two players.
[[nodiscard]] std::optional<int> betterThanPercent(int rank, int players);
// A count with the language's thousands separator ("1,240" in English, "1.240" in Turkish).
[[nodiscard]] std::string groupedNumber(long n, const std::string& lang);

} // namespace results

class PercentileLabel : public engine::Behaviour<PercentileLabel> {
public:
    engine::Ref<engine::Label> label;
    void update() override;
    void remapRefs(const engine::CloneMap& m) override { label.remap(m); }
};
