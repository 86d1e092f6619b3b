/*
 * Decodes SDL key and text events into PC key codes in two steps. decode works out the codes
 * without changing the reader, handing key presses to key_down and typed text to text; took then
 * records whether the text event that follows must be ignored. Plain characters give nothing on
 * the press and arrive as text, while named keys, control codes and Alt combinations come from the
 * press itself. took has to follow a decoded press before the next event is decoded, or one key
 * could count twice.
 */
#include "platform/window/keys.hpp"

#include <cstring>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"

namespace platform::window {

namespace {

struct NamedKey {
  SDL_Keycode sym;
  Named key;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_F1, Named::kF1},         {SDLK_F2, Named::kF2},         {SDLK_F3, Named::kF3},
    {SDLK_F4, Named::kF4},         {SDLK_F5, Named::kF5},         {SDLK_F6, Named::kF6},
    {SDLK_F7, Named::kF7},         {SDLK_F8, Named::kF8},         {SDLK_F9, Named::kF9},
    {SDLK_F10, Named::kF10},       {SDLK_F11, Named::kF11},       {SDLK_F12, Named::kF12},
    {SDLK_HOME, Named::kHome},     {SDLK_UP, Named::kUp},         {SDLK_PAGEUP, Named::kPgUp},
    {SDLK_LEFT, Named::kLeft},     {SDLK_RIGHT, Named::kRight},   {SDLK_END, Named::kEnd},
    {SDLK_DOWN, Named::kDown},     {SDLK_PAGEDOWN, Named::kPgDn}, {SDLK_INSERT, Named::kInsert},
    {SDLK_DELETE, Named::kDelete},
};
// The keypad's keys without Num Lock; with it they type digits, which come as text.
constexpr NamedKey kKeypad[] = {
    {SDLK_KP_7, Named::kHome},        {SDLK_KP_8, Named::kUp},    {SDLK_KP_9, Named::kPgUp},
    {SDLK_KP_4, Named::kLeft},        {SDLK_KP_6, Named::kRight}, {SDLK_KP_1, Named::kEnd},
    {SDLK_KP_2, Named::kDown},        {SDLK_KP_3, Named::kPgDn},  {SDLK_KP_0, Named::kInsert},
    {SDLK_KP_PERIOD, Named::kDelete},
};

// The result is an int so that -1 can mean no named key, which key_down tests for.
int named(SDL_Keycode sym, uint16_t mod) {
  for (const NamedKey& k : kNamedKeys)
    if (k.sym == sym) return static_cast<int>(k.key);
  if (!(mod & KMOD_NUM))
    for (const NamedKey& k : kKeypad)
      if (k.sym == sym) return static_cast<int>(k.key);
  return -1;
}

void add(KeyCodes& k, uint8_t b) {
  // Codes that no longer fit the buffer are dropped.
  if (k.n < static_cast<int>(sizeof k.bytes)) k.bytes[k.n++] = b;
}
void add_extended(KeyCodes& k, uint8_t scan) {
  add(k, 0);
  add(k, scan);
}

// The first character of a text event, lower case where it is an ASCII letter.
char32_t first_char(const SDL_TextInputEvent& t) {
  char32_t c = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(t.text);
  if (!utf8_next(s, strnlen(t.text, sizeof t.text), c)) return 0;
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

KeyCodes key_down(const SDL_KeyboardEvent& e, const SDL_Event* next) {
  KeyCodes k;
  const SDL_Keycode sym = e.keysym.sym;
  const uint16_t mod = e.keysym.mod;
  // AltGr is a key of its own (KMOD_MODE) where the layout has it, not Alt.
  const bool alt = (mod & KMOD_ALT) && !(mod & KMOD_MODE);
  const bool ctrl = mod & KMOD_CTRL;
  // One modifier counts when several are held: Alt before Ctrl, Ctrl before Shift.
  const Mod m = alt ? Mod::kAlt : ctrl ? Mod::kCtrl : mod & KMOD_SHIFT ? Mod::kShift : Mod::kNone;

  if (int key = named(sym, mod); key >= 0) {
    add_extended(k, scan_code(static_cast<Named>(key), m));
  } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
    if (alt)
      k.fullscreen = true;
    else
      add(k, 13);
  } else if (sym == SDLK_ESCAPE) {
    add(k, 27);
  } else if (sym == SDLK_BACKSPACE) {
    if (alt)
      add_extended(k, static_cast<uint8_t>(alt_scan(8)));
    else
      add(k, 8);
  } else if (sym == SDLK_TAB) {
    if (m == Mod::kNone)
      add(k, 9);
    else
      add_extended(k, scan_code(Named::kBackTab, m));
  } else if (ctrl && (sym == 'c' || sym == SDLK_PAUSE)) {
    // Tested before the character keys, where Ctrl+C would come out as byte 3.
    k.interrupt = true;
  } else if (sym >= ' ' && sym < 0x7F) {
    const bool text_follows = next && next->type == SDL_TEXTINPUT;
    if (alt) {
      // Where AltGr is reported as Alt and turns q into @, the text event holds @ while sym is q:
      // no code is made and swallow stays false, so the @ arrives as text. With plain Alt the text
      // is q or absent, and the scan code is used.
      if (text_follows && first_char(next->text) != static_cast<char32_t>(sym)) return k;
      if (int scan = alt_scan(static_cast<uint8_t>(sym)); scan >= 0)
        add_extended(k, static_cast<uint8_t>(scan));
    } else if (ctrl) {
      // Letters become 1 to 26: Ctrl+H gives 104 - 97 + 1 = 8.
      if (sym >= 'a' && sym <= 'z')
        add(k, static_cast<uint8_t>(sym - 'a' + 1));
      else if (sym == '2' || sym == '@')
        add_extended(k, 3);  // the PC's NUL key
    }
    // A character key that gave a code here may still come as text as well.
    k.swallow = k.n > 0;
  }
  return k;
}

KeyCodes text(const SDL_TextInputEvent& t) {
  KeyCodes k;
  const auto* s = reinterpret_cast<const uint8_t*>(t.text);
  const size_t len = strnlen(t.text, sizeof t.text);
  for (size_t at = 0; at < len;) {
    char32_t c = 0;
    const int n = utf8_next(s + at, len - at, c);
    at += n ? n : 1;
    // Control characters are dropped here, since key_down already gives Enter, Tab and Backspace
    // from the press.
    if (n == 0 || c < 0x20) continue;
    if (int b = cp437_from_unicode(c); b >= 0x20) add(k, static_cast<uint8_t>(b));
  }
  return k;
}

}  // namespace

KeyCodes KeyReader::decode(const SDL_Event& e, const SDL_Event* next) const {
  if (e.type == SDL_KEYDOWN) return key_down(e.key, next);
  if (e.type == SDL_TEXTINPUT && !swallow_text_) return text(e.text);
  return {};
}

void KeyReader::took(const SDL_Event& e, const KeyCodes& k) {
  // Each press sets or clears the mark afresh, so a key that sent no text cannot swallow the text
  // of a later one. A text event uses the mark up, and other events leave it alone.
  if (e.type == SDL_KEYDOWN)
    swallow_text_ = k.swallow;
  else if (e.type == SDL_TEXTINPUT)
    swallow_text_ = false;
}

}  // namespace platform::window
