// Whether the sound libraries are worth loading: only where something may play.

#include "platform/sound.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each case builds a small directory tree and passes it as the root, so the real /dev and /run of
// the machine running the test have no say. The environment is process-wide, so it is saved before
// the cases and put back after them.
TEST(SoundMayPlay, OnlyWhereADriverServerOrCardIsThere) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // under the root
    const char* env;                 // set to a value, or null
    bool plays;
  } kCases[] = {
      {"nothing at all", {}, nullptr, false},
      {"a sound card that only records", {"dev/snd/pcmC0D0c", "dev/snd/controlC0"}, nullptr, false},
      {"a sound card that plays", {"dev/snd/pcmC0D0c", "dev/snd/pcmC1D3p"}, nullptr, true},
      {"an OSS device", {"dev/dsp"}, nullptr, true},
      {"a PulseAudio server for the whole system", {"run/pulse/native"}, nullptr, true},
      {"the user's PulseAudio server", {"user/pulse/native"}, nullptr, true},
      {"the user's PipeWire server", {"user/pipewire-0"}, nullptr, true},
      {"a driver named for SDL", {}, "SDL_AUDIODRIVER", true},
      {"a PulseAudio server elsewhere", {}, "PULSE_SERVER", true},
  };
  const char* kEnv[] = {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "XDG_RUNTIME_DIR"};
  // Copies, not getenv's pointers, which the setenv and unsetenv calls below may invalidate.
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* name : kEnv)
    if (const char* v = getenv(name)) saved.emplace_back(name, v);

  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The process id keeps test runs going on at the same time out of each other's trees.
    const fs::path root = fs::temp_directory_path() / ("gorvel-sound-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "user");
    for (const std::string& f : c.files) {
      fs::create_directories((root / f).parent_path());
      std::ofstream(root / f).put('\n');
    }
    // Cleared for each case, or a PULSE_SERVER from the developer's own session would make
    // "nothing at all" play.
    for (const char* name : kEnv) unsetenv(name);
    setenv("XDG_RUNTIME_DIR", (root / "user").c_str(), 1);
    // The value names no server or driver: being set is enough for the answer to be yes.
    if (c.env) setenv(c.env, "x", 1);
    EXPECT_EQ(platform::sound_may_play(root.string()), c.plays);
    fs::remove_all(root);
  }

  // Unset first, so a variable that was not set before the test does not keep a case's value.
  for (const char* name : kEnv) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
}

}  // namespace
