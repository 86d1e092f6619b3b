/* The least an SDL2 window costs: the sound system started and a device opened the way the
   game opens its speaker, then let go again as the game lets a silent one go; a window of the
   game's first size (720 x 540), shown but never drawn in (SDL's own window surface alone
   would cost a whole frame of memory); then waiting for events until it is closed. */
#include <SDL2/SDL.h>

static void silence(void* user, Uint8* out, int len) {
  (void)user;
  SDL_memset(out, 0, (size_t)len);
}

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = silence;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
  if (device == 0) return 1;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720,
                                   540, SDL_WINDOW_RESIZABLE);
  if (!w) return 1;
  SDL_Event e;
  while (SDL_WaitEvent(&e))
    if (e.type == SDL_QUIT) break;
  SDL_Quit();
  return 0;
}
