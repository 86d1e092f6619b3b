#pragma once
// SDL's events as a keyboard sends them, for the window's tests.

#include <SDL2/SDL.h>

#include <cstdio>

namespace test {

inline SDL_Event key_down(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// The characters a key typed, as SDL's text input gives them (UTF-8).
inline SDL_Event text(const char* utf8) {
  SDL_Event e = {};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}

}  // namespace test
