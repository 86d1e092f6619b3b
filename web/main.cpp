// The game in a web page: the page's machine, the console font the page fetched beside it, the
// game run until it ends, every game recorded; or a recording the page was given, played back.
// Then the page shows the last screen and offers another game.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "game/gorvel.hpp"
#include "platform/pc.hpp"
#include "platform/shared_speaker.hpp"
#include "platform/web/page.hpp"
#include "platform/window/font.hpp"
#include "start/replay.hpp"

EM_JS(int, web_font_size, (), { return gorvelMachine.font.length; });
EM_JS(void, web_font_copy, (uint8_t * out), { HEAPU8.set(gorvelMachine.font, out); });
EM_JS(int, web_replay_size, (),
      { return gorvelMachine.replay ? lengthBytesUTF8(gorvelMachine.replay) : 0; });
EM_JS(void, web_replay_copy, (char* out, int size),
      { stringToUTF8(gorvelMachine.replay, out, size); });
EM_JS(double, web_replay_speed, (), { return gorvelMachine.speed; });
EM_JS(void, web_ended, (int status), { gorvelMachine.ended(status); });
EM_JS(void, web_played, (const char* line, int status),
      { gorvelMachine.played(UTF8ToString(line), status); });

namespace {

constexpr char kProgramPath[] = "/gorvel/gorvel";

// Plays back the recording the page was given; its outcome goes to the page.
int play_back(platform::web::Page& page, platform::Speaker& speaker) {
  std::string text(static_cast<size_t>(web_replay_size()) + 1, '\0');
  web_replay_copy(text.data(), static_cast<int>(text.size()));
  text.pop_back();
  start::Playback playback;
  std::string error;
  if (!playback.load_text(text, error)) {
    web_played(error.c_str(), 2);
    return 2;
  }
  const start::Outcome out = playback.run(&page, &speaker, kProgramPath, web_replay_speed());
  page.close();
  web_played(out.line.c_str(), out.status);
  return out.status;
}

}  // namespace

int main() {
  // The font and the page stay when the game has ended: the page goes on showing its last
  // screen. The font comes as the 256 glyphs of 16 rows in code page 437's order, made at build
  // time from the system's console font.
  static platform::window::Font font;
  const int n = web_font_size();
  if (n != static_cast<int>(sizeof font.glyph)) {
    std::fprintf(stderr, "gorvel: the font has %d bytes, not %zu\n", n, sizeof font.glyph);
    web_ended(2);
    return 2;
  }
  web_font_copy(&font.glyph[0][0]);

  static platform::web::Page page(font);
  static platform::SharedSpeaker shared(page);
  page.set_bell(&shared.bell());
  if (web_replay_size() > 0) return play_back(page, shared.game());

  std::unique_ptr<start::Recording> recording = start::Recording::open(GORVEL_VERSION);
  platform::Files& files = recording ? recording->files(page) : page;
  platform::Pc pc(page, shared.game(), files, kProgramPath);
  pc.gather_delays = true;
  auto game = std::make_unique<game::Gorvel>(pc);  // large: a field, a flood-fill stack, a frame
  if (recording) recording->attach(pc, *game);
  int status = 0;
  try {
    game->main();
  } catch (const platform::Exit& e) {
    status = e.status;
  }
  if (recording) recording->finish(status, 0, pc.screen());
  page.close();
  web_ended(status);
  return status;
}
