#pragma once
// The score files seen through a recording: read and updated as ever while the recorder notes
// what the game was given and what it made of it, or, in playback, as they were then and never
// written. Only the files' names are recorded, so a playback needs no folder.

#include "platform/machine.hpp"
#include "platform/replay/player.hpp"
#include "platform/replay/recorder.hpp"

namespace platform::replay {

class RecordedFiles : public Files {
 public:
  RecordedFiles(Files& files, Recorder& recorder) : files_(files), recorder_(recorder) {}
  int read(const char* path, uint8_t* buf, int cap) override;
  bool update(const char* path, uint8_t* buf, int cap, Change& change) override;

 private:
  Files& files_;
  Recorder& recorder_;
};

class PlayedFiles : public Files {
 public:
  explicit PlayedFiles(Player& player) : player_(player) {}
  int read(const char* path, uint8_t* buf, int cap) override {
    return player_.read(path, buf, cap);
  }
  bool update(const char* path, uint8_t* buf, int cap, Change& change) override {
    return player_.update(path, buf, cap, change);
  }

 private:
  Player& player_;
};

}  // namespace platform::replay
