/*
 * Remembers the wanted tone in `hz_` while a background thread opens the real speaker, which then
 * takes it up; `mutex_` guards both.
 */
#include "platform/terminal/speaker.hpp"

#include "platform/audio/speaker.hpp"

namespace platform::terminal {

void LateSpeaker::start() {
  if (opener_.joinable()) return;
  opener_ = std::thread([this] {
    std::unique_ptr<Speaker> real = audio::open_speaker();
    std::lock_guard<std::mutex> lock(mutex_);
    real_ = std::move(real);
    if (hz_) real_->tone(hz_);
  });
}

void LateSpeaker::stop() {
  // Joined before locking: the opener needs the same mutex to hand over its speaker, so the
  // reverse order could deadlock.
  if (opener_.joinable()) opener_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (real_ && hz_) real_->off();
  hz_ = 0;
  real_.reset();
}

void LateSpeaker::tone(int hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  hz_ = hz;
  if (real_) real_->tone(hz);
}

void LateSpeaker::off() {
  std::lock_guard<std::mutex> lock(mutex_);
  hz_ = 0;
  if (real_) real_->off();
}

}  // namespace platform::terminal
