// The sound system as a module beside the program: the program loads it once the first screen
// is shown, so that the sound libraries cost the start nothing.

#include <memory>

#include "platform/audio/speaker.hpp"

// The speaker once its device has opened (on the program's opening thread, so the wait costs
// the game nothing), or null where there is none: the program then unloads the module, and the
// sound libraries with it.
// Nothing thrown here leaves the module: the program may run on a C++ runtime of its own.
extern "C" platform::Speaker* gorvel_open_speaker() {
  try {
    auto speaker = std::make_unique<platform::audio::SdlSpeaker>();
    if (speaker->wait_open() == 0) return nullptr;
    return speaker.release();
  } catch (...) {
    return nullptr;
  }
}
