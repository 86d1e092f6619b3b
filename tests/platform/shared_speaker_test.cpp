// The game's tones and the bell on one speaker: the voice started last is heard, and a voice
// that stops gives the speaker back to the other.

#include "platform/shared_speaker.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder : platform::Speaker {
  std::vector<int> calls;  // a tone's pitch, 0 for off
  void tone(int hz) override { calls.push_back(hz); }
  void off() override { calls.push_back(0); }
};

// One step: which voice, and its tone (0: off).
struct Step {
  char voice;  // 'g' the game, 'b' the bell
  int hz;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> heard;  // what the real speaker is told
};

TEST(SharedSpeaker, TheVoiceStartedLastIsHeard) {
  const std::vector<Case> cases = {
      {"the game alone", {{'g', 440}, {'g', 0}}, {440, 0}},
      {"the bell alone", {{'b', 896}, {'b', 0}}, {896, 0}},
      {"the game's click", {{'g', 100}, {'g', 0}, {'g', 100}, {'g', 0}}, {100, 0, 100, 0}},
      {"the bell over a tone, which sounds on after it",
       {{'g', 300}, {'b', 896}, {'b', 0}},
       {300, 896, 300}},
      {"a tone the game starts during the bell wins, and the bell's end leaves it",
       {{'b', 896}, {'g', 500}, {'b', 0}},
       {896, 500}},
      {"the game stops its tone during the bell: the bell sounds on",
       {{'g', 300}, {'b', 896}, {'g', 0}, {'b', 0}},
       {300, 896, 0}},
      {"the game's rising tone under the bell",
       {{'g', 300}, {'b', 896}, {'g', 320}, {'b', 0}, {'g', 0}},
       {300, 896, 320, 0}},
      {"the same tone again is started again", {{'g', 440}, {'g', 440}}, {440, 440}},
      {"off when all is silent tells the speaker", {{'g', 0}}, {}},
  };
  for (const Case& c : cases) {
    Recorder out;
    platform::SharedSpeaker shared(out);
    for (const Step& s : c.steps) {
      platform::Speaker& v = s.voice == 'g' ? shared.game() : shared.bell();
      if (s.hz)
        v.tone(s.hz);
      else
        v.off();
    }
    EXPECT_EQ(out.calls, c.heard) << c.name;
  }
}

}  // namespace
