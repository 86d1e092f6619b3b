#include "platform/audio/speaker.hpp"

namespace platform::audio {

namespace {
class Silent : public Speaker {
 public:
  void tone(int) override {}
  void off() override {}
  void bell() override {}
};
}  // namespace

std::unique_ptr<Speaker> open_speaker() {
  return std::make_unique<Silent>();
}

}  // namespace platform::audio
