/*
 * Arming publishes a recorder that either the first crash signal or the disarming takes by an
 * atomic swap, and the one that takes it puts earlier handlers back.
 */
#include "platform/replay/crash.hpp"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace platform::replay {

namespace {

constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

std::atomic<Recorder*> g_recorder{nullptr};
const Shelf* g_shelf = nullptr;
struct sigaction g_before[std::size(kCrashes)];  // by the signal's place in kCrashes

struct sigaction& before(int sig) {
  size_t k = 0;
  while (k + 1 < std::size(kCrashes) && kCrashes[k] != sig) ++k;
  return g_before[k];
}

void saved(int sig) {
  // Only the first crash saves: one inside the saving itself goes straight on.
  if (Recorder* r = g_recorder.exchange(nullptr)) {
    r->crash(sig);
    g_shelf->save(*r);
  }
  sigaction(sig, &before(sig), nullptr);
  raise(sig);
}

}  // namespace

void save_on_crash(Recorder& recorder, const Shelf& shelf) {
  // Set before the recorder, since `saved` uses the shelf as soon as it finds a recorder.
  g_shelf = &shelf;
  g_recorder.store(&recorder);
  struct sigaction sa = {};
  sa.sa_handler = saved;
  sigemptyset(&sa.sa_mask);
  // SA_NODEFER leaves the signal unblocked, so the `raise` in `saved` reaches the earlier handler
  // at once.
  sa.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (int sig : kCrashes) sigaction(sig, &sa, &before(sig));
}

void disarm_crash_save(Recorder& recorder) {
  Recorder* armed = &recorder;
  // Fails for another recorder, or once a crash has taken this one; the handlers then stay.
  if (!g_recorder.compare_exchange_strong(armed, nullptr)) return;
  for (int sig : kCrashes) sigaction(sig, &before(sig), nullptr);
}

}  // namespace platform::replay
