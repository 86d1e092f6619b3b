#include "platform/web/keys.hpp"

#include <cstring>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"

namespace platform::web {

namespace {

struct NamedKey {
  const char* name;
  Named key;
};
// By `code`; the keypad's keys without Num Lock by the `key` they then give.
constexpr NamedKey kNamedKeys[] = {
    {"F1", Named::kF1},
    {"F2", Named::kF2},
    {"F3", Named::kF3},
    {"F4", Named::kF4},
    {"F5", Named::kF5},
    {"F6", Named::kF6},
    {"F7", Named::kF7},
    {"F8", Named::kF8},
    {"F9", Named::kF9},
    {"F10", Named::kF10},
    {"F11", Named::kF11},
    {"F12", Named::kF12},
    {"Home", Named::kHome},
    {"ArrowUp", Named::kUp},
    {"PageUp", Named::kPgUp},
    {"ArrowLeft", Named::kLeft},
    {"ArrowRight", Named::kRight},
    {"End", Named::kEnd},
    {"ArrowDown", Named::kDown},
    {"PageDown", Named::kPgDn},
    {"Insert", Named::kInsert},
    {"Delete", Named::kDelete},
};

// The character keys by their place, as Alt gives them their scan codes: the letter or sign
// the key carries on the PC's own keyboard.
struct PlacedKey {
  const char* code;
  char c;
};
constexpr PlacedKey kPlacedKeys[] = {
    {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},
};

int named(const char* name) {
  for (const NamedKey& k : kNamedKeys)
    if (std::strcmp(k.name, name) == 0) return static_cast<int>(k.key);
  return -1;
}

// The PC's character for the key at `code`, for Alt; 0 when it has none.
char placed(const char* code) {
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
    return static_cast<char>(code[3] - 'A' + 'a');
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6])
    return code[5];
  for (const PlacedKey& k : kPlacedKeys)
    if (std::strcmp(k.code, code) == 0) return k.c;
  return 0;
}

void add(KeyCodes& k, uint8_t b) {
  if (k.n < static_cast<int>(sizeof k.bytes)) k.bytes[k.n++] = b;
  k.taken = true;
}
void add_extended(KeyCodes& k, uint8_t scan) {
  add(k, 0);
  add(k, scan);
}

}  // namespace

KeyCodes decode(const KeyEvent& e) {
  KeyCodes k;
  const bool alt = e.alt && !e.altgr;
  const bool ctrl = e.ctrl && !e.altgr;
  const Mod m = alt ? Mod::kAlt : ctrl ? Mod::kCtrl : e.shift ? Mod::kShift : Mod::kNone;
  const char* code = e.code;
  const char* key = e.key;

  int n = named(code);
  if (n < 0 && std::strncmp(code, "Numpad", 6) == 0) n = named(key);
  if (n >= 0) {
    add_extended(k, scan_code(static_cast<Named>(n), m));
  } else if (std::strcmp(code, "Enter") == 0 || std::strcmp(code, "NumpadEnter") == 0) {
    if (alt) {
      k.fullscreen = true;
      k.taken = true;
    } else {
      add(k, 13);
    }
  } else if (std::strcmp(code, "Escape") == 0) {
    add(k, 27);
  } else if (std::strcmp(code, "Backspace") == 0) {
    if (alt)
      add_extended(k, static_cast<uint8_t>(alt_scan(8)));
    else
      add(k, 8);
  } else if (std::strcmp(code, "Tab") == 0) {
    if (m == Mod::kNone)
      add(k, 9);
    else
      add_extended(k, scan_code(Named::kBackTab, m));
  } else if (alt) {
    if (const char c = placed(code); c)
      if (const int scan = alt_scan(static_cast<uint8_t>(c)); scan >= 0)
        add_extended(k, static_cast<uint8_t>(scan));
  } else if (!ctrl) {
    // A character: exactly one, through code page 437. Ctrl and a key stay the browser's.
    char32_t c = 0;
    const size_t len = std::strlen(key);
    const auto* s = reinterpret_cast<const uint8_t*>(key);
    if (len > 0 && utf8_next(s, len, c) == static_cast<int>(len) && c >= 0x20)
      if (const int b = cp437_from_unicode(c); b >= 0x20) add(k, static_cast<uint8_t>(b));
  }
  return k;
}

}  // namespace platform::web
