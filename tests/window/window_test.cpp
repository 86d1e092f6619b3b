// The window as a player sees it, read back pixel by pixel under SDL's offscreen driver: the
// game's screens as the VGA drew them, blinking, the cursor, the picture, the window's shape;
// and the keys, the close button, signals and the bell.

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/field.hpp"
#include "platform/window/module.hpp"
#include "window/events.hpp"
#include "window/window_rig.hpp"

namespace {

using platform::Exit;
using platform::KeyQueue;
using platform::Screen;
using platform::ShowState;
using test::ClockedWindow;

// The title screen while its ring of stars turns, with the blinking smileys of "☺☺ ☺☺".
std::unique_ptr<test::Rig> title() {
  auto r = test::make_rig();
  r->m.clock_limit_ms = 700;
  r->until_exit([&] { r->g.opening(); });
  return r;
}

std::unique_ptr<test::Rig> menu() {
  auto r = test::make_rig();
  r->m.key(100, 'x');
  r->until_exit([&] { r->g.main(); });
  return r;
}

// A round lost on a mine: numbers, a flag, the mines shown, the hit one in the cursor frame.
std::unique_ptr<test::Rig> lost_round() {
  auto r = test::make_rig();
  auto& g = r->g;
  test::standard_field(g, 8);
  test::hand_field(g,
                   {"oooo.*..........", "o*oo............", "oooF...*........", "....*...........",
                    "................", ".........*......", "................", "..............*."},
                   5, 0);
  g.nieuw_scherm();
  g.score();
  g.kies();
  return r;
}

void expect_as_drawn(ClockedWindow& w, const Screen& s, const char* what) {
  const std::vector<std::string> wrong = test::wrong_cells(w, s, w.clock);
  EXPECT_TRUE(wrong.empty()) << what << ": " << wrong.size() << " cells wrong, the first "
                             << wrong[0];
}

TEST(Window, TheGamesScreensShowAsTheFontDrawsThem) {
  auto w = test::clocked_window();
  const std::pair<const char*, std::unique_ptr<test::Rig>> screens[] = {
      {"the title", title()}, {"the menu", menu()}, {"a lost round", lost_round()}};
  for (const auto& [what, r] : screens) {
    w->present(r->screen(), ShowState{});
    expect_as_drawn(*w, r->screen(), what);
  }
  EXPECT_TRUE(test::borders_black(*w));
  // The round's screen has what the check must see: a flag, a count, a mine, the frame.
  const Screen& s = screens[2].second->screen();
  EXPECT_EQ(s.at(18, 8).ch, 157) << "the flag";
  EXPECT_EQ(s.at(3, 2).ch, '1') << "a count";
  EXPECT_EQ(s.at(28, 2).ch, 0x01) << "the mine";
  EXPECT_EQ(s.at(26, 1).ch, 0xC9) << "the cursor frame";
}

TEST(Window, BlinkingGlyphsShowSixteenFramesAndHideSixteen) {
  auto w = test::clocked_window();
  auto r = title();
  const Screen& s = r->screen();
  ASSERT_EQ(s.at(25, 10).attr, 0x8F) << "a blinking smiley of the title";
  KeyQueue keys;
  w->present(s, ShowState{});
  const struct {
    int64_t ms;
    bool lit;
  } times[] = {{0, true}, {228, true}, {229, false}, {457, false}, {458, true}, {686, false}};
  for (const auto& t : times) {
    w->clock = t.ms;
    w->poll(keys);
    expect_as_drawn(*w, s, t.lit ? "shown" : "hidden");
    bool lit = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x) lit |= test::shown(*w, 24 * 9 + x, 9 * 16 + y, 720, 400) != 0;
    EXPECT_EQ(lit, t.lit) << "at " << t.ms << " ms";
  }
}

TEST(Window, TheCursorIsTheVgasUnderlineInItsCellsColour) {
  auto w = test::clocked_window();
  Screen s;
  s.textcolor(0);
  s.clrscr();
  s.textcolor(14);
  s.gotoxy(10, 5);
  for (const char* p = "Geef je naam: "; *p; ++p) s.put(static_cast<uint8_t>(*p), false, false);
  s.clreol();
  s.gotoxy(24, 5);
  KeyQueue keys;
  for (int64_t ms : {0, 114, 115, 228, 229}) {
    w->clock = ms;
    w->present(s, ShowState{});
    w->poll(keys);
    expect_as_drawn(*w, s, "a cursor on a yellow cell");
    EXPECT_EQ(test::shown(*w, 23 * 9 + 4, 4 * 16 + 13, 720, 400),
              test::cursor_shows(ms) ? platform::kVgaRgb[14] : 0u)
        << ms << " ms";
  }
  // On a black cell the cursor is not seen, as on the PC: unless a line is typed there.
  s.gotoxy(60, 20);
  w->clock = 0;
  w->present(s, ShowState{});
  expect_as_drawn(*w, s, "a cursor on a black cell");
  EXPECT_EQ(test::shown(*w, 59 * 9 + 4, 19 * 16 + 14, 720, 400), 0u);
  w->present(s, ShowState{true});
  EXPECT_TRUE(test::wrong_cells(*w, s, 0, true).empty());
  EXPECT_EQ(test::shown(*w, 59 * 9 + 4, 19 * 16 + 14, 720, 400), platform::kVgaRgb[7]);
}

TEST(Window, TheNinthColumnJoinsLineDrawingOnly) {
  auto w = test::clocked_window();
  Screen s;
  s.textcolor(15);
  s.gotoxy(1, 1);
  for (int b : {0xCD, 0xCD, 0x4D, 0x4D, 0xDB, 0xB0}) s.put(static_cast<uint8_t>(b), false, false);
  w->present(s, ShowState{});
  expect_as_drawn(*w, s, "═ ═ M M █ ░");
  const platform::window::Font& font = test::system_font();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(test::shown(*w, 8, y, 720, 400) != 0, (font.glyph[0xCD][y] & 1) != 0) << y;
    EXPECT_EQ(test::shown(*w, 4 * 9 + 8, y, 720, 400) != 0, true) << "█ is 0xDB, joined";
    EXPECT_EQ(test::shown(*w, 5 * 9 + 8, y, 720, 400), 0u) << "░ is 0xB0, not joined";
    EXPECT_EQ(test::shown(*w, 2 * 9 + 8, y, 720, 400), 0u) << "M";
  }
}

// Every pixel of `f` shows, in its colour, at the window's 4:3 area.
int wrong_pixels(const platform::window::Window& w, const platform::Frame& f) {
  int wrong = 0;
  for (int y = 0; y < platform::Frame::kHeight; ++y)
    for (int x = 0; x < platform::Frame::kWidth; ++x)
      wrong += test::shown(w, x, y, 640, 480) != platform::kVgaRgb[f.px[y][x]];
  return wrong;
}

TEST(Window, ThePictureIsTheFramePixelForPixel) {
  auto w = test::clocked_window();
  // The overview picture of a round, with its one-pixel marker.
  auto r = lost_round();
  r->m.key(0, 9);
  r->m.key(1, 27);
  r->until_exit([&] { r->g.beweeg(); });
  ASSERT_EQ(r->m.pictures_shown, 1);
  ASSERT_TRUE(w->open_picture());
  w->show_picture(r->m.last_picture);
  EXPECT_EQ(wrong_pixels(*w, r->m.last_picture), 0);
  // A frame in which no pixel has a neighbour of its colour.
  auto f = std::make_unique<platform::Frame>();
  for (int y = 0; y < platform::Frame::kHeight; ++y)
    for (int x = 0; x < platform::Frame::kWidth; ++x) f->px[y][x] = (x * 3 + y * 5) % 16;
  w->show_picture(*f);
  EXPECT_EQ(wrong_pixels(*w, *f), 0);
  EXPECT_TRUE(test::borders_black(*w));
  // Closing it leaves a black screen for the game to draw on.
  w->close_picture();
  for (int y = 0; y < w->height(); y += 7)
    for (int x = 0; x < w->width(); x += 7) ASSERT_EQ(w->pixel(x, y), 0u);
}

TEST(Window, AResizedWindowKeepsTheShapeAtAWholeScale) {
  auto w = test::clocked_window();
  auto r = lost_round();
  KeyQueue keys;
  w->present(r->screen(), ShowState{});
  struct Size {
    int w, h;
    platform::window::Rect area;
  };
  const Size sizes[] = {
      {1600, 1100, {80, 10, 1440, 1080}},  // twice 720 x 540
      {2200, 1700, {20, 40, 2160, 1620}},  // three times
      {800, 1000, {40, 230, 720, 540}},    // once, high and narrow
      {500, 500, {0, 62, 500, 375}},       // smaller than once: as large as fits
  };
  for (const Size& size : sizes) {
    SDL_SetWindowSize(w->sdl_window(), size.w, size.h);
    w->poll(keys);
    ASSERT_EQ(w->width(), size.w);
    EXPECT_EQ(w->area(), size.area) << size.w << " x " << size.h;
    if (size.area.w >= 720) expect_as_drawn(*w, r->screen(), "after a resize");
    EXPECT_TRUE(test::borders_black(*w));
  }
}

// By default the window is filled at 4:3, black around it, whatever its size: a maximised or
// full-screen window shows the screen as large as it can be.
TEST(Window, SharpScalingFillsTheWindowAtFourToThree) {
  auto w = test::clocked_window(nullptr, platform::window::Scaling::kSharp);
  auto r = lost_round();
  KeyQueue keys;
  w->present(r->screen(), ShowState{});
  struct Size {
    int w, h;
    platform::window::Rect area;
  };
  const Size sizes[] = {
      {1920, 1050, {260, 0, 1400, 1050}},  // maximised on a 1920 x 1080 desktop
      {1280, 1024, {0, 32, 1280, 960}},    // full screen on a 5:4 display
      {720, 540, {0, 0, 720, 540}},
      {500, 500, {0, 62, 500, 375}},
  };
  for (const Size& size : sizes) {
    SDL_SetWindowSize(w->sdl_window(), size.w, size.h);
    w->poll(keys);
    ASSERT_EQ(w->width(), size.w);
    EXPECT_EQ(w->area(), size.area) << size.w << " x " << size.h;
    EXPECT_TRUE(test::borders_black(*w)) << size.w << " x " << size.h;
    // A cell of one colour is that colour all through, up to its edges: the smoothing mixes
    // only neighbouring pixels of the VGA's.
    const platform::window::Rect a = w->area();
    const int x = a.x + a.w * (9 * 20 + 4) / 720, y = a.y + a.h * (16 * 25 - 8) / 400;
    EXPECT_EQ(w->pixel(x, y), 0u) << "a blank cell of the status line";
  }
}

// The smoothing mixes a pixel's neighbours channel by channel: light red (0xFF5555) and black
// give only darker reds of the same hue, never another colour.
TEST(Window, SharpScalingMixesOnlyNeighbouringColours) {
  Screen s;
  s.textcolor(12);
  s.gotoxy(30, 10);
  for (int k = 0; k < 20; ++k) s.put(k % 2 ? 219 : 'W', false, false);
  s.gotoxy(30, 10);  // the cursor in red too
  auto w = test::clocked_window(nullptr, platform::window::Scaling::kSharp);
  SDL_SetWindowSize(w->sdl_window(), 1100, 900);
  KeyQueue keys;
  w->poll(keys);
  w->present(s, ShowState{});
  int mixed = 0;
  for (int y = 0; y < w->height(); ++y)
    for (int x = 0; x < w->width(); ++x) {
      const uint32_t p = w->pixel(x, y);
      const int r = static_cast<int>(p >> 16), g = static_cast<int>(p >> 8 & 0xFF),
                b = static_cast<int>(p & 0xFF);
      ASSERT_EQ(g, b) << x << "," << y;
      ASSERT_LE(std::abs(r - 3 * g), 3) << x << "," << y << ": " << std::hex << p;
      mixed += p != 0 && p != 0xFF5555;
    }
  EXPECT_GT(mixed, 0) << "nothing smoothed at this size";
}

// How bright the window is at (x, y): the mean of its three channels.
int brightness(const ClockedWindow& w, int x, int y) {
  const uint32_t p = w.pixel(x, y);
  return static_cast<int>(((p >> 16) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
}

// How many separate lines a column of the window crosses between rows y0 and y1: runs of rows
// brighter than a third of white, each ended by a row clearly darker than the run's peak.
int lines_crossed(const ClockedWindow& w, int x, int y0, int y1) {
  int lines = 0, peak = 0;
  for (int y = y0; y < y1; ++y) {
    const int b = brightness(w, x, y);
    if (peak == 0 && b > 85) {
      ++lines;
      peak = b;
    } else if (peak > 0) {
      peak = std::max(peak, b);
      if (b * 10 <= peak * 7) peak = 0;
    }
  }
  return lines;
}

// Below 720 x 540 the screen is scaled down smoothly: no line of a glyph is lost, so "=" in every
// row and column of the screen still shows its two bars (nearest-neighbour drops one of them in
// some rows, and "=" reads as "-").
TEST(Window, SmallWindowsLoseNoLineOfAGlyph) {
  Screen s;
  s.textcolor(15);
  for (int row = 1; row <= 24; ++row) {
    s.gotoxy(1, row);
    for (int col = 1; col <= 80; ++col) s.put('=', false, false);
  }
  for (const int width : {360, 420, 500, 640}) {
    auto w = test::clocked_window(nullptr, platform::window::Scaling::kSharp);
    SDL_SetWindowSize(w->sdl_window(), width, width * 3 / 4);
    KeyQueue keys;
    w->poll(keys);
    w->present(s, ShowState{});
    const platform::window::Rect a = w->area();
    for (int row = 0; row < 24; ++row)
      for (int col = 0; col < 80; col += 7) {
        const int x = a.x + static_cast<int>((col * 9 + 4.5) * a.w / 720);
        const int y0 = a.y + row * 16 * a.h / 400, y1 = a.y + (row + 1) * 16 * a.h / 400;
        ASSERT_EQ(lines_crossed(*w, x, y0, y1), 2)
            << "\"=\" at column " << col + 1 << ", row " << row + 1 << " in " << width << " x "
            << width * 3 / 4;
      }
  }
}

void push(const SDL_Event& e) {
  SDL_Event copy = e;
  ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

using test::key_down;
using test::text;

std::vector<int> drain(KeyQueue& keys) {
  std::vector<int> out;
  while (!keys.empty()) out.push_back(keys.pop());
  return out;
}

TEST(Window, KeysReachTheKeyboardBufferInOrder) {
  auto w = test::clocked_window();
  KeyQueue keys;
  push(key_down('h'));
  push(text("h"));
  push(key_down(SDLK_UP));
  push(text("é"));
  push(key_down(SDLK_RETURN));
  w->poll(keys);
  EXPECT_EQ(drain(keys), (std::vector<int>{'h', 0, 72, 130, 13}));
}

TEST(Window, AFullKeyboardBufferLosesNoKey) {
  auto w = test::clocked_window();
  KeyQueue keys;
  for (int k = 0; k < 300; ++k) push(k % 50 == 49 ? key_down(SDLK_DOWN) : text("k"));
  w->poll(keys);
  EXPECT_EQ(keys.size(), 255);
  std::vector<int> got;
  for (int round = 0; round < 10 && got.size() < 306; ++round) {
    for (int k = 0; k < 100 && !keys.empty(); ++k) got.push_back(keys.pop());
    w->poll(keys);
  }
  std::vector<int> want;
  for (int k = 0; k < 300; ++k) {
    if (k % 50 == 49) {
      want.push_back(0);
      want.push_back(80);
    } else {
      want.push_back('k');
    }
  }
  EXPECT_EQ(got, want) << "every key, each extended key whole, in order";
}

TEST(Window, AltEnterSwitchesFullScreen) {
  auto w = test::clocked_window();
  KeyQueue keys;
  push(key_down(SDLK_RETURN, KMOD_LALT));
  w->poll(keys);
  EXPECT_TRUE(w->fullscreen());
  EXPECT_TRUE(keys.empty()) << "no key for the game";
  push(key_down(SDLK_RETURN, KMOD_LALT));
  w->poll(keys);
  EXPECT_FALSE(w->fullscreen());
}

int status_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exit& e) {
    return e.status;
  }
  return -1;
}

TEST(Window, ClosingTheWindowEndsTheProgramAsEsc) {
  auto w = test::clocked_window();
  KeyQueue keys;
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_EQ(status_of([&] { w->wait(keys, -1); }), 1);
  SDL_Event close = {};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(w->sdl_window());
  push(close);
  EXPECT_EQ(status_of([&] { w->wait(keys, 100); }), 1);
}

// The game itself on the window, with the window's own clock: its title ends on the close.
TEST(Window, TheGameOnTheWindowEndsWithStatusOneWhenClosed) {
  test::use_offscreen();
  std::string error;
  auto w = platform::window::Window::open(test::system_font(), nullptr,
                                          platform::window::Scaling::kSharp, error);
  ASSERT_NE(w, nullptr) << error;
  platform::headless::MemFiles files;
  platform::headless::Machine silent;
  platform::Pc pc(*w, silent, files, "/game/gorvel");
  auto g = std::make_unique<game::Gorvel>(pc);
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const int status = status_of([&] { g->main(); });
  closer.join();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(pc.screen().at(1, 1).ch, 0xC9) << "the title was drawn";
  EXPECT_GT(w->updates(), 2);
}

TEST(Window, SignalsEndTheProgram) {
  auto w = test::clocked_window();
  KeyQueue keys;
  struct Case {
    int sig, status;
  };
  for (const Case& c :
       {Case{SIGINT, 1}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131}}) {
    raise(c.sig);
    try {
      w->wait(keys, -1);
      ADD_FAILURE() << "signal " << c.sig << " was not noticed";
    } catch (const Exit& e) {
      EXPECT_EQ(e.status, c.status);
      EXPECT_EQ(e.signal, c.sig == SIGINT ? 0 : c.sig);
    }
  }
}

TEST(Window, ASignalWakesAWaitAtOnce) {
  test::use_offscreen();
  std::string error;
  auto w = platform::window::Window::open(test::system_font(), nullptr,
                                          platform::window::Scaling::kSharp, error);
  ASSERT_NE(w, nullptr) << error;
  KeyQueue keys;
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(status_of([&] { w->wait(keys, -1); }), 143);
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// The speaker's calls, in order.
struct Recorder : platform::Speaker {
  std::vector<int> calls;  // a tone's pitch, 0 for off
  void tone(int hz) override { calls.push_back(hz); }
  void off() override { calls.push_back(0); }
};

TEST(Window, TheBellIsThePcsBeep) {
  Recorder speaker;
  auto w = test::clocked_window(&speaker);
  KeyQueue keys;
  w->clock = 1000;
  w->bell();
  EXPECT_EQ(speaker.calls, (std::vector<int>{896}));
  w->clock = 1483;
  w->poll(keys);
  EXPECT_EQ(speaker.calls.size(), 1u) << "still sounding";
  w->clock = 1484;
  w->poll(keys);
  EXPECT_EQ(speaker.calls, (std::vector<int>{896, 0})) << "31/64 of a second";
  w->bell();
  w->close();
  EXPECT_EQ(speaker.calls, (std::vector<int>{896, 0, 896, 0})) << "a beep ends with the window";
}

TEST(Window, AnUnchangedScreenIsNotDrawnAgain) {
  auto w = test::clocked_window();
  KeyQueue keys;
  auto r = lost_round();
  r->pc.gotoxy(80, 25);  // parked on a black cell, as in play; nothing blinks
  w->present(r->screen(), ShowState{});
  const int64_t after_round = w->updates();
  for (int64_t ms = 0; ms < 3000; ms += 5) {
    w->clock = ms;
    w->present(r->screen(), ShowState{});
    w->poll(keys);
  }
  EXPECT_EQ(w->updates(), after_round);
  // The title is drawn again only as its smileys blink: at 229, 458, 686 and 915 ms.
  auto t = title();
  w->clock = 0;
  w->present(t->screen(), ShowState{});
  const int64_t after_title = w->updates();
  for (int64_t ms = 0; ms < 1000; ++ms) {
    w->clock = ms;
    w->poll(keys);
  }
  EXPECT_EQ(w->updates(), after_title + 4);
}

// Sets an environment variable (nullptr: unsets it) for as long as it lives.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Window, WithoutADisplayNoWindowOpens) {
  // SDL would fall back to its offscreen driver, which shows nothing.
  Env driver("SDL_VIDEODRIVER", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  Env x("DISPLAY", ":no-such-display"), runtime("XDG_RUNTIME_DIR", "/nonexistent");
  // Without a session bus libdbus would try to start one, and keep a buffer of that try that
  // LeakSanitizer reports.
  Env bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  std::string error;
  auto w = platform::window::Window::open(test::system_font(), nullptr,
                                          platform::window::Scaling::kSharp, error);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(error, "cannot open a window: no display");
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  w = platform::window::Window::open(test::system_font(), nullptr,
                                     platform::window::Scaling::kSharp, error);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(error.rfind("cannot open a window: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The program loads the window from the module built beside it.
TEST(WindowModule, BesideTheProgramItOpensAWindow) {
  test::use_offscreen();
  std::string program = GORVEL_BINARY;
  std::string module = program.substr(0, program.rfind('/')) + "/gorvel-window.so";
  void* lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto open = reinterpret_cast<decltype(&gorvel_open_window)>(dlsym(lib, "gorvel_open_window"));
  ASSERT_NE(open, nullptr);
  char error[256] = "";
  auto w = std::make_unique<platform::ForeignBackend>();
  w->adopt(open(nullptr, 0, w->note(), error, sizeof error));
  ASSERT_FALSE(w->empty()) << error;
  KeyQueue keys;
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    w->wait(keys, -1);
    ADD_FAILURE() << "the close was not noticed";
  } catch (const Exit& e) {
    EXPECT_EQ(e.status, 1) << "noted in the module, thrown here";
  }
}

}  // namespace
