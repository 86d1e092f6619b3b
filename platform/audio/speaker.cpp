#include "platform/audio/speaker.hpp"

#include <SDL2/SDL.h>

namespace platform::audio {

SdlSpeaker::SdlSpeaker() : opener_([this] { open(); }) {}

SdlSpeaker::~SdlSpeaker() {
  wait_open();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::open() {
  // The terminal handles the signals itself; SDL must not take SIGINT and SIGTERM over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "gorvel");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  subsystem_ = true;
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
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

int SdlSpeaker::wait_open() {
  if (opener_.joinable()) opener_.join();
  return device_ != 0 ? kRate : 0;
}

void SdlSpeaker::fill(void* self, uint8_t* stream, int len) {
  auto* s = static_cast<SdlSpeaker*>(self);
  const int n = len / static_cast<int>(sizeof(int16_t));
  render(s->voice_, unpack(s->request_.load(std::memory_order_acquire)), kRate,
         reinterpret_cast<int16_t*>(stream), n);
  s->played_.fetch_add(n, std::memory_order_release);
}

// Only the game thread writes the request, so a load and a store need no lock.
void SdlSpeaker::tone(int hz) {
  const uint64_t now = request_.load(std::memory_order_relaxed);
  request_.store(pack(with_tone(unpack(now), hz)), std::memory_order_release);
}

void SdlSpeaker::off() {
  const uint64_t now = request_.load(std::memory_order_relaxed);
  request_.store(pack(with_off(unpack(now))), std::memory_order_release);
}

std::unique_ptr<Speaker> open_speaker() {
  return std::make_unique<SdlSpeaker>();
}

}  // namespace platform::audio
