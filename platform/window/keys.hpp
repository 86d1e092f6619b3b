#pragma once
// Turns SDL's keyboard events into the PC's key codes: characters from text input (so keyboard
// layouts work), 0 and the scan code for a key without a character, as in the terminal.

#include <SDL2/SDL_events.h>

#include <cstdint>

namespace platform::window {

// What one event gives.
struct KeyCodes {
  uint8_t bytes[32];  // character codes, each extended key as 0 and its scan code
  int n = 0;
  bool fullscreen = false;  // Alt+Enter switches full screen on or off
  bool interrupt = false;   // Ctrl+C or Ctrl+Break: the program ends as with Esc
  bool swallow = false;     // the text SDL sends for this key press is not a key of its own
};

class KeyReader {
 public:
  // The codes of `e`. `next` is the event queued after it, or nullptr: a character key pressed
  // with Alt is Alt and that key, unless the layout made another character of it (AltGr), as
  // the text that follows at once shows.
  KeyCodes decode(const SDL_Event& e, const SDL_Event* next) const;
  // Once the codes of `e` are in the keyboard buffer.
  void took(const SDL_Event& e, const KeyCodes& k);

 private:
  bool swallow_text_ = false;
};

}  // namespace platform::window
