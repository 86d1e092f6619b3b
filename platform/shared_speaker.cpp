#include "platform/shared_speaker.hpp"

namespace platform {

void SharedSpeaker::set(int voice, int hz) {
  hz_[voice] = hz;
  if (hz) last_ = voice;
  const int heard = hz_[last_] ? hz_[last_] : hz_[1 - last_];
  // A tone started again at the same pitch goes on unbroken, as the speaker's own tone would.
  if (heard == heard_ && !(hz && voice == last_)) return;
  heard_ = heard;
  if (heard)
    out_.tone(heard);
  else
    out_.off();
}

}  // namespace platform
