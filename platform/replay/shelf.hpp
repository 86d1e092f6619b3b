#pragma once
// The folder that keeps the last recordings: $XDG_STATE_HOME/gorvel/replays, by default
// ~/.local/state/gorvel/replays. Each recording is one file named by the date and time its game
// began and the game's points ("2024-06-10_14-03-22_58.replay"; "..._58_2.replay" for a second
// one of the same second), written whole or not at all.

#include <climits>

#include "platform/replay/recorder.hpp"

namespace platform::replay {

class Shelf {
 public:
  static constexpr int kKept = 20;
  static constexpr int kBest = 10;      // and the best games of each difficulty
  static constexpr int kKeptMost = 64;  // the most `prune` can be asked to keep
  static constexpr int kBestMost = 16;
  static constexpr int kNames = 1000;  // names tried for the games of one second and points

  // The folder from the environment: an XDG_STATE_HOME that is not an absolute path is ignored.
  // False when there is no home directory to put it in.
  static bool locate(char* out, int size);

  // `dir` is copied.
  explicit Shelf(const char* dir);
  const char* dir() const { return dir_; }

  // Writes `recording` to a temporary file beside its place, flushes it to the disk and gives
  // it its name, never replacing a file: a name taken (by another game of the same second) makes
  // it take the next. Creates the folder first when it is missing. Async-signal-safe. False on
  // any failure (errno says why), leaving no file behind. The name it got goes into `name` when
  // given.
  bool save(const Recorder& recording, char* name = nullptr, int size = 0) const;
  // Keeps the `keep` recordings saved last (by the file's time) and the `best` games of each
  // difficulty (by points, a tie by the longer game), never removes `spare` (the one just
  // saved), and removes the rest and the temporary files of saves that never ended. Only
  // regular files named as recordings, or as their temporary files, are counted or touched.
  void prune(int keep = kKept, const char* spare = nullptr, int best = kBest) const;

  // Whether `name` is named as a recording on the shelf.
  static bool is_recording(const char* name);

 private:
  char dir_[PATH_MAX];
};

}  // namespace platform::replay
