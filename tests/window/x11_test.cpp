// The window on a real X server, an Xvfb of the test's own: what the server shows is what the
// window drew, at its first size, after blinking and after a resize; and a key typed on the
// server reaches the game after the window has long been quiet.

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rig.hpp"
#include "window/window_rig.hpp"

// Last: Xlib's macros (None, Status) would rename what the others declare.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// For the sanitizer's leak check: what the system's libraries keep until the process ends (SDL's
// X11 driver has D-Bus and Xlib keep some) is not the program's to give back.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\n";
}

namespace {

using platform::KeyQueue;
using platform::ShowState;
using test::ClockedWindow;

class OnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      // A server that shares no memory with its clients, as one across a network.
      const char* shm = share_memory_ ? "+extension" : "-extension";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp", shm, "MIT-SHM", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pollfd p = {fds[0], POLLIN, 0};
    char number[16] = {};
    const bool told = poll(&p, 1, 10000) == 1 && read(fds[0], number, sizeof number - 1) > 0;
    close(fds[0]);
    ASSERT_TRUE(told) << "Xvfb did not start";
    const std::string name = std::string(":") + std::to_string(std::atoi(number));
    setenv("DISPLAY", name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // On a loaded machine a server that has told its number now and then still refuses the
    // first connection: it is tried again for a few seconds.
    for (int tries = 0; !(x_ = XOpenDisplay(name.c_str())) && tries < 100; ++tries) usleep(50000);
    ASSERT_NE(x_, nullptr);
  }

  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    unsetenv("DISPLAY");
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }

  std::unique_ptr<ClockedWindow> open_window(
      platform::window::Scaling scaling = platform::window::Scaling::kSharp) {
    auto w = std::make_unique<ClockedWindow>(test::system_font(), nullptr, scaling);
    std::string error;
    EXPECT_TRUE(w->start(error)) << error;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(w->sdl_window(), &info));
    id_ = info.info.x11.window;
    return w;
  }

  // Lets the window take what the server sent for a while, its clock moving `step` at a time.
  static void run(ClockedWindow& w, KeyQueue& keys, int step = 5, int times = 40) {
    for (int k = 0; k < times && keys.empty(); ++k) {
      w.clock += step;
      w.poll(keys);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The pixels of the window's area on the server that differ from what the window drew.
  int differing(const ClockedWindow& w) {
    XSync(x_, False);
    XImage* img = XGetImage(x_, id_, 0, 0, static_cast<unsigned>(w.width()),
                            static_cast<unsigned>(w.height()), AllPlanes, ZPixmap);
    if (!img) return -1;
    int n = 0;
    for (int y = 0; y < w.height(); ++y)
      for (int x = 0; x < w.width(); ++x) n += (XGetPixel(img, x, y) & 0xFFFFFF) != w.pixel(x, y);
    XDestroyImage(img);
    return n;
  }

  // What the server shows in the window, as 0xRRGGBB, read at once.
  struct Shot {
    explicit Shot(XImage* i) : img(i) {}
    ~Shot() {
      if (img) XDestroyImage(img);
    }
    uint32_t operator()(int x, int y) const {
      return static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
    }
    XImage* img;
  };
  std::unique_ptr<Shot> shot(const ClockedWindow& w) {
    XSync(x_, False);
    return std::make_unique<Shot>(XGetImage(x_, id_, 0, 0, static_cast<unsigned>(w.width()),
                                            static_cast<unsigned>(w.height()), AllPlanes, ZPixmap));
  }

  void whole_scale_shows_glyphs_and_picture();

  bool share_memory_ = true;
  pid_t server_ = -1;
  Display* x_ = nullptr;
  ::Window id_ = 0;
};

// The title, with its blinking smileys: the window's pixels are those the server shows.
TEST_F(OnXvfb, TheServerShowsWhatTheWindowDrew) {
  auto r = test::make_rig();
  r->m.clock_limit_ms = 700;
  r->until_exit([&] { r->g.opening(); });
  auto w = open_window();
  KeyQueue keys;
  w->present(r->screen(), ShowState{});
  run(*w, keys);
  const int64_t shown_at = w->clock;
  EXPECT_EQ(differing(*w), 0) << "at the first size";
  // The blinking turns over long after the server last sent anything: the window then sends
  // the change on its own.
  for (int k = 0; k < 20; ++k)
    if (w->clock - shown_at < 300 || test::blink_shows(w->clock) == test::blink_shows(shown_at))
      run(*w, keys, 60, 1);
  ASSERT_NE(test::blink_shows(shown_at), test::blink_shows(w->clock));
  EXPECT_EQ(differing(*w), 0) << "after the blinking turned";
  SDL_SetWindowSize(w->sdl_window(), 900, 600);
  for (int k = 0; k < 100 && w->width() != 900; ++k) run(*w, keys, 5, 1);
  ASSERT_EQ(w->width(), 900);
  ASSERT_EQ(w->height(), 600);
  run(*w, keys);
  EXPECT_EQ(differing(*w), 0) << "after a resize";
}

TEST_F(OnXvfb, AKeyTypedOnTheServerReachesTheGameAfterALongQuiet) {
  auto w = open_window();
  KeyQueue keys;
  run(*w, keys);
  // Long past the window's last events: it looks at them only when the server sends more.
  run(*w, keys, 100, 20);
  XSetInputFocus(x_, id_, RevertToParent, CurrentTime);
  XSync(x_, False);
  ASSERT_EQ(std::system("xdotool key a"), 0);
  run(*w, keys, 5, 200);
  ASSERT_FALSE(keys.empty()) << "the key did not come";
  EXPECT_EQ(keys.pop(), 'a');
}

// Dead keys and the Compose key type the code page's accented letters; a sequence for what the
// screen cannot show types nothing, also when it goes wrong in its middle, and the key after it
// comes through as itself.
TEST_F(OnXvfb, DeadKeysAndComposeTypeTheLettersTheScreenShows) {
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = was ? was : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  // Two spare keys of the server's keyboard become the accent and Compose.
  int low = 0, high = 0;
  XDisplayKeycodes(x_, &low, &high);
  KeySym spare[2] = {XK_dead_acute, XK_Multi_key};
  XChangeKeyboardMapping(x_, high - 1, 1, spare, 2);
  XSync(x_, False);
  struct Typed {
    const char* keys;
    std::vector<uint8_t> codes;
  };
  const Typed cases[] = {
      {"dead_acute e", {0x82}},                   // é
      {"Multi_key quotedbl e", {0x89}},           // ë
      {"Multi_key c comma", {0x87}},              // ç
      {"dead_acute w a", {'a'}},                  // ẃ is not in the code page
      {"Multi_key minus minus period a", {'a'}},  // nor is the en dash
      {"Multi_key minus minus x a", {'a'}},       // no sequence goes on with x
  };
  auto w = open_window();
  KeyQueue keys;
  run(*w, keys);
  XSetInputFocus(x_, id_, RevertToParent, CurrentTime);
  XSync(x_, False);
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.keys);
#if defined(__SANITIZE_ADDRESS__)
    // SDL 2.26 itself reads a byte past a string of its own as it takes a dead key, which
    // AddressSanitizer stops at; the Compose key's cases still run there.
    if (std::string_view(c.keys).starts_with("dead_")) continue;
#endif
    ASSERT_EQ(std::system((std::string("xdotool key ") + c.keys).c_str()), 0);
    std::vector<uint8_t> got;
    for (int k = 0; k < 100 && got.size() < c.codes.size(); ++k) {
      run(*w, keys, 5, 1);
      while (!keys.empty()) got.push_back(keys.pop());
    }
    run(*w, keys, 5, 20);
    while (!keys.empty()) got.push_back(keys.pop());
    EXPECT_EQ(got, c.codes);
  }
  w.reset();
  std::setlocale(LC_CTYPE, before.c_str());
}

// At a whole-number scale every source pixel shows unmixed: what the server shows is the font's
// rendering of the screen and the picture's pixels, also after the window's contents were lost
// and it was asked to show them again.
class OnXvfbWithoutSharedMemory : public OnXvfb {
 protected:
  OnXvfbWithoutSharedMemory() { share_memory_ = false; }
};

TEST_F(OnXvfb, AtAWholeScaleTheServerShowsTheFontsGlyphsAndThePicture) {
  whole_scale_shows_glyphs_and_picture();
}

TEST_F(OnXvfbWithoutSharedMemory, AtAWholeScaleTheServerShowsTheFontsGlyphsAndThePicture) {
  whole_scale_shows_glyphs_and_picture();
}

void OnXvfb::whole_scale_shows_glyphs_and_picture() {
  auto r = test::make_rig();
  r->m.key(100, 'x');
  r->until_exit([&] { r->g.main(); });
  auto w = open_window(platform::window::Scaling::kWhole);
  KeyQueue keys;
  w->present(r->screen(), ShowState{});
  run(*w, keys);
  auto wrong = [&](const char* what) {
    auto s = shot(*w);
    ASSERT_NE(s->img, nullptr);
    const std::vector<std::string> cells = test::wrong_cells(w->area(), *s, r->screen(), w->clock);
    EXPECT_TRUE(cells.empty()) << what << ": " << cells.size() << " cells wrong, the first "
                               << cells[0];
  };
  wrong("the menu");

  // Drawn over by another client, then shown again on the server's asking.
  GC gc = XCreateGC(x_, id_, 0, nullptr);
  XSetForeground(x_, gc, 0x00FF00);
  XFillRectangle(x_, id_, gc, 0, 0, static_cast<unsigned>(w->width()),
                 static_cast<unsigned>(w->height()));
  XFreeGC(x_, gc);
  XClearArea(x_, id_, 0, 0, 0, 0, True);
  XSync(x_, False);
  run(*w, keys);
  wrong("after an expose");

  auto f = std::make_unique<platform::Frame>();
  for (int y = 0; y < platform::Frame::kHeight; ++y)
    for (int x = 0; x < platform::Frame::kWidth; ++x) f->px[y][x] = (x * 3 + y * 5) % 16;
  ASSERT_TRUE(w->open_picture());
  w->show_picture(*f);
  run(*w, keys);
  {
    auto s = shot(*w);
    int bad = 0;
    for (int y = 0; y < platform::Frame::kHeight; ++y)
      for (int x = 0; x < platform::Frame::kWidth; ++x)
        bad += test::shown(w->area(), *s, x, y, 640, 480) != platform::kVgaRgb[f->px[y][x]];
    EXPECT_EQ(bad, 0) << "the picture";
    const platform::window::Rect a = w->area();
    for (int y = 0; y < w->height(); y += 3)
      for (int x = 0; x < w->width(); x += 3)
        if (x < a.x || x >= a.x + a.w || y < a.y || y >= a.y + a.h) bad += (*s)(x, y) != 0;
    EXPECT_EQ(bad, 0) << "the borders";
  }
  w->close_picture();
  w->present(r->screen(), ShowState{});
  run(*w, keys);
  wrong("after the picture");
}

}  // namespace
