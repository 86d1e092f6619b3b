#pragma once
// The program's modules (the sound, the window) are shared objects loaded at run time. In a
// build tree they stand beside the program; installed, in a folder of their own found from the
// program's folder by a relative path fixed at build time, so a moved install still finds them.

#include <memory>
#include <string>

#include "platform/machine.hpp"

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

// A machine that lives in a module, seen from each side of the module's boundary. The
// program and a module may each carry a C++ runtime of their own, so no exception may unwind
// from one into the other: the module's side catches the `Exit` its machine throws and notes
// it in plain data, and the program's side throws it again, in the program.
struct ExitNote {
  int ended = 0;
  int status = 0;
  int signal = 0;
};

// The module's side: `machine`'s calls, each ending in a note instead of an `Exit`.
class GuardedBackend final : public Backend {
 public:
  GuardedBackend(std::unique_ptr<Backend> machine, ExitNote* note)
      : machine_(std::move(machine)), note_(note) {}
  int64_t now_ms() override;
  int64_t calendar_seconds() override;
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen& screen, const ShowState& state) override;
  void wrote(int col, int row, const uint8_t* bytes, int n) override;
  bool open_picture() override;
  void show_picture(const Frame& frame) override;
  void close_picture() override;
  void bell() override;
  void title(const char* text) override;
  void close() override;

 private:
  template <class F>
  auto guard(F f) -> decltype(f());

  std::unique_ptr<Backend> machine_;
  ExitNote* note_;
};

// The program's side: the module's machine (owned, deleted by its own code), each call of
// which throws the `Exit` the module noted.
class ForeignBackend final : public Backend {
 public:
  ForeignBackend() = default;
  // The note the module writes to, for the module's side of this machine.
  ExitNote* note() { return &note_; }
  // Takes the module's machine, made with `note()`.
  void adopt(Backend* machine) { machine_.reset(machine); }
  bool empty() const { return !machine_; }

  int64_t now_ms() override;
  int64_t calendar_seconds() override;
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen& screen, const ShowState& state) override;
  void wrote(int col, int row, const uint8_t* bytes, int n) override;
  bool open_picture() override;
  void show_picture(const Frame& frame) override;
  void close_picture() override;
  void bell() override;
  void title(const char* text) override;
  void close() override;

 private:
  void rethrow();

  ExitNote note_;
  std::unique_ptr<Backend> machine_;
};

}  // namespace platform
