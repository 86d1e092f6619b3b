// The title screen's ring of stars: the model work of its frames on the test machine, and the
// real program in a pseudo-terminal, with the CPU it uses and the bytes it sends.
//
// The terminal run lasts GORVEL_BENCH_TITLE_SECONDS seconds (default 3; set it to 60 for the
// minute the goal speaks of). GORVEL_BINARY names the program; by default it is the `gorvel`
// built next to this benchmark.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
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
#ifdef GORVEL_BINARY
  return GORVEL_BINARY;
#else
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "gorvel";
  self[n] = 0;
  std::string dir(self);
  dir.erase(dir.rfind('/'));  // build/bench
  return dir.substr(0, dir.rfind('/')) + "/gorvel";
#endif
}

int seconds() {
  const char* s = std::getenv("GORVEL_BENCH_TITLE_SECONDS");
  int n = s ? std::atoi(s) : 3;
  return n > 0 ? n : 3;
}

// CPU time all the program's threads have used, in seconds: the scheduler's own count, finer
// than the clock ticks of /proc/<pid>/stat.
double cpu_seconds(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  double ns = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r")) {
      unsigned long long t = 0;
      if (std::fscanf(f, "%llu", &t) == 1) ns += static_cast<double>(t);
      std::fclose(f);
    }
  }
  closedir(d);
  return ns / 1e9;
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
    const bool turned = alive;

    int status = -1;
    if (alive) {
      const char esc = 27;
      if (write(fd, &esc, 1) == 1) drain(fd, Clock::now() + std::chrono::seconds(2), alive);
      // The terminal closes a moment before the process can be reaped.
      pid_t done = 0;
      for (int k = 0; k < 200 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++k) usleep(10000);
      if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        status = -1;
      }
    } else {
      waitpid(pid, &status, 0);
    }
    close(fd);

    if (!turned) {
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
