// The built program in a pseudo-terminal of its own (xterm-256color, 80 x 25), measured as a
// player meets it: the time to its first screen, the time from a key to its answer, and the
// CPU it takes while a round waits for keys.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

class Game {
 public:
  Game() {
    static std::string data_dir =
        (std::filesystem::temp_directory_path() / "gorvel-bench-XXXXXX").string();
    static bool made = mkdtemp(data_dir.data()) != nullptr;
    winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      if (made) setenv("XDG_DATA_HOME", data_dir.c_str(), 1);
      if (made) setenv("XDG_STATE_HOME", data_dir.c_str(), 1);  // its recordings
      unsetenv("ESCDELAY");
      execl(GORVEL_BINARY, GORVEL_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Game() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      while (read_some(200) > 0) {
      }
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return pid_ > 0 && master_ >= 0; }
  Clock::time_point started() const { return started_; }

  // Reads what the program wrote within `timeout_ms`; returns the bytes read, 0 on timeout.
  int read_some(int timeout_ms) {
    pollfd p = {master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return 0;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    return n > 0 ? static_cast<int>(n) : -1;
  }
  // Reads until the program has been quiet for `quiet_ms`; returns when its last byte came.
  Clock::time_point read_until_quiet(int quiet_ms) {
    Clock::time_point last = Clock::now();
    while (read_some(quiet_ms) > 0) last = Clock::now();
    return last;
  }
  void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void resize(int rows, int cols) {
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Milliseconds from now until the first byte of an answer, or -1 when none comes in 200 ms.
  double answer_after(const std::string& bytes) {
    Clock::time_point t0 = Clock::now();
    send(bytes);
    if (read_some(200) <= 0) return -1;
    double ms = ms_between(t0, Clock::now());
    read_until_quiet(30);
    return ms;
  }
  // Reads everything the program writes for `ms` milliseconds.
  void read_for(int ms) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) read_some(static_cast<int>(ms_between(Clock::now(), end)) + 1);
  }
  // Passes the title screen and the menu, and waits until the round has drawn itself.
  void reach_round() {
    read_for(300);
    send(" ");
    read_for(300);
    send("\r");
    read_for(300);
  }
  // The CPU time the program's threads have used (or its main thread alone), in nanoseconds:
  // the scheduler's own count, finer than the ticks.
  double cpu_ns(bool main_only = false) const {
    double total = 0;
    std::string dir = "/proc/" + std::to_string(pid_) + "/task";
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d) return 0;
    while (dirent* e = readdir(d.get())) {
      if (e->d_name[0] == '.') continue;
      if (main_only && std::to_string(pid_) != e->d_name) continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      double ns = 0;
      if (f >> ns) total += ns;
    }
    return total;
  }
  // The CPU time the program has used, in clock ticks.
  long cpu_ticks() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(f, line);
    std::istringstream in(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && in >> field; ++k) {
      if (k == 14) utime = std::stol(field);
      if (k == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
};

// From the start of the program until its first screen is complete (the first pause in its
// output).
void BM_StartToFirstScreen(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    Game g;
    if (!g.ok()) {
      state.SkipWithError("cannot start the program in a pseudo-terminal");
      return;
    }
    if (g.read_some(2000) <= 0) {
      state.SkipWithError("the program showed nothing");
      return;
    }
    double ms = ms_between(g.started(), g.read_until_quiet(8));
    times.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["median_ms"] = median(times);
  state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(BM_StartToFirstScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// From a cursor key written to the terminal during a round until the first byte of the
// program's answer.
void BM_KeyToAnswer(benchmark::State& state) {
  Game g;
  g.reach_round();
  std::vector<double> times;
  int silent = 0;
  bool right = true;
  for (auto _ : state) {
    double ms = g.answer_after(right ? "\x1b[C" : "\x1b[D");
    right = !right;
    if (ms < 0) {
      ++silent;
      state.SetIterationTime(0);
      continue;
    }
    times.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  if (times.empty()) {
    state.SkipWithError("no key got an answer: the round does not draw anything for keys yet");
    return;
  }
  state.counters["median_ms"] = median(times);
  state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
  state.counters["unanswered"] = silent;
}
BENCHMARK(BM_KeyToAnswer)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The same wake-up path for a terminal resize, which the program answers with a full repaint
// on any screen.
void BM_ResizeToAnswer(benchmark::State& state) {
  Game g;
  g.reach_round();
  std::vector<double> times;
  bool wide = true;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    g.resize(25, wide ? 81 : 80);
    wide = !wide;
    if (g.read_some(200) <= 0) {
      state.SkipWithError("no repaint after a resize");
      return;
    }
    double ms = ms_between(t0, Clock::now());
    g.read_until_quiet(30);
    times.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_ResizeToAnswer)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The CPU the program takes while a round waits for keys with its countdown running: 60 s,
// or GORVEL_BENCH_IDLE_S seconds.
void BM_IdleRoundCpu(benchmark::State& state) {
  const char* env = std::getenv("GORVEL_BENCH_IDLE_S");
  int seconds = env ? std::max(1, std::atoi(env)) : 60;
  for (auto _ : state) {
    Game g;
    g.reach_round();
    long before = g.cpu_ticks();
    double ns_before = g.cpu_ns(), main_before = g.cpu_ns(true);
    Clock::time_point t0 = Clock::now();
    while (ms_between(t0, Clock::now()) < seconds * 1000.0) g.read_some(1000);
    long ticks = g.cpu_ticks() - before;
    state.counters["cpu_ms"] = (g.cpu_ns() - ns_before) / 1e6;
    state.counters["main_thread_cpu_ms"] = (g.cpu_ns(true) - main_before) / 1e6;
    state.counters["seconds"] = seconds;
    state.counters["cpu_ticks"] = static_cast<double>(ticks);
    state.counters["core_percent"] =
        100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  }
}
BENCHMARK(BM_IdleRoundCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
