// The program takes its speaker from the module built beside it: without it the game would
// be silent, and nothing else would say so.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/machine.hpp"

namespace {

TEST(SoundModule, BesideTheProgramItGivesASpeaker) {
  std::string program = GORVEL_BINARY;
  std::string module = program.substr(0, program.rfind('/')) + "/gorvel-sound.so";
  void* lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto open = reinterpret_cast<platform::Speaker* (*)()>(dlsym(lib, "gorvel_open_speaker"));
  ASSERT_NE(open, nullptr);
  std::unique_ptr<platform::Speaker> speaker(open());
  ASSERT_NE(speaker, nullptr);
  speaker->tone(440);  // silent where there is no sound device, but never a failure
  speaker->off();
}

}  // namespace
