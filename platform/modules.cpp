/*
 * Turns a module's file name into a path, loads it, and carries a machine's calls across the
 * boundary between program and module. A path is worked out as text, with one check of the disk
 * for a file beside the program. A call on the program's side goes through `ForeignBackend` to the
 * machine it adopted; on the module's side `GuardedBackend` runs the real machine. The two share
 * one `ExitNote`, which the guard fills in and the program's side reads straight after the call
 * returns.
 */
#include "platform/modules.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string_view>

#ifndef GORVEL_MODULE_DIR
#error "GORVEL_MODULE_DIR: the install's module folder relative to the program's, set by CMake"
#endif

namespace platform {

// The `extern` declaration in the header gives this constant external linkage; without it a const
// at namespace scope would be private to this file.
const char* const kModuleDir = GORVEL_MODULE_DIR;

namespace {

// `stat` follows links, so a link to a regular file counts, while a folder of that name or a
// failed `stat` does not.
bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes the last name off `dir`; false when there is none to take ("/", "." or "..").
bool up(std::string& dir) {
  const size_t slash = dir.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view last = std::string_view(dir).substr(start);
  if (last.empty() || last == "." || last == "..") return false;
  // A bare name such as "games" leaves ".", and "/usr" keeps its slash and leaves "/".
  if (slash == std::string::npos)
    dir = ".";
  else
    dir.resize(slash == 0 ? 1 : slash);
  return true;
}

// `dir` followed by the relative path `rel`, each ".." of `rel` taking off a name of `dir`
// where there is one: the program's folder comes from the kernel with every link resolved, so
// this is the folder the file system would reach. The result always holds a '/', so the loader
// takes it as a path and never searches its own folders for it.
std::string join(std::string dir, std::string_view rel) {
  // "/usr/games" with "../lib/gorvel" goes to "/usr", "/usr/lib", then "/usr/lib/gorvel". Empty
  // parts from doubled slashes and "." add nothing.
  while (!rel.empty()) {
    const size_t slash = rel.find('/');
    const std::string_view part = rel.substr(0, slash);
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." stays at the root, as it does in the file system.
      if (up(dir) || dir == "/") continue;
      // "." has no name to take off, so its parent is "..". From "..", a further ".." is appended
      // below and gives "../..".
      if (dir == ".") {
        dir = "..";
        continue;
      }
    }
    if (dir.back() != '/') dir.push_back('/');
    dir.append(part);
  }
  return dir;
}

}  // namespace

std::string module_path(const std::string& program_dir, const std::string& name,
                        const char* module_dir) {
  std::string beside = join(program_dir, name);
  if (is_file(beside)) return beside;
  return join(join(program_dir, module_dir), name);
}

void* load_module(const std::string& path, const char* entry, std::string* error, void** handle) {
  if (error) error->clear();
  // RTLD_NOW resolves the module's symbols here, so a missing one fails the load with a reason
  // instead of ending the program at a later call. RTLD_LOCAL keeps its symbols from serving
  // libraries loaded afterwards.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // `dlerror` clears its message as it returns it, so it is called once and the result kept.
    const char* why = dlerror();
    if (error) *error = why ? why : "cannot open " + path;
    return nullptr;
  }
  // Set before the lookup, so the caller holds the library even when `entry` is not found.
  if (handle) *handle = lib;
  return dlsym(lib, entry);
}

// Runs one call on the machine and turns an `Exit` into a note, so the stack unwinds no further
// than this frame.
template <class F>
auto GuardedBackend::guard(F f) -> decltype(f()) {
  try {
    return f();
  } catch (const Exit& e) {
    *note_ = ExitNote{1, e.status, e.signal};
    // A value-initialised result: 0, false, or nothing for void. It only fills the return, since
    // `rethrow` throws before the program's side can hand it on.
    return decltype(f())();
  }
}

int64_t GuardedBackend::now_ms() {
  return guard([&] { return machine_->now_ms(); });
}
int64_t GuardedBackend::calendar_seconds() {
  return guard([&] { return machine_->calendar_seconds(); });
}
void GuardedBackend::poll(KeyQueue& keys) {
  guard([&] { machine_->poll(keys); });
}
void GuardedBackend::wait(KeyQueue& keys, int64_t until_ms) {
  guard([&] { machine_->wait(keys, until_ms); });
}
void GuardedBackend::sleep(KeyQueue& keys, int ms) {
  guard([&] { machine_->sleep(keys, ms); });
}
void GuardedBackend::present(const Screen& screen, const ShowState& state) {
  guard([&] { machine_->present(screen, state); });
}
void GuardedBackend::wrote(int col, int row, const uint8_t* bytes, int n) {
  guard([&] { machine_->wrote(col, row, bytes, n); });
}
bool GuardedBackend::open_picture() {
  return guard([&] { return machine_->open_picture(); });
}
void GuardedBackend::show_picture(const Frame& frame) {
  guard([&] { machine_->show_picture(frame); });
}
void GuardedBackend::close_picture() {
  guard([&] { machine_->close_picture(); });
}
void GuardedBackend::bell() {
  guard([&] { machine_->bell(); });
}
void GuardedBackend::title(const char* text) {
  guard([&] { machine_->title(text); });
}
void GuardedBackend::close() {
  guard([&] { machine_->close(); });
}

// Copies the note and clears it before throwing, so one `Exit` is thrown once and later calls,
// such as those made while the program shuts down, start with an empty note.
void ForeignBackend::rethrow() {
  if (!note_.ended) return;
  const ExitNote ended = note_;
  note_ = ExitNote{};
  throw Exit{ended.status, ended.signal};
}

int64_t ForeignBackend::now_ms() {
  // The result is held until `rethrow` has looked at the note, so the guard's filler value never
  // reaches the caller.
  const int64_t ms = machine_->now_ms();
  rethrow();
  return ms;
}
int64_t ForeignBackend::calendar_seconds() {
  const int64_t s = machine_->calendar_seconds();
  rethrow();
  return s;
}
void ForeignBackend::poll(KeyQueue& keys) {
  machine_->poll(keys);
  rethrow();
}
void ForeignBackend::wait(KeyQueue& keys, int64_t until_ms) {
  machine_->wait(keys, until_ms);
  rethrow();
}
void ForeignBackend::sleep(KeyQueue& keys, int ms) {
  machine_->sleep(keys, ms);
  rethrow();
}
void ForeignBackend::present(const Screen& screen, const ShowState& state) {
  machine_->present(screen, state);
  rethrow();
}
void ForeignBackend::wrote(int col, int row, const uint8_t* bytes, int n) {
  machine_->wrote(col, row, bytes, n);
  rethrow();
}
bool ForeignBackend::open_picture() {
  const bool open = machine_->open_picture();
  rethrow();
  return open;
}
void ForeignBackend::show_picture(const Frame& frame) {
  machine_->show_picture(frame);
  rethrow();
}
void ForeignBackend::close_picture() {
  machine_->close_picture();
  rethrow();
}
void ForeignBackend::bell() {
  machine_->bell();
  rethrow();
}
void ForeignBackend::title(const char* text) {
  machine_->title(text);
  rethrow();
}
// The screen given back ends nothing more: the program is ending already.
void ForeignBackend::close() {
  machine_->close();
  // Drops an `Exit` noted during the close instead of throwing it.
  note_ = ExitNote{};
}

}  // namespace platform
