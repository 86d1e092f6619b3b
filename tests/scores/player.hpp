#pragma once
// A game on the test machine that keeps its lists in a store the test gives it, so two games
// can share one list, in memory or on disk; and a folder for lists on disk.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gorvel.hpp"
#include "lists.hpp"
#include "platform/headless/machine.hpp"
#include "platform/headless/screen_text.hpp"
#include "platform/pc.hpp"
#include "temp_dir.hpp"

namespace test {

struct Player {
  explicit Player(platform::Files& files) : pc(m, m, files, "/game/gorvel") {}

  platform::headless::Machine m;
  platform::Pc pc;
  game::Gorvel g{pc};

  std::string text(int row, int from = 1, int to = platform::kCols) const {
    return platform::headless::text(pc.screen(), row, from, to);
  }
  std::string colours(int row, int from = 1, int to = platform::kCols) const {
    return platform::headless::colours(pc.screen(), row, from, to);
  }

  void clear_list() {
    for (auto& e : g.lijst) {
      e.punten = 0;
      e.naam[0] = 0;
    }
  }
};

inline std::unique_ptr<Player> player(platform::Files& files) {
  return std::make_unique<Player>(files);
}

inline Bytes file_bytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void put_bytes(const std::string& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace test
