#pragma once

namespace platform {

// The directory of the program at `path`: everything before its last '/', "." when there is
// none, "/" for a program in the root. Written into `out` (of `size` bytes), cut to fit.
void program_dir(const char* path, char* out, int size);

// The running program's own path: the kernel's word for it, else `argv0` (else "gorvel").
// Written into `out` (of `size` bytes), cut to fit.
void own_path(const char* argv0, char* out, int size);

}  // namespace platform
