#include "platform/audio/speaker.hpp"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <signal.h>

#include <optional>

namespace platform::audio {

namespace {

// Shuts the sound system down, and SDL with it unless some other part of it is in use, so that
// none of its threads stays behind (ALSA's watch for new devices wakes ten times a second).
void quit_audio() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void discard(void*, int, SDL_LogPriority, const char*) {}
void discard_alsa(const char*, int, const char*, int, const char*, ...) {}

using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaHandler = int (*)(AlsaHandler);

// ALSA writes its complaints (no sound card, for one) straight to standard error. SDL loads it
// at run time, so it is quietened the same way, where it is installed: the library loaded
// here stays loaded while the sound system is up, and SDL then shares it, handler and all.
// The handler is taken back before the library is let go, as it lives in this module, which
// may be unloaded.
class QuietAlsa {
 public:
  QuietAlsa() {
    lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (lib_) set_ = reinterpret_cast<SetAlsaHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_) set_(discard_alsa);
  }
  ~QuietAlsa() {
    if (set_) set_(nullptr);
    if (lib_) dlclose(lib_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* lib_ = nullptr;
  SetAlsaHandler set_ = nullptr;
};

}  // namespace

// The keeper, and the sound thread SDL starts from it, are born with the asynchronous signals
// blocked: those are the main thread's to take (a resize at start must not interrupt a call of
// the sound system's). SDL keeps per-thread data (its last error) that it frees by itself only
// for its own threads.
SdlSpeaker::SdlSpeaker(int close_after_ms) : close_after_ms_(close_after_ms) {
  sigset_t async, old;
  sigfillset(&async);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
    sigdelset(&async, sig);
  pthread_sigmask(SIG_BLOCK, &async, &old);
  keeper_ = std::thread([this] {
    keep();
    SDL_TLSCleanup();
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

SdlSpeaker::~SdlSpeaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  keeper_.join();
}

// Opens the sound system and the device, paused; false when either fails, the sound system
// then shut down again.
bool SdlSpeaker::open() {
  // The program handles the signals itself; SDL must not take SIGINT and SIGTERM over. Its
  // log lines have nowhere to go but the terminal's screen.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(discard, nullptr);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "gorvel");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    quit_audio();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts for the device, and the callback keeps its short buffers.
  const uint32_t device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    quit_audio();
    return false;
  }
  device_.store(device);
  opened_.fetch_add(1);
  return true;
}

void SdlSpeaker::close() {
  SDL_CloseAudioDevice(device_.load());
  quit_audio();
  device_.store(0);
}

// The keeper's loop: it opens the device at first, wakes it when the game asks for sound,
// closes it after a rest long enough, opens it again for the next tone, and closes it for good
// when the speaker goes.
void SdlSpeaker::keep() {
  std::optional<QuietAlsa> quiet;
  std::unique_lock<std::mutex> lock(mutex_);
  bool first = true;
  for (;;) {
    if (quit_) break;
    if (device_.load() == 0 && (first || wake_)) {
      const bool was_first = first;
      first = false;
      wake_ = false;
      lock.unlock();
      quiet.emplace();
      const bool ok = open();
      if (!ok) quiet.reset();
      lock.lock();
      if (was_first) {
        tried_ = true;
        changed_.notify_all();
        if (!ok) break;  // no device: nothing more to keep
      }
      if (!ok) {
        resting_.store(true);  // the next tone tries again
        continue;
      }
      // The device starts paused, and rests until there is something to hear: perhaps already.
      resting_.store(true);
      paused_ = true;
      paused_at_ = std::chrono::steady_clock::now();
      if (!silent(voice_, unpack(request_.load())) && resting_.exchange(false)) wake_ = true;
      continue;
    }
    if (device_.load() != 0 && wake_) {
      wake_ = false;
      lock.unlock();
      SDL_PauseAudioDevice(device_.load(), 0);  // waits for a callback that is pausing it
      lock.lock();
      paused_ = false;
      continue;
    }
    if (device_.load() != 0 && paused_ && close_after_ms_ >= 0) {
      const auto due = paused_at_ + std::chrono::milliseconds(close_after_ms_);
      if (std::chrono::steady_clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      paused_ = false;
      lock.unlock();
      close();
      quiet.reset();
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
  if (device_.load() != 0) {
    lock.unlock();
    close();
  }
}

int SdlSpeaker::wait_open() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return tried_; });
  return device_.load() != 0 ? kRate : 0;
}

void SdlSpeaker::fill(void* self, uint8_t* stream, int len) {
  auto* s = static_cast<SdlSpeaker*>(self);
  const int n = len / static_cast<int>(sizeof(int16_t));
  const uint64_t heard = s->request_.load();
  render(s->voice_, unpack(heard), kRate, reinterpret_cast<int16_t*>(stream), n);
  s->played_.fetch_add(n, std::memory_order_release);
  if (silent(s->voice_, unpack(heard))) s->rest(heard);
}

// On the sound thread, inside the callback, where SDL already holds the device's lock: pausing
// takes it once more, which SDL allows. A tone the game asks for from here on finds the flag
// set and has the keeper wake the device once this callback is done; one asked for before is
// seen here. The keeper learns of the rest only now, when the device is paused.
void SdlSpeaker::rest(uint64_t heard) {
  resting_.store(true);
  if (request_.load() != heard) {
    resting_.store(false);
    return;
  }
  SDL_PauseAudioDevice(device_.load(), 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
    paused_at_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
}

// Only the game thread writes the request, so a load and a store need no lock. Waking a
// resting device is the keeper's: the game only says so.
void SdlSpeaker::tone(int hz) {
  const uint64_t now = request_.load(std::memory_order_relaxed);
  const uint64_t next = pack(with_tone(unpack(now), hz));
  if (next == now) return;
  request_.store(next);
  if (!resting_.exchange(false)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
  }
  changed_.notify_all();
}

// A device at rest is silent already, and a tone not yet heard has woken it.
void SdlSpeaker::off() {
  const uint64_t now = request_.load(std::memory_order_relaxed);
  request_.store(pack(with_off(unpack(now))));
}

std::unique_ptr<Speaker> open_speaker() {
  return std::make_unique<SdlSpeaker>();
}

}  // namespace platform::audio
