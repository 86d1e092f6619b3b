#pragma once
// The PC speaker's tones through the sound system.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/square.hpp"
#include "platform/machine.hpp"

namespace platform::audio {

// A speaker on the default sound device, opened in the background so the program's start
// never waits for the sound system; until it is open, and for good where there is none, the
// speaker is silent (and the sound system is shut down again, so none of its threads stays
// behind). `tone` and `off` store one word for the sound thread, so the game never waits for
// it. While the speaker is silent the device rests (paused: our callback does not run, though
// SDL's thread still feeds it silence, a hundred times a second); after `close_after_ms` of
// rest the device is closed and the sound system shut down, and the next tone opens them
// again. A thread of ours, the keeper, does all the opening, waking and closing.
class SdlSpeaker : public Speaker {
 public:
  // `close_after_ms` < 0 keeps the device open for good.
  explicit SdlSpeaker(int close_after_ms = kCloseAfterMs);
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void tone(int hz) override;
  void off() override;

  // Waits until the device is open or has failed to open; its sample rate, or 0 when there is
  // no device.
  int wait_open();
  // Once `wait_open` has returned: the sound system's id of the device (0 while closed). The
  // samples handed to the device so far, not counting the silence SDL gives it while it
  // rests. Whether it rests (or is closed).
  uint32_t device() const { return device_.load(); }
  int64_t played() const { return played_.load(std::memory_order_acquire); }
  bool resting() const { return resting_.load(); }
  // How often the device was opened.
  int opened() const { return opened_.load(); }

  // Samples per callback: a change of tone is heard within about 11 ms.
  static constexpr int kBufferSamples = 512;
  static constexpr int kRate = 48000;
  static constexpr int kCloseAfterMs = 1000;

 private:
  static void fill(void* self, uint8_t* stream, int len);
  void keep();
  bool open();
  void close();
  void rest(uint64_t heard);

  const int close_after_ms_;
  std::atomic<uint64_t> request_{0};  // a packed `Request`; written by the game thread only
  std::atomic<int64_t> played_{0};
  // Set before the device is paused and cleared by whoever asks for it to play again; both
  // sides then look at the other's word (request or flag), so a tone asked for as the device
  // goes to rest is never missed.
  std::atomic<bool> resting_{false};
  std::atomic<uint32_t> device_{0};
  std::atomic<int> opened_{0};
  Voice voice_;  // the sound thread's alone

  // The keeper's orders and what it knows; under `mutex_`, never held across a call of SDL's.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool tried_ = false;   // the first opening is done, whichever way it went
  bool wake_ = false;    // the game asks for sound while the device rests
  bool paused_ = false;  // the device is paused, since `paused_at_`
  std::chrono::steady_clock::time_point paused_at_;
  bool quit_ = false;
  std::thread keeper_;
};

// The machine's speaker: returns at once, the device still opening in the background.
std::unique_ptr<Speaker> open_speaker();

}  // namespace platform::audio
