// The screens a recorded game showed, as the headless machine plays the recording back: for
// each key of the recording the screens the game may have had on the terminal as the key came:
// the last one shown before the key's time, and the game's screen at every moment the playback
// paced it from a pacing step before to the key's time. Where on the terminal the key came
// within a step of the clock, the game may have written more than it had shown.
// The terminal matrix compares them with what a terminal emulator made of the program's output.
//
//   model_screens RECORDING COLOURS UTF8
//
// prints first the inks of the sixteen PC colours on a terminal of COLOURS colours, one line
// each: "ink FG BG BOLD DIM UNDERLINE REVERSE"; then per key "key TIME_MS N" and N screens of
// 25 rows,
// each the row's glyphs (as the terminal draws them where UTF8 is 1, line drawing as Unicode)
// and, on the line after it, the cells' attributes as two hex digits each.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/headless/machine.hpp"
#include "platform/replay/lines.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/palette.hpp"
#include "start/replay.hpp"

namespace {

// Every screen the machine is shown, with its time; and the game's screen as it stands each
// time the playback reads the clock to pace a line of the recording, which it does before it
// hands the game a key, whether or not that screen was shown.
struct Watching : platform::headless::Machine {
  struct Seen {
    int64_t at;
    platform::Screen screen;
    bool shown;
  };
  std::vector<Seen> seen;
  const platform::Screen* live = nullptr;
  void present(const platform::Screen& s, const platform::ShowState&) override {
    live = &s;
    seen.push_back({clock_ms(), s, true});
  }
  int64_t now_ms() override {
    if (live) seen.push_back({clock_ms(), *live, false});
    return clock_ms();
  }
};

// The line-drawing letters of the VT100's alternate set as a terminal shows them.
char32_t acs_glyph(char acs) {
  switch (acs) {
    case 'l':
      return U'┌';
    case 'k':
      return U'┐';
    case 'm':
      return U'└';
    case 'j':
      return U'┘';
    case 'q':
      return U'─';
    case 'x':
      return U'│';
    case 'n':
      return U'┼';
    case 't':
      return U'├';
    case 'u':
      return U'┤';
    case 'v':
      return U'┴';
    case 'w':
      return U'┬';
    case 'a':
      return U'▒';
    case '0':
      return U'█';
    case '~':
      return U'·';
    case '`':
      return U'◆';
    case 'f':
      return U'°';
    default:
      return static_cast<char32_t>(acs);
  }
}

// How far ahead of a line's time the playback hands it over without waiting, with a margin.
constexpr int64_t kPaceMs = 20;

bool same(const platform::Screen& a, const platform::Screen& b) {
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = 1; col <= platform::kCols; ++col)
      if (!(a.at(col, row) == b.at(col, row))) return false;
  return true;
}

void print(const platform::Screen& s, bool utf8) {
  char buf[4];
  for (int row = 1; row <= platform::kRows; ++row) {
    std::string text, attrs;
    for (int col = 1; col <= platform::kCols; ++col) {
      const platform::Cell c = s.at(col, row);
      const platform::terminal::Glyph g = platform::terminal::glyph_for(c.ch, utf8, 1);
      const char32_t ch = g.acs ? acs_glyph(g.acs) : utf8 ? g.ch : g.ch < 0x80 ? g.ch : U'?';
      text.append(buf, platform::utf8_encode(ch, buf));
      attrs += "0123456789abcdef"[c.attr >> 4];
      attrs += "0123456789abcdef"[c.attr & 0x0F];
    }
    std::printf("%s\n%s\n", text.c_str(), attrs.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: model_screens RECORDING COLOURS UTF8\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const int colours = std::atoi(argv[2]);
  const bool utf8 = std::atoi(argv[3]) != 0;
  platform::replay::Recording r;
  std::string error;
  start::Playback p;
  if (!platform::replay::read(text, r, error) || !p.load_text(text, error)) {
    std::fprintf(stderr, "model_screens: %s\n", error.c_str());
    return 2;
  }
  for (int c = 0; c < 16; ++c) {
    const platform::terminal::Ink k = platform::terminal::ink_for(c, colours);
    std::printf("ink %d %d %d %d %d %d\n", k.fg, k.bg, k.bold, k.dim, k.underline, k.reverse);
  }
  Watching m;
  p.run(&m, &m, "/game/gorvel", 1);
  // The keys' times on the machine, whose clock starts at 0 where the recording begins.
  std::vector<int64_t> keys;
  const int64_t start = platform::replay::ms_of_tick(r.clock);
  for (const platform::replay::Line& l : r.lines)
    if (l.kind == platform::replay::Kind::kKey)
      keys.push_back(platform::replay::ms_of_tick(l.tick) - start);
  for (const int64_t at : keys) {
    std::vector<const platform::Screen*> may;
    const platform::Screen blank;
    const platform::Screen* before = &blank;
    for (const Watching::Seen& s : m.seen) {
      if (s.at >= at && s.shown) break;
      if (s.shown) before = &s.screen;
      if (!s.shown && s.at >= at - kPaceMs && s.at <= at) may.push_back(&s.screen);
    }
    may.insert(may.begin(), before);
    std::vector<const platform::Screen*> distinct;
    for (const platform::Screen* s : may) {
      bool seen_before = false;
      for (const platform::Screen* d : distinct) seen_before = seen_before || same(*d, *s);
      if (!seen_before) distinct.push_back(s);
    }
    std::printf("key %lld %zu\n", static_cast<long long>(at), distinct.size());
    for (const platform::Screen* s : distinct) print(*s, utf8);
  }
  return 0;
}
