// The title screen's ring of stars: the model work of its frames on the test machine, and the
// real program in a pseudo-terminal, with the CPU it uses and the bytes it sends.
//
// The terminal run lasts GORVEL_BENCH_TITLE_SECONDS seconds (default 3; set it to 60 for the
// minute the goal speaks of). GORVEL_BINARY names the program; by default it is the `gorvel`
// built next to this benchmark.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/rig.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Frames of the ring per second of this machine's time, on the test machine: one frame per
// millisecond of its clock.
void BM_RingFramesHeadless(benchmark::State& state) {
  auto r = test::make_rig();
  constexpr int kFrames = 1000;
  r->m.clock_limit_ms = INT64_MAX / 2;
  for (auto _ : state) {
    r->m.key(r->m.clock_ms() + kFrames, ' ');
    benchmark::DoNotOptimize(r->g.opening());
  }
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RingFramesHeadless)->Unit(benchmark::kMillisecond);

std::string program() {
  if (const char* p = std::getenv("GORVEL_BINARY")) return p;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "gorvel";
  self[n] = 0;
  std::string dir(self);
  dir.erase(dir.rfind('/'));  // build/bench
  return dir.substr(0, dir.rfind('/')) + "/gorvel";
}

int seconds() {
  const char* s = std::getenv("GORVEL_BENCH_TITLE_SECONDS");
  int n = s ? std::atoi(s) : 3;
  return n > 0 ? n : 3;
}

// CPU time the process has used, in seconds: the scheduler's nanoseconds where the kernel keeps
// them, else the clock ticks of /proc/<pid>/stat.
double cpu_seconds(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/schedstat", pid);
  if (FILE* f = std::fopen(path, "r")) {
    unsigned long long ns = 0;
    int ok = std::fscanf(f, "%llu", &ns);
    std::fclose(f);
    if (ok == 1) return static_cast<double>(ns) / 1e9;
  }
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char buf[1024];
  size_t len = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[len] = 0;
  const char* p = std::strrchr(buf, ')');  // the name may hold blanks
  unsigned long long ut = 0, st = 0;
  if (!p ||
      std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) != 2)
    return 0;
  return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads what the program sends until `until`; returns the number of bytes. False in `alive`
// when the program closed the terminal.
long drain(int fd, Clock::time_point until, bool& alive) {
  long bytes = 0;
  char buf[65536];
  while (alive) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      alive = false;
      break;
    }
    bytes += n;
  }
  return bytes;
}

// The title left turning in an 80 x 25 xterm: after a second for the first picture, the CPU and
// the bytes of the time measured; then Esc, which must end the program with status 1.
void BM_TitleInTerminal(benchmark::State& state) {
  const std::string path = program();
  const int secs = seconds();
  for (auto _ : state) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int fd = -1;
    pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      return;
    }
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }

    bool alive = true;
    const long first = drain(fd, Clock::now() + std::chrono::seconds(1), alive);
    const double cpu0 = cpu_seconds(pid);
    const auto t0 = Clock::now();
    const long bytes = drain(fd, t0 + std::chrono::seconds(secs), alive);
    const double cpu1 = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    int status = -1;
    if (alive) {
      const char esc = 27;
      if (write(fd, &esc, 1) == 1) drain(fd, Clock::now() + std::chrono::seconds(2), alive);
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        status = -1;
      }
    } else {
      waitpid(pid, &status, 0);
    }
    close(fd);

    if (!alive && wall < secs) {
      state.SkipWithError(("the program ended before the title turned (" + path + ")").c_str());
      return;
    }
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * (cpu1 - cpu0) / wall;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_s"] = static_cast<double>(bytes) / wall;
    state.counters["first_picture_bytes"] = static_cast<double>(first);
    state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}
BENCHMARK(BM_TitleInTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
