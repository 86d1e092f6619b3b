#pragma once
// A game played on the test machine while it is recorded, as the program records it, with the
// recordings kept in a folder of the test's own; and a recording played back headless.

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/gorvel.hpp"
#include "platform/headless/machine.hpp"
#include "platform/headless/screen_text.hpp"
#include "platform/pc.hpp"
#include "start/replay.hpp"
#include "temp_dir.hpp"

namespace test {

struct Recorded {
  TempDir shelf;
  std::vector<platform::replay::Recorder::Event> events;
  std::vector<uint8_t> store;
  platform::headless::Machine m;
  platform::headless::MemFiles disk;
  std::unique_ptr<start::Recording> recording;
  std::unique_ptr<platform::Pc> pc;
  std::unique_ptr<game::Gorvel> g;

  explicit Recorded(size_t room = 1 << 16) : events(room), store(1 << 14) {
    m.calendar = 1'700'000'000;
    recording = std::make_unique<start::Recording>(std::span(events), std::span(store),
                                                   shelf.path.c_str(), "test");
    pc = std::make_unique<platform::Pc>(m, m, recording->files(disk), "/game/gorvel");
    g = std::make_unique<game::Gorvel>(*pc);
    recording->attach(*pc, *g);
  }

  // Plays the script to the program's end, or until it runs out (status -1).
  int run() {
    try {
      g->main();
    } catch (const platform::Exit& e) {
      signal = e.signal;
      return e.status;
    } catch (const platform::headless::ScriptEnded&) {
    }
    return -1;
  }
  // Runs, then keeps the recording as the program does at its end.
  int play() {
    const int status = run();
    recording->finish(status < 0 ? 1 : status, signal, pc->screen());
    return status;
  }
  int signal = 0;

  // The recordings kept, oldest first.
  std::vector<std::string> kept() const { return shelf.names(); }
  std::string text(size_t k = 0) const { return shelf.read(kept().at(k)); }
};

// A recording played back on the headless machine.
struct PlayedBack {
  start::Playback playback;
  std::string error;
  start::Outcome out;
  bool loaded = false;

  explicit PlayedBack(const std::string& text) {
    loaded = playback.load_text(text, error);
    if (loaded) out = playback.run(nullptr, nullptr, "/game/gorvel", 0);
  }
  bool ran_true() const {
    return loaded && out.status == 0 && out.line.starts_with("replay ran true");
  }
  std::string screen() const { return platform::headless::rows(playback.screen(), 1, 25); }
};

// The whole screen as text, to compare two of them.
inline std::string all_rows(const platform::Screen& s) {
  std::string out = platform::headless::rows(s, 1, 25);
  for (int r = 1; r <= 25; ++r) {
    out += '\n';
    out += platform::headless::colours(s, r);
  }
  return out;
}

}  // namespace test
