#pragma once
// The PC speaker's tones through the sound system.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/audio/square.hpp"
#include "platform/machine.hpp"

namespace platform::audio {

// A speaker on the default sound device, opened in the background so the program's start
// never waits for the sound system; until it is open, and for good where there is none, the
// speaker is silent (and the sound system is shut down again, so none of its threads stays
// behind). `tone` and `off` store one word for the sound thread, so the game never waits for
// it. While the speaker is silent the device rests (paused: SDL feeds it silence itself and
// our callback does not run); the next tone wakes it, taking the device's lock for a moment.
class SdlSpeaker : public Speaker {
 public:
  SdlSpeaker();
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void tone(int hz) override;
  void off() override;

  // Waits until the device is open or has failed to open; its sample rate, or 0 when there is
  // no device.
  int wait_open();
  // Once `wait_open` has returned: the sound system's id of the device (0 when none). The
  // samples handed to the device so far, not counting the silence SDL gives it while it
  // rests. Whether it rests.
  uint32_t device() const { return device_; }
  int64_t played() const { return played_.load(std::memory_order_acquire); }
  bool resting() const { return resting_.load(); }

  // Samples per callback: a change of tone is heard within about 11 ms.
  static constexpr int kBufferSamples = 512;
  static constexpr int kRate = 48000;

 private:
  static void fill(void* self, uint8_t* stream, int len);
  void open();
  void rest(uint64_t heard);
  void wake();

  std::atomic<uint64_t> request_{0};  // a packed `Request`; written by the game thread only
  std::atomic<int64_t> played_{0};
  // Set before the device is paused and cleared by whoever unpauses it; both sides then look at
  // the other's word (request or flag), so a tone asked for as the device goes to rest is
  // never missed.
  std::atomic<bool> resting_{false};
  Voice voice_;  // the sound thread's alone
  uint32_t device_ = 0;
  std::thread opener_;
};

// The machine's speaker: returns at once, the device still opening in the background.
std::unique_ptr<Speaker> open_speaker();

}  // namespace platform::audio
