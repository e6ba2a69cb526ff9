// All randomness of the client comes from this one generator, seeded once at start
// (--seed), so that the same seed plays the same game.
#pragma once

#include "platform/xoshiro.h"

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : g_(seed) {}
    void reseed(std::uint64_t seed) { g_.reseed(seed); }
    std::uint64_t next() { return g_.next(); }
    // Uniform in [min, max).
    int rangeInt(int min, int maxExclusive);
    // Uniform in [min, max].
    float range(float min, float max);

private:
    Xoshiro256 g_;
};

Random& random();

} // namespace engine
