/*
 * Turns the generator's raw output into bounded numbers and holds the shared instance.
 */
#include "platform/random.h"

namespace engine {

int Random::rangeInt(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return min + static_cast<int>(g_.below(static_cast<std::uint64_t>(maxExclusive - min)));
}

float Random::range(float min, float max) {
    // The top 53 bits fill a double exactly, so u lies in [0, 1).
    const double u = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    return min + static_cast<float>(u) * (max - min);
}

Random& random() {
    static Random r;
    return r;
}

} // namespace engine
