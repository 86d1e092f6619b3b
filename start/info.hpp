#pragma once
// What `gorvel --help` and `gorvel --version` print. Neither needs a terminal.

#include <cstdio>

namespace start {

// The usage, the options, where the score lists are and the exit statuses. Returns the exit
// status: 0, or 2 with a line on standard error when `out` could not take the text.
int print_help(FILE* out);

// The name and version, and where the program at `program_path` loads each of its modules
// from, or that a module is not found or does not load. Loading a module opens no device.
// Returns the exit status as print_help does.
int print_version(const char* program_path, FILE* out);

}  // namespace start
