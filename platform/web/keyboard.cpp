// The page's keyboard, decoded where its events arrive: a small module of its own, so that the
// page decides at once whether a key is the game's, wherever the game runs.

#include <emscripten.h>

#include "platform/cp437.hpp"
#include "platform/web/keys.hpp"

// The page's keys give characters as Unicode: the byte of code page 437 that shows each.
extern "C" EMSCRIPTEN_KEEPALIVE int web_cp437(int code_point) {
  return platform::cp437_from_unicode(static_cast<char32_t>(code_point));
}

// A keydown's `code` and `key` as the page writes them for `web_key`, in UTF-8.
namespace {
char key_text[2][64];
}  // namespace
extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_text() {
  return &key_text[0][0];
}

// The codes of the keydown in `key_text` for the page: -1 when the key is not the game's, -2 for
// Alt+Enter, else their count with the codes in the bytes above it. `mods`: 1 Shift, 2 Ctrl,
// 4 Alt, 8 AltGraph.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(int mods) {
  key_text[0][sizeof key_text[0] - 1] = key_text[1][sizeof key_text[1] - 1] = '\0';
  const platform::web::KeyCodes k =
      platform::web::decode({key_text[0], key_text[1], (mods & 1) != 0, (mods & 2) != 0,
                             (mods & 4) != 0, (mods & 8) != 0});
  if (!k.taken) return -1;
  if (k.fullscreen) return -2;
  int packed = k.n;
  for (int i = 0; i < k.n; ++i) packed |= k.bytes[i] << (8 * (i + 1));
  return packed;
}
