// All randomness of the client comes from this one generator, seeded once at start
// (--seed), so that the same seed plays the same game.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint64_t next();
    // Uniform in [min, max).
    int rangeInt(int min, int maxExclusive);
    // Uniform in [min, max].
    float range(float min, float max);

private:
    std::uint64_t s_[4]{};
};

Random& random();

} // namespace engine
