// The game in a web page: the page's machine, the console font the page fetched beside it, the
// game run until it ends; then the page shows the last screen and offers another game.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "game/gorvel.hpp"
#include "platform/pc.hpp"
#include "platform/shared_speaker.hpp"
#include "platform/web/page.hpp"
#include "platform/window/font.hpp"

EM_JS(int, web_font_size, (), { return gorvel.font.length; });
EM_JS(void, web_font_copy, (uint8_t * out), { HEAPU8.set(gorvel.font, out); });
EM_JS(void, web_ended, (int status), { gorvel.ended(status); });

int main() {
  // The font comes as the 256 glyphs of 16 rows in code page 437's order, made at build time
  // from the system's console font.
  // The font and the page stay when the game has ended: the page goes on showing its last
  // screen.
  static platform::window::Font font;
  const int n = web_font_size();
  if (n != static_cast<int>(sizeof font.glyph)) {
    std::fprintf(stderr, "gorvel: the font has %d bytes, not %zu\n", n, sizeof font.glyph);
    web_ended(2);
    return 2;
  }
  web_font_copy(&font.glyph[0][0]);

  static platform::web::Page page(font);
  platform::SharedSpeaker shared(page);
  page.set_bell(&shared.bell());
  platform::Pc pc(page, shared.game(), page, "/gorvel/gorvel");
  pc.gather_delays = true;
  auto game = std::make_unique<game::Gorvel>(pc);  // large: a field, a flood-fill stack, a frame
  int status = 0;
  try {
    game->main();
  } catch (const platform::Exit& e) {
    status = e.status;
  }
  page.close();
  web_ended(status);
  return status;
}
