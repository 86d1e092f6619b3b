#pragma once
// Turns the page's keyboard events into the PC's key codes: characters from the event's `key`
// (so keyboard layouts work) through code page 437, 0 and the scan code for a key without a
// character, found by the event's `code`.

#include <cstdint>

namespace platform::web {

// What a KeyboardEvent says.
struct KeyEvent {
  const char* code;  // the key's place: "KeyQ", "ArrowUp", "Numpad8"
  const char* key;   // what it typed, in UTF-8, or the name of a key without a character
  bool shift = false, ctrl = false, alt = false;
  bool altgr = false;  // AltGraph: the layout's third level, not Alt
};

// What one key press gives.
struct KeyCodes {
  uint8_t bytes[2];
  int n = 0;
  bool fullscreen = false;  // Alt+Enter switches full screen on or off
  // The key is the game's: the browser does not act on it too (Tab moving the focus, the
  // arrows scrolling, Backspace going back). False for a key the game has no code for, which
  // the browser keeps (its own shortcuts among them).
  bool taken = false;
};

KeyCodes decode(const KeyEvent& e);

}  // namespace platform::web
