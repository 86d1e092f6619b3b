#include "platform/audio/speaker.hpp"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <signal.h>

namespace platform::audio {

// The opening thread, and the sound thread SDL starts from it, are born with the asynchronous
// signals blocked: those are the main thread's to take (a resize at start must not interrupt
// a call of the sound system's). SDL keeps per-thread data (its last error) that it frees by
// itself only for its own threads.
SdlSpeaker::SdlSpeaker() {
  sigset_t async, old;
  sigfillset(&async);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
    sigdelset(&async, sig);
  pthread_sigmask(SIG_BLOCK, &async, &old);
  opener_ = std::thread([this] {
    open();
    SDL_TLSCleanup();
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

namespace {

// Shuts the sound system down, and SDL with it unless some other part of it is in use, so that
// none of its threads stays behind (ALSA's watch for new devices wakes ten times a second).
void quit_audio() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void discard(void*, int, SDL_LogPriority, const char*) {}
void discard_alsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its complaints (no sound card, for one) straight to standard error. SDL loads it
// at run time, so it is quietened the same way, where it is installed; the library stays
// loaded, and SDL then shares it, handler and all.
void quieten_alsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (lib == nullptr) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set != nullptr) set(discard_alsa);
}

}  // namespace

SdlSpeaker::~SdlSpeaker() {
  wait_open();
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  quit_audio();
}

void SdlSpeaker::open() {
  // The program handles the signals itself; SDL must not take SIGINT and SIGTERM over. Its
  // log lines have nowhere to go but the terminal's screen.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(discard, nullptr);
  quieten_alsa();
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "gorvel");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    quit_audio();
    return;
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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    quit_audio();
    return;
  }
  // The device starts paused, and rests until there is something to hear: perhaps already.
  resting_.store(true);
  if (!silent(Voice{}, unpack(request_.load()))) wake();
}

int SdlSpeaker::wait_open() {
  if (opener_.joinable()) opener_.join();
  return device_ != 0 ? kRate : 0;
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
// set and wakes the device once this callback is done; one asked for before is seen here.
void SdlSpeaker::rest(uint64_t heard) {
  resting_.store(true);
  if (request_.load() == heard)
    SDL_PauseAudioDevice(device_, 1);
  else
    resting_.store(false);
}

// On the game thread: waits for the device's lock only while the device rests, when SDL holds
// it just to write a buffer of silence (or while the callback that paused it ends).
void SdlSpeaker::wake() {
  if (resting_.exchange(false)) SDL_PauseAudioDevice(device_, 0);
}

// Only the game thread writes the request, so a load and a store need no lock.
void SdlSpeaker::tone(int hz) {
  const uint64_t now = request_.load(std::memory_order_relaxed);
  const uint64_t next = pack(with_tone(unpack(now), hz));
  if (next == now) return;
  request_.store(next);
  wake();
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
