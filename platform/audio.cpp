/*
 * Keeps clips in a map by name and plays them through one replaceable output callback, so without
 * a callback a play is only counted.
 */
#include "platform/audio.h"

#include "platform/platform.h"

#include <cmath>
#include <map>

namespace engine {

namespace {
std::map<std::string, SoundClip>& clips() {
    static std::map<std::string, SoundClip> c;
    return c;
}
SoundPlayer g_player;
} // namespace

void registerSound(const std::string& name, SoundClip clip) { clips()[name] = std::move(clip); }

// The pointer aims into the map, whose entries don't move; registering the same name again
// replaces the samples behind it.
const SoundClip* findSound(const std::string& name) {
    auto it = clips().find(name);
    return it == clips().end() ? nullptr : &it->second;
}

SoundClip synthTone(float f0, float f1, float seconds, float volume) {
    constexpr int kRate = 44100;
    SoundClip c;
    const int n = static_cast<int>(seconds * kRate);
    c.samples.resize(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / n;
        const float f = f0 + (f1 - f0) * t;
        phase += 2 * 3.14159265358979 * f / kRate;
        // Rises over the first fortieth of the sound, then falls as a square: at t = 0.5 the
        // factor is 0.25.
        const float env = std::min(1.f, t * 40.f) * std::pow(1 - t, 2.f);
        c.samples[static_cast<size_t>(i)] = static_cast<std::int16_t>(std::sin(phase) * env * volume * 32767);
    }
    return c;
}

void setSoundPlayer(SoundPlayer p) { g_player = std::move(p); }

void AudioSource::play() {
    ++plays_;
    const SoundClip* c = findSound(clip);
    const float v = volume * platform().volume();
    if (c && g_player && v > 0) g_player(*c, v);
}

} // namespace engine
