#pragma once
// The program's modules (the sound, the window) are shared objects loaded at run time. In a
// build tree they stand beside the program; installed, in a folder of their own found from the
// program's folder by a relative path fixed at build time, so a moved install still finds them.

#include <string>

namespace platform {

// The module folder of an install, relative to the program's folder ("../lib/gorvel" for a
// program in games/ and its modules in lib/gorvel/).
extern const char* const kModuleDir;

// The path to load the module file `name` from, for a program in `program_dir`: beside the
// program when it stands there, else in the install's module folder `module_dir` (relative to
// `program_dir`), whether it is there or not, so a message can name where it was looked for.
std::string module_path(const std::string& program_dir, const std::string& name,
                        const char* module_dir = kModuleDir);

// Loads the module at `path` and finds the function `entry` in it. Null when the module does
// not load (`error`, when given, gets the loader's reason) or has no such function (`error`
// is left empty). A module that loads stays loaded, as the sound and video systems' libraries
// may not be unloaded once they have set up their exit handlers; `handle`, when given,
// receives it, for a caller that knows its module can be let go.
void* load_module(const std::string& path, const char* entry, std::string* error = nullptr,
                  void** handle = nullptr);
template <class F>
F load_module(const std::string& path, const char* entry, std::string* error = nullptr,
              void** handle = nullptr) {
  return reinterpret_cast<F>(load_module(path, entry, error, handle));
}

}  // namespace platform
