#pragma once

namespace platform {

// Makes sure standard input, output and error are open, as system programs do: one the program
// was started without is opened on /dev/null (input for reading, output and error for writing).
// Otherwise the first files the program opens would take their numbers, and what is meant for
// standard error would land in them. Called first thing, before anything opens a file. False
// when a closed one cannot be opened.
bool open_std_fds();

}  // namespace platform
