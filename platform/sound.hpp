#pragma once
// The speaker: tones through the sound system, loaded and opened in the background so that it
// never holds up the first screen.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/machine.hpp"

namespace platform {

// Whether there may be somewhere to play sound: a driver named for SDL (SDL_AUDIODRIVER), a
// sound server's address or socket (PulseAudio, PipeWire), or a sound card's playback device
// (ALSA, OSS). `root` is put before the system's paths ("" for the real ones).
bool sound_may_play(const std::string& root = "");

class LateSpeaker : public Speaker {
 public:
  // `module` is the path of the sound module.
  explicit LateSpeaker(std::string module) : module_(std::move(module)) {}
  ~LateSpeaker() override { stop(); }

  // Loads the sound module and opens the sound system on a thread of its own; a tone asked for
  // meanwhile starts once it is open. Without the module or a sound device it stays silent.
  // Where plainly nothing can play (`sound_may_play`), the module is not loaded at all: its
  // libraries would cost megabytes for good, as the PulseAudio client, which SDL links, can
  // never be unloaded.
  void start();
  // Waits for the opening to finish and closes the sound system.
  void stop();

  void tone(int hz) override;
  void off() override;

 private:
  std::string module_;
  std::mutex mutex_;
  std::unique_ptr<Speaker> real_;
  int hz_ = 0;  // the tone that should sound; 0 for none
  std::thread opener_;
};

}  // namespace platform
