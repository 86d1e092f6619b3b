#pragma once
// A process in a pseudo-terminal of its own (80 x 25, xterm-256color), for what only a real
// terminal shows: what the program writes, the terminal's modes it leaves behind, how it ends.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

class PtyProcess {
 public:
  // Starts `body` in a child process on the terminal, as a session of its own with the
  // terminal as its controlling terminal, the signals at their defaults, no core dumps, no
  // display, silent sound, the score lists in a folder of its own. `body` does not return (it
  // ends the child itself).
  explicit PtyProcess(const std::function<void()>& body);
  ~PtyProcess();  // a child still running is killed
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Everything the child has written so far.
  const std::string& output() const { return out_; }
  // The terminal's modes (as `stty -g` shows them): when the child started, and now.
  const std::string& modes_at_start() const { return start_modes_; }
  std::string modes() const;

  // Reads what the child writes for `ms` milliseconds.
  void read_for(int ms);
  // Reads until the child has written nothing for `quiet_ms`, waiting up to `first_ms` for its
  // first bytes and two seconds at most in all (a title's animation never rests).
  void settle(int quiet_ms, int first_ms = 0);
  // Reads until the output holds `text` (true) or `ms` milliseconds have passed (false).
  bool read_until(std::string_view text, int ms);
  void send(std::string_view bytes);
  // Changes the terminal's size: its foreground processes are sent SIGWINCH.
  void resize(int rows, int cols);
  // Closes the terminal's other side, as a terminal window that is closed does.
  void hang_up();
  // Waits up to `ms` milliseconds for the child to end, reading what it writes; its wait
  // status, or nothing when it is still running.
  std::optional<int> wait_exit(int ms);
  // The processor time the child has used, in clock ticks.
  long cpu_ticks() const;

  // The terminal as the program found it: the screen of the shell back (the alternate screen
  // left last), the cursor shown last, the modes as they were.
  bool screen_given_back() const;

  // Reads from several at once, for `ms` milliseconds: none of them is held up.
  static void read_all(const std::vector<PtyProcess*>& ps, int ms);

 private:
  bool read_once(int timeout_ms);  // false on time-out or when the child's side is closed

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open, so the modes can be read after the child has ended
  std::string out_;
  std::string start_modes_;
  std::optional<int> status_;
};

// Starts the built program on a terminal of its own; `before` runs in the child just before the
// program starts (to close a descriptor, say).
std::unique_ptr<PtyProcess> start_program(const std::function<void()>& before = {});

// Waits (reading) until the program has taken the terminal and drawn its first screen.
bool reach_first_screen(PtyProcess& p);

}  // namespace test
