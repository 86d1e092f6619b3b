#include "platform/sound.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/modules.hpp"

namespace platform {

namespace {

// The module's speaker, or none. A module that finds no sound device is unloaded at once, and
// with it those of the sound libraries that can be; one that gives a speaker stays loaded for
// the program's life.
std::unique_ptr<Speaker> load(const std::string& module) {
  void* lib = nullptr;
  auto open = load_module<Speaker* (*)()>(module, "gorvel_open_speaker", nullptr, &lib);
  std::unique_ptr<Speaker> speaker(open ? open() : nullptr);
  if (!speaker && lib) dlclose(lib);
  return speaker;
}

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A sound card that can play: ALSA names its playback devices pcmC<card>D<device>p.
bool has_playback_device(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    const size_t n = std::strlen(e->d_name);
    if (std::strncmp(e->d_name, "pcmC", 4) == 0 && n > 4 && e->d_name[n - 1] == 'p') return true;
  }
  return false;
}

}  // namespace

bool sound_may_play(const std::string& root) {
  if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER") || set("PIPEWIRE_REMOTE")) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    if (exists(std::string(run) + "/pulse/native") || exists(std::string(run) + "/pipewire-0"))
      return true;
  return exists(root + "/run/pulse/native") || exists(root + "/dev/dsp") ||
         has_playback_device(root + "/dev/snd");
}

void LateSpeaker::start() {
  if (opener_.joinable() || !sound_may_play()) return;
  // The signals are the main thread's to take: this thread is born with them blocked.
  sigset_t all, old;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&all, sig);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  opener_ = std::thread([this] {
    std::unique_ptr<Speaker> real = load(module_);
    std::lock_guard<std::mutex> lock(mutex_);
    real_ = std::move(real);
    if (real_ && hz_) real_->tone(hz_);
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void LateSpeaker::stop() {
  if (opener_.joinable()) opener_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (real_ && hz_) real_->off();
  hz_ = 0;
  real_.reset();
}

void LateSpeaker::tone(int hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  hz_ = hz;
  if (real_) real_->tone(hz);
}

void LateSpeaker::off() {
  std::lock_guard<std::mutex> lock(mutex_);
  hz_ = 0;
  if (real_) real_->off();
}

}  // namespace platform
