#include "platform/replay/files.hpp"

namespace platform::replay {

namespace {

// Notes the content an update found, and the length and checksum of what the game made of it.
class Noted : public Files::Change {
 public:
  Noted(Change& change, Recorder& recorder, const char* path)
      : change_(change), recorder_(recorder), path_(path) {}
  int make(uint8_t* buf, int n, int cap) override {
    recorder_.read(path_, buf, n);
    made_ = change_.make(buf, n, cap);
    sum_ = sum(buf, made_ > 0 ? static_cast<size_t>(made_) : 0);
    return made_;
  }
  int made() const { return made_; }
  uint32_t made_sum() const { return sum_; }

 private:
  Change& change_;
  Recorder& recorder_;
  const char* path_;
  int made_ = -1;  // also when the update never asked for a new content
  uint32_t sum_ = sum(nullptr, 0);
};

}  // namespace

int RecordedFiles::read(const char* path, uint8_t* buf, int cap) {
  recorder_.call();
  const int n = files_.read(path, buf, cap);
  recorder_.read(path, buf, n);
  return n;
}

bool RecordedFiles::update(const char* path, uint8_t* buf, int cap, Change& change) {
  recorder_.call();
  Noted noted(change, recorder_, path);
  const bool ok = files_.update(path, buf, cap, noted);
  recorder_.wrote(path, noted.made(), noted.made_sum(), ok);
  return ok;
}

}  // namespace platform::replay
