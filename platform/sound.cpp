#include "platform/sound.hpp"

#include <dlfcn.h>
#include <signal.h>

namespace platform {

namespace {

// The module's speaker, or none. The module stays loaded for the program's life.
std::unique_ptr<Speaker> load(const std::string& module) {
  void* lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  auto open = reinterpret_cast<Speaker* (*)()>(dlsym(lib, "gorvel_open_speaker"));
  return std::unique_ptr<Speaker>(open ? open() : nullptr);
}

}  // namespace

void LateSpeaker::start() {
  if (opener_.joinable()) return;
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
