#pragma once
// A frame as a PNG file, for a person to look at what a test or a run showed.

#include <string>

#include "platform/machine.hpp"

namespace platform::headless {

// Writes `frame` to `path` as a 640 x 480 picture in the VGA colours. False, with the reason in
// `error` when given, if the file cannot be written; a partly written file is removed.
bool write_png(const Frame& frame, const std::string& path, std::string* error = nullptr);

}  // namespace platform::headless
