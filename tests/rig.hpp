#pragma once
// The game on the test machine: scripted keys, a clock the test moves, files in memory.

#include <memory>
#include <string>

#include "game/gorvel.hpp"
#include "platform/headless/machine.hpp"
#include "platform/headless/screen_text.hpp"
#include "platform/pc.hpp"

namespace test {

struct Rig {
  platform::headless::Machine m;
  platform::headless::MemFiles files;
  platform::Pc pc{m, m, files, "/game/gorvel"};
  game::Gorvel g{pc};

  const platform::Screen& screen() const { return pc.screen(); }
  std::string text(int row, int from = 1, int to = platform::kCols) const {
    return platform::headless::text(pc.screen(), row, from, to);
  }
  std::string colours(int row, int from = 1, int to = platform::kCols) const {
    return platform::headless::colours(pc.screen(), row, from, to);
  }
  uint8_t ch(int col, int row) const { return pc.screen().at(col, row).ch; }
  int colour(int col, int row) const { return pc.screen().at(col, row).attr & 0x0F; }

  // Runs `f` until the game exits or the script runs out; returns the exit status, or -1 when
  // the script ran out first.
  template <class F>
  int until_exit(F&& f) {
    try {
      f();
    } catch (const platform::Exit& e) {
      return e.status;
    } catch (const platform::headless::ScriptEnded&) {
      return -1;
    }
    return -2;
  }
};

// The rig is large (a field, a frame, a flood-fill stack): keep it off the stack.
inline std::unique_ptr<Rig> make_rig() {
  return std::make_unique<Rig>();
}

}  // namespace test
