#pragma once
// The speaker of the terminal machine: tones through the sound system, opened in the
// background so that starting it never holds up the first screen, and the bell on the terminal.

#include <memory>
#include <mutex>
#include <thread>

#include "platform/machine.hpp"
#include "platform/terminal/backend.hpp"

namespace platform::terminal {

class LateSpeaker : public Speaker {
 public:
  explicit LateSpeaker(Terminal& terminal) : terminal_(terminal) {}
  ~LateSpeaker() override { stop(); }

  // Opens the sound system on a thread of its own; a tone asked for meanwhile starts once it
  // is open.
  void start();
  // Waits for the opening to finish and closes the sound system.
  void stop();

  void tone(int hz) override;
  void off() override;
  void bell() override { terminal_.bell(); }

 private:
  Terminal& terminal_;
  std::mutex mutex_;
  std::unique_ptr<Speaker> real_;
  int hz_ = 0;  // the tone that should sound; 0 for none
  std::thread opener_;
};

}  // namespace platform::terminal
