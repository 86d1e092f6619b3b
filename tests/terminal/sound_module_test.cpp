// The program takes its speaker from the module built beside it: without it the game would
// be silent, and nothing else would say so. Where no sound device opens the module gives no
// speaker, and the program unloads it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/machine.hpp"

namespace {

TEST(SoundModule, BesideTheProgramItGivesASpeakerWhereADeviceOpens) {
  const struct {
    const char* what;
    const char* driver;
    bool speaker;
  } kCases[] = {
      {"a device: SDL's disk driver, into nothing", "disk", true},
      {"no sound system at all", "no-such-driver", false},
  };
  std::string program = GORVEL_BINARY;
  std::string module = program.substr(0, program.rfind('/')) + "/gorvel-sound.so";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    void* lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto open = reinterpret_cast<platform::Speaker* (*)()>(dlsym(lib, "gorvel_open_speaker"));
    ASSERT_NE(open, nullptr);
    std::unique_ptr<platform::Speaker> speaker(open());
    EXPECT_EQ(speaker != nullptr, c.speaker);
    if (speaker) {
      speaker->tone(440);
      speaker->off();
    }
    speaker.reset();
    dlclose(lib);
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
