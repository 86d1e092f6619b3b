// The game in the window under a real X server, measured as a player meets it: the CPU it takes
// while a round waits for keys and while the title turns, and the time from a key event to the
// frame that shows what the key did.
//
// Each run lasts GORVEL_BENCH_WINDOW_SECONDS seconds (default 3; set it to 60 for the minute
// the goals speak of). The window opens on an X server of the benchmark's own (Xvfb) where one
// is installed, else on $DISPLAY; with neither, the benchmarks skip and say so. The X server's
// own CPU is counted apart (`x_cpu_percent`) when it is the benchmark's.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/gorvel.hpp"
#include "platform/headless/machine.hpp"
#include "platform/pc.hpp"
#include "platform/window/font.hpp"
#include "platform/window/window.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int seconds() {
  const char* s = std::getenv("GORVEL_BENCH_WINDOW_SECONDS");
  const int n = s ? std::atoi(s) : 3;
  return n > 0 ? n : 3;
}

// CPU seconds of all this process's threads, or of process `pid`.
double own_cpu() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}
double cpu_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() < 13) return 0;
  return (std::stod(fields[11]) + std::stod(fields[12])) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An X server for the benchmarks, started once: Xvfb where it is installed, else $DISPLAY.
class XServer {
 public:
  static XServer& get() {
    static XServer x;
    return x;
  }
  bool ok() const { return ok_; }
  pid_t pid() const { return pid_; }
  const std::string& why() const { return why_; }

 private:
  XServer() {
    unsetenv("SDL_VIDEODRIVER");
    int fds[2];
    if (pipe(fds) == 0) {
      pid_ = fork();
      if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(fds[1]);
      char buf[16] = {};
      const ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : 0;
      close(fds[0]);
      if (n > 0) {
        std::string display = ":";
        display.append(buf, static_cast<size_t>(n) - 1);
        setenv("DISPLAY", display.c_str(), 1);
        ok_ = true;
        return;
      }
      if (pid_ > 0) waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    ok_ = std::getenv("DISPLAY") != nullptr;
    why_ = "no X server: install xvfb, or set DISPLAY";
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok_ = false;
  pid_t pid_ = -1;
  std::string why_;
};

// The game on the window, run on the benchmark's thread; `script` runs beside it, pushing
// keys into SDL's queue, and ends the game by closing the window.
struct Run {
  std::unique_ptr<platform::window::Window> window;
  double cpu = 0, x_cpu = 0, wall = 0;
  int64_t updates = 0;
  int width = 0;
  std::vector<double> latencies_ms;
};

void push_key(SDL_Keycode sym) {
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

void push_text(const char* s) {
  SDL_Event e = {};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
  SDL_PushEvent(&e);
}

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Measures from here until `stop`: the CPU of the program and of the X server, and the frames.
struct Span {
  explicit Span(const platform::window::Window& w) : w_(w) {
    cpu_ = own_cpu();
    x_ = XServer::get().pid() > 0 ? cpu_of(XServer::get().pid()) : 0;
    t_ = Clock::now();
    updates_ = w.updates();
  }
  void stop(Run& run) const {
    run.cpu = own_cpu() - cpu_;
    run.x_cpu = XServer::get().pid() > 0 ? cpu_of(XServer::get().pid()) - x_ : 0;
    run.wall = std::chrono::duration<double>(Clock::now() - t_).count();
    run.updates = w_.updates() - updates_;
    run.width = w_.width();
  }
  const platform::window::Window& w_;
  double cpu_, x_;
  Clock::time_point t_;
  int64_t updates_;
};

bool play(benchmark::State& state, Run& run,
          const std::function<void(platform::window::Window&, Run&)>& script) {
  if (!XServer::get().ok()) {
    state.SkipWithError(XServer::get().why().c_str());
    return false;
  }
  static platform::window::Font font;
  std::string error;
  if (!platform::window::find_font(platform::window::kFontPaths, font, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  run.window =
      platform::window::Window::open(font, nullptr, platform::window::Scaling::kSharp, error);
  if (!run.window) {
    state.SkipWithError(error.c_str());
    return false;
  }
  platform::headless::Machine silent;
  platform::headless::MemFiles files;
  platform::Pc pc(*run.window, silent, files, "/game/gorvel");
  auto g = std::make_unique<game::Gorvel>(pc);
  std::thread driver([&] {
    script(*run.window, run);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  try {
    g->main();
  } catch (const platform::Exit&) {
  }
  driver.join();
  run.window.reset();
  return true;
}

void report(benchmark::State& state, const Run& run) {
  state.SetIterationTime(run.wall);
  state.counters["cpu_percent"] = 100.0 * run.cpu / run.wall;
  if (XServer::get().pid() > 0) state.counters["x_cpu_percent"] = 100.0 * run.x_cpu / run.wall;
  state.counters["frames_per_s"] = static_cast<double>(run.updates) / run.wall;
  state.counters["window_width"] = run.width;
}

// Title, menu (Enter: the standard field), and a round left waiting for keys.
void BM_WindowIdleRound(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    if (!play(state, run, [](platform::window::Window& w, Run& r) {
          sleep_ms(500);
          push_text(" ");
          sleep_ms(500);
          push_key(SDLK_RETURN);
          sleep_ms(1000);
          Span span(w);
          sleep_ms(seconds() * 1000);
          span.stop(r);
        }))
      return;
    report(state, run);
  }
}
BENCHMARK(BM_WindowIdleRound)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The title's ring of stars turning, in the first window (720 x 540) and full screen (on the
// X server's 1920 x 1080, twice as large).
void BM_WindowTitle(benchmark::State& state) {
  const bool full = state.range(0) != 0;
  for (auto _ : state) {
    Run run;
    if (!play(state, run, [full](platform::window::Window& w, Run& r) {
          if (full) {
            SDL_Event e = {};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_RETURN;
            e.key.keysym.mod = KMOD_LALT;
            SDL_PushEvent(&e);
          }
          sleep_ms(1000);
          Span span(w);
          sleep_ms(seconds() * 1000);
          span.stop(r);
        }))
      return;
    report(state, run);
  }
}
BENCHMARK(BM_WindowTitle)
    ->ArgName("full_screen")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// In a round, a cursor key every 100 ms: the time from the key's event in SDL's queue until the
// window has sent the frame that draws the moved cursor.
void BM_WindowKeyToFrame(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    if (!play(state, run, [](platform::window::Window& w, Run& r) {
          sleep_ms(500);
          push_text(" ");
          sleep_ms(500);
          push_key(SDLK_RETURN);
          sleep_ms(1000);
          Span span(w);
          const auto end = Clock::now() + std::chrono::seconds(seconds());
          for (int k = 0; Clock::now() < end; ++k) {
            const int64_t before = w.updates();
            const auto t0 = Clock::now();
            push_key(k % 2 ? SDLK_LEFT : SDLK_RIGHT);
            while (w.updates() == before && Clock::now() - t0 < std::chrono::milliseconds(200))
              std::this_thread::sleep_for(std::chrono::microseconds(100));
            r.latencies_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            sleep_ms(100);
          }
          span.stop(r);
        }))
      return;
    report(state, run);
    std::vector<double> l = run.latencies_ms;
    std::sort(l.begin(), l.end());
    if (!l.empty()) {
      state.counters["keys"] = static_cast<double>(l.size());
      state.counters["median_ms"] = l[l.size() / 2];
      state.counters["p99_ms"] = l[std::min(l.size() - 1, l.size() * 99 / 100)];
      state.counters["max_ms"] = l.back();
    }
  }
}
BENCHMARK(BM_WindowKeyToFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
