// The speaker on a real sound device: SDL's disk driver records what the device would play.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/measure.hpp"
#include "game/gorvel.hpp"
#include "platform/audio/speaker.hpp"
#include "platform/headless/machine.hpp"
#include "platform/pc.hpp"

namespace {

using platform::audio::SdlSpeaker;

// Sets environment variables for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Holds the sound thread between buffers, so the game's calls land at exact places in the
// recording: `at(ms)` lets the device play until `ms` of sound have been handed over. While the
// device rests SDL writes silence the speaker does not count; the recording's length on disk
// (behind what was written, never ahead) gives at least how much.
class Paced {
 public:
  Paced(SdlSpeaker& s, int rate, std::string path) : s_(s), rate_(rate), path_(std::move(path)) {
    SDL_LockAudioDevice(s_.device());
  }
  ~Paced() { SDL_UnlockAudioDevice(s_.device()); }

  bool at(int64_t ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const int64_t target = ms * rate_ / 1000;
    while (position() < target) {
      const int64_t before = s_.played();
      SDL_UnlockAudioDevice(s_.device());
      while (s_.resting() ? position() < target : s_.played() == before) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        if (s_.resting()) silence_ = std::max(silence_, on_disk() - s_.played());
        std::this_thread::yield();
      }
      SDL_LockAudioDevice(s_.device());
    }
    return true;
  }

 private:
  int64_t position() const { return silence_ + s_.played(); }
  int64_t on_disk() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 ? st.st_size / int64_t(sizeof(int16_t)) : 0;
  }

  SdlSpeaker& s_;
  int rate_;
  std::string path_;
  int64_t silence_ = 0;  // samples of silence written while the device rested, at least
};

std::vector<int16_t> read_samples(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// A stretch of the recording at one pitch (0: silence).
struct Stretch {
  int64_t from, to;  // samples
  double hz;
};

// Cuts the recording into 20 ms windows, gives each its pitch, and joins neighbours of the same
// pitch; windows where the pitch changes make short runs of their own.
std::vector<Stretch> stretches(const std::vector<int16_t>& s, int rate) {
  const int w = rate / 50;
  std::vector<Stretch> out;
  for (int64_t at = 0; at + w <= int64_t(s.size()); at += w) {
    const double hz = test::peak(s.data() + at, w) == 0 ? 0 : test::pitch(s.data() + at, w, rate);
    const bool same =
        !out.empty() && (hz == 0 ? out.back().hz == 0 : std::abs(hz - out.back().hz) < hz * 0.02);
    if (same)
      out.back().to = at + w;
    else
      out.push_back({at, at + w, hz});
  }
  return out;
}

// The speaker in place of the test machine's recorder: each call waits until the recording has
// reached the machine's clock, so it lands where the game made it. The minute of silent play
// between the round's click and its last ten seconds is left out of the recording.
class PacedSpeaker : public platform::Speaker {
 public:
  PacedSpeaker(SdlSpeaker& s, Paced& paced, const platform::headless::Machine& m)
      : s_(s), paced_(paced), m_(m) {}

  static constexpr int64_t kLeftOutFrom = 1000, kLeftOutTo = 63500;
  // Where the machine's clock time `ms` lies in the recording.
  static int64_t recorded_at(int64_t ms) {
    return 100 + (ms < kLeftOutFrom ? ms
                  : ms < kLeftOutTo ? kLeftOutFrom
                                    : ms - (kLeftOutTo - kLeftOutFrom));
  }
  bool wait(int64_t ms) { return ok_ = paced_.at(recorded_at(ms)) && ok_; }
  bool ok() const { return ok_; }

  void tone(int hz) override {
    wait(m_.clock_ms());
    s_.tone(hz);
  }
  void off() override {
    wait(m_.clock_ms());
    s_.off();
  }

 private:
  SdlSpeaker& s_;
  Paced& paced_;
  const platform::headless::Machine& m_;
  bool ok_ = true;
};

TEST(Recording, CountdownOfARoundWithSixteenMinesRisesThenFallsSilent) {
  std::string name = (std::filesystem::temp_directory_path() / "gorvel-speaker-XXXXXX").string();
  char* path = name.data();
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path);
    ScopedEnv delay("SDL_DISKAUDIODELAY", "1");  // about ten times faster than it would play
    SdlSpeaker speaker(-1);  // never closed at rest: reopened, the device would start a new file
    const int rate = speaker.wait_open();
    ASSERT_GT(rate, 0) << SDL_GetError();
    platform::headless::Machine m;
    platform::headless::MemFiles files;
    Paced paced(speaker, rate, path);
    PacedSpeaker paced_speaker(speaker, paced, m);
    platform::Pc pc{m, paced_speaker, files, "/game/gorvel"};
    auto g = std::make_unique<game::Gorvel>(pc);
    // The standard field at 8 cells a mine: 16 mines, 74 seconds.
    g->Nx = 16;
    g->Ny = 8;
    g->Deel = 8;
    g->Nm = 16;
    pc.srand(1);
    g->begin_veld();
    // The key loop with no key coming, until the time runs out; the tone goes on through the
    // end of the round, and the speaker is switched off when that is done.
    while (g->tijd()) pc.kbhit();
    m.set_clock_ms(m.clock_ms() + 1000);
    pc.nosound();
    ASSERT_TRUE(paced_speaker.wait(m.clock_ms() + 1000));
    ASSERT_TRUE(paced_speaker.ok());
    EXPECT_TRUE(speaker.resting()) << "silent, the device no longer asks for sound";
  }
  const std::vector<int16_t> s = read_samples(path);
  unlink(path);
  const int rate = SdlSpeaker::kRate;
  ASSERT_GE(s.size(), 11u * rate);

  // The click: one pulse of about a millisecond, in silence. A tone starts in the middle of a
  // rising edge, so its first sample is 0 and the pulse starts a sample before the first sound.
  int64_t first = 0;
  while (first < int64_t(s.size()) && s[first] == 0) ++first;
  ASSERT_LT(first, int64_t(s.size()) - rate) << "no click";
  int64_t last = first;
  for (int64_t i = first; i < first + rate / 10; ++i)
    if (s[i] != 0) last = i;
  EXPECT_NEAR((last - (first - 1) + 1) * 1000.0 / rate, 1.0, 0.1);

  // The tones, in order, each for about a second, and then silence to the end.
  const double heard[] = {180.0214, 197.0248, 220.0225, 248.0112, 286.0662,
                          340.0348, 420.1345, 553.1674, 820.0564, 1621.1712};
  std::vector<Stretch> tones;
  for (const Stretch& r : stretches(std::vector<int16_t>(s.begin() + last + 1, s.end()), rate)) {
    if (r.to - r.from >= rate / 2) tones.push_back({r.from + last + 1, r.to + last + 1, r.hz});
  }
  ASSERT_EQ(tones.size(), std::size(heard) + 2) << "silence, ten tones, silence";
  EXPECT_EQ(tones.front().hz, 0);
  for (size_t k = 0; k < std::size(heard); ++k) {
    const Stretch& r = tones[k + 1];
    SCOPED_TRACE(testing::Message() << "tone " << k << " at " << r.from * 1000 / rate << " ms");
    // Measured over the whole second, leaving out the windows at its edges.
    const int64_t edge = rate / 50;
    EXPECT_NEAR(test::pitch(s.data() + r.from + edge, int(r.to - r.from - 2 * edge), rate),
                heard[k], 0.05);
    // A second is 18 or 19 ticks of the PC's clock.
    EXPECT_NEAR(double(r.to - r.from) / rate, 1.0, 0.1);
  }
  const Stretch& tail = tones.back();
  EXPECT_EQ(tail.hz, 0);
  EXPECT_LT(int64_t(s.size()) - tail.to, rate / 50) << "silence to the end";
  EXPECT_EQ(test::peak(s.data() + tail.from, int(s.size() - tail.from)), 0);
}

// Polls `done` for up to ten seconds.
template <class F>
bool soon(F done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(Recording, AfterARestTheDeviceClosesAndTheNextToneOpensItAgain) {
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", "/dev/null");
  SdlSpeaker speaker(50);
  ASSERT_GT(speaker.wait_open(), 0) << SDL_GetError();
  // Silent from the start: closed once the rest is over, and the sound system with it.
  EXPECT_TRUE(soon([&] { return speaker.device() == 0; }));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  for (int k = 2; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // A click, started and stopped before the device is open again, is still played.
    const int64_t before = speaker.played();
    speaker.tone(1000);
    speaker.off();
    EXPECT_TRUE(soon([&] { return speaker.played() > before; }));
    EXPECT_EQ(speaker.opened(), k);
    EXPECT_TRUE(soon([&] { return speaker.device() == 0; }));
  }
  // A tone that goes on keeps the device open.
  speaker.tone(440);
  EXPECT_TRUE(soon([&] { return speaker.played() > 48000 / 5; }));
  EXPECT_NE(speaker.device(), 0u);
  EXPECT_FALSE(speaker.resting());
  speaker.off();
}

struct NoDevice {
  const char* what;
  const char* driver;
  const char* file;
};

TEST(Recording, WithoutADeviceTheSpeakerIsSilentAndTheGameGoesOn) {
  const NoDevice cases[] = {
      {"no such sound system", "no-such-driver", "/dev/null"},
      {"the device cannot be opened", "disk", "/nonexistent/gorvel/sound.raw"},
  };
  for (const NoDevice& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    ScopedEnv file("SDL_DISKAUDIOFILE", c.file);
    SdlSpeaker speaker;
    speaker.tone(100);
    speaker.off();
    EXPECT_EQ(speaker.wait_open(), 0);
    speaker.tone(1620);
    speaker.off();
    EXPECT_EQ(speaker.played(), 0);
  }
}

}  // namespace
