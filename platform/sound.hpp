#pragma once
// The speaker: tones through the sound system, loaded and opened in the background so that it
// never holds up the first screen.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/machine.hpp"

namespace platform {

class LateSpeaker : public Speaker {
 public:
  // `module` is the path of the sound module.
  explicit LateSpeaker(std::string module) : module_(std::move(module)) {}
  ~LateSpeaker() override { stop(); }

  // Loads the sound module and opens the sound system on a thread of its own; a tone asked for
  // meanwhile starts once it is open. Without the module or a sound device it stays silent.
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
