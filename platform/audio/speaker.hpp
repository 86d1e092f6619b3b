#pragma once
// The PC speaker's tones through the sound system.

#include <memory>

#include "platform/machine.hpp"

namespace platform::audio {

// A speaker that plays tones; silent where no sound device can be opened. Its bell does
// nothing: the terminal rings its own.
std::unique_ptr<Speaker> open_speaker();

}  // namespace platform::audio
