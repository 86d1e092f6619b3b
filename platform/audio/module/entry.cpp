// The sound system as a module beside the program: the program loads it once the first screen
// is shown, so that the sound libraries cost the start nothing.

#include "platform/audio/speaker.hpp"

extern "C" platform::Speaker* gorvel_open_speaker() {
  return platform::audio::open_speaker().release();
}
