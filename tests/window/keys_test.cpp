// SDL's keyboard events as the PC's key codes: what each key press puts in the keyboard buffer.

#include "platform/window/keys.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "window/events.hpp"

namespace {

using platform::window::KeyCodes;
using platform::window::KeyReader;

using test::key_down;
using test::text;

// The events of one key press, as SDL queues them, fed through a reader in order.
struct Case {
  const char* name;
  std::vector<SDL_Event> events;
  // Codes from all the events joined in order, with no mark of which event gave which: a character
  // is one code, while a key such as Up is two, 0 and then 72. Empty means the reader must give
  // nothing.
  std::vector<int> codes;
  // Both flags default to false so that most rows can leave them out; the rows are filled by
  // position, so one that expects `interrupt` has to spell out `fullscreen` first.
  bool fullscreen = false;
  bool interrupt = false;
};

// A plain letter's code comes from its text event, not its key press: 'h' down followed by "h"
// gives one 'h', not two. With Alt it is the other way round: the press gives 0, 45 for X and the
// text after it adds nothing. The right Alt can be either, and the text decides: 'a' with "a" is
// Alt+A, 'q' with "@" is the character.
std::vector<Case> cases() {
  return {
      {"a letter comes as text", {key_down('h'), text("h")}, {'h'}},
      {"a capital", {key_down('h', KMOD_LSHIFT), text("H")}, {'H'}},
      {"space", {key_down(' '), text(" ")}, {' '}},
      {"text in code page 437", {text("é")}, {130}},
      {"the pound sign", {text("£")}, {156}},
      {"the yen sign", {text("¥")}, {157}},
      {"text the PC cannot show is no key", {text("€")}, {}},
      {"several characters at once", {text("ab")}, {'a', 'b'}},
      {"Enter", {key_down(SDLK_RETURN)}, {13}},
      {"the keypad's Enter", {key_down(SDLK_KP_ENTER)}, {13}},
      {"Backspace", {key_down(SDLK_BACKSPACE)}, {8}},
      {"Tab", {key_down(SDLK_TAB)}, {9}},
      {"Shift+Tab", {key_down(SDLK_TAB, KMOD_LSHIFT)}, {0, 15}},
      {"Esc", {key_down(SDLK_ESCAPE)}, {27}},
      {"Up", {key_down(SDLK_UP)}, {0, 72}},
      {"Down", {key_down(SDLK_DOWN)}, {0, 80}},
      {"Left", {key_down(SDLK_LEFT)}, {0, 75}},
      {"Right", {key_down(SDLK_RIGHT)}, {0, 77}},
      {"Home", {key_down(SDLK_HOME)}, {0, 71}},
      {"End", {key_down(SDLK_END)}, {0, 79}},
      {"PgUp", {key_down(SDLK_PAGEUP)}, {0, 73}},
      {"PgDn", {key_down(SDLK_PAGEDOWN)}, {0, 81}},
      {"Insert", {key_down(SDLK_INSERT)}, {0, 82}},
      {"Delete", {key_down(SDLK_DELETE)}, {0, 83}},
      {"F1", {key_down(SDLK_F1)}, {0, 59}},
      {"F10", {key_down(SDLK_F10)}, {0, 68}},
      {"F11", {key_down(SDLK_F11)}, {0, 133}},
      {"F12", {key_down(SDLK_F12)}, {0, 134}},
      {"Shift+F1", {key_down(SDLK_F1, KMOD_RSHIFT)}, {0, 84}},
      {"Ctrl+Left", {key_down(SDLK_LEFT, KMOD_LCTRL)}, {0, 115}},
      {"Alt+F4", {key_down(SDLK_F4, KMOD_LALT)}, {0, 107}},
      {"Shift+Up is Up", {key_down(SDLK_UP, KMOD_LSHIFT)}, {0, 72}},
      {"the keypad without Num Lock", {key_down(SDLK_KP_8)}, {0, 72}},
      {"the keypad's 3 without Num Lock", {key_down(SDLK_KP_3)}, {0, 81}},
      {"the keypad's point without Num Lock", {key_down(SDLK_KP_PERIOD)}, {0, 83}},
      {"the keypad with Num Lock types", {key_down(SDLK_KP_8, KMOD_NUM), text("8")}, {'8'}},
      {"Alt+X", {key_down('x', KMOD_LALT), text("x")}, {0, 45}},
      {"Alt+Q without text", {key_down('q', KMOD_LALT)}, {0, 16}},
      {"Alt+Shift+M", {key_down('m', KMOD_LALT | KMOD_LSHIFT), text("M")}, {0, 50}},
      {"the right Alt as Alt", {key_down('a', KMOD_RALT), text("a")}, {0, 30}},
      {"Alt+1", {key_down('1', KMOD_LALT), text("1")}, {0, 120}},
      {"Alt+Backspace", {key_down(SDLK_BACKSPACE, KMOD_LALT)}, {0, 14}},
      {"AltGr that SDL calls Alt types its character",
       {key_down('q', KMOD_RALT), text("@")},
       {'@'}},
      {"AltGr", {key_down('e', KMOD_MODE), text("€")}, {}},
      {"AltGr with a character of the PC", {key_down('5', KMOD_MODE), text("½")}, {171}},
      {"Ctrl+D", {key_down('d', KMOD_LCTRL)}, {4}},
      {"Ctrl+A", {key_down('a', KMOD_RCTRL)}, {1}},
      {"Ctrl+2, the PC's NUL", {key_down('2', KMOD_LCTRL)}, {0, 3}},
      {"Ctrl+C ends the program", {key_down('c', KMOD_LCTRL)}, {}, false, true},
      {"Ctrl+Break ends the program", {key_down(SDLK_PAUSE, KMOD_LCTRL)}, {}, false, true},
      {"Alt+Enter is full screen, no key", {key_down(SDLK_RETURN, KMOD_LALT)}, {}, true},
      {"a key with no meaning", {key_down(SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
      {"keys in a row",
       {key_down('a'), text("a"), key_down(SDLK_UP), key_down('b'), text("b")},
       {'a', 0, 72, 'b'}},
      {"the text after an Alt key is that key's alone",
       {key_down('x', KMOD_LALT), text("x"), key_down('y'), text("y")},
       {0, 45, 'y'}},
  };
}

TEST(WindowKeys, EachKeyPressGivesThePcsCodes) {
  for (const Case& c : cases()) {
    // A new reader for each row, so nothing remembered from one row's last event can change the
    // codes of the next.
    KeyReader reader;
    std::vector<int> got;
    bool fullscreen = false, interrupt = false;
    for (size_t k = 0; k < c.events.size(); ++k) {
      // The event queued behind this one, or null at the last, as in the row for Alt+Q without
      // text.
      const SDL_Event* next = k + 1 < c.events.size() ? &c.events[k + 1] : nullptr;
      const KeyCodes codes = reader.decode(c.events[k], next);
      // Has to follow each decode, before the next event. An "x" that arrives alone is a key, but
      // after Alt+X it must give nothing, and decode is handed only the current and the following
      // event, so what came earlier has to be remembered by the reader.
      reader.took(c.events[k], codes);
      // Adds nothing when `n` is 0. The codes widen to int here, so 130 for é matches only if it
      // does not arrive as a negative char.
      got.insert(got.end(), codes.bytes, codes.bytes + codes.n);
      // Gathered with or, since a later event of the same row without the flag must not clear it.
      fullscreen |= codes.fullscreen;
      interrupt |= codes.interrupt;
    }
    EXPECT_EQ(got, c.codes) << c.name;
    EXPECT_EQ(fullscreen, c.fullscreen) << c.name;
    EXPECT_EQ(interrupt, c.interrupt) << c.name;
  }
}

}  // namespace
