#pragma once
// Keeps the recording of a game the program crashed in: a crash signal first saves it, then
// goes on to the handlers that were there before (the terminal's gives the terminal back) and
// ends the program as the signal would.

#include "platform/replay/recorder.hpp"
#include "platform/replay/shelf.hpp"

namespace platform::replay {

// Arms the crash handlers; call it after the machine has installed its own. Both must outlive
// the arming.
void save_on_crash(Recorder& recorder, const Shelf& shelf);
// Puts the handlers found at arming back, if `recorder` is the one armed.
void disarm_crash_save(Recorder& recorder);

}  // namespace platform::replay
