// Sounds: named clips of 16-bit mono samples made in code, played by AudioSource
// components. The desktop front end plays them through SDL_mixer; headless only counts.
#pragma once

#include "platform/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct SoundClip {
    std::vector<std::int16_t> samples;   // mono, 44100 Hz
};

void registerSound(const std::string& name, SoundClip clip);
[[nodiscard]] const SoundClip* findSound(const std::string& name);
// A short synthesized sound: a tone gliding from f0 to f1 Hz, with a soft attack and decay.
[[nodiscard]] SoundClip synthTone(float f0, float f1, float seconds, float volume = 0.4f);

// The output device; the desktop front end installs one.
using SoundPlayer = std::function<void(const SoundClip&, float volume)>;
void setSoundPlayer(SoundPlayer p);

class AudioSource : public Behaviour<AudioSource> {
public:
    std::string clip;
    float volume = 1;
    void play();
    [[nodiscard]] int playCount() const { return plays_; }

private:
    int plays_ = 0;
};

} // namespace engine
