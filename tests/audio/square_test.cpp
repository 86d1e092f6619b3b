// The speaker's sound as samples: pitch after the timer's rounding, loudness, what the sample
// rate cannot carry, the click, and how tones follow each other.

#include "platform/audio/square.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "audio/measure.hpp"

namespace {

using platform::audio::Request;
using platform::audio::Voice;

std::vector<int16_t> one_second(int asked_hz, int rate) {
  std::vector<int16_t> s(rate);
  const double hz = platform::audio::timer_hz(platform::audio::timer_divisor(asked_hz));
  platform::audio::square(hz, rate, 0, s.data(), rate);
  return s;
}

struct Heard {
  int asked;
  int rate;
  double hz;  // 0: silence
};

TEST(Square, PitchIsTheTimersAndEverythingAboveHalfTheRateIsSilent) {
  const Heard cases[] = {
      {19, 48000, 19.0000},            // the lowest tone: count 62799
      {100, 44100, 100.0069},          // the click's tone
      {180, 48000, 180.0214},          // the countdown's first tone with 16 mines
      {553, 22050, 553.1674},          // count 2157.65 rounded down
      {1620, 48000, 1621.1712},        // count 736.53 rounded down: over a hertz sharp
      {1620, 8000, 1621.1712},         // only the fundamental fits below 4000 Hz
      {20000, 48000, 20223.4237},      // count 59, still below half the rate
      {20000, 32000, 0},               // would fold back to 11777 Hz
      {320020, 48000, 0},              // the top tone of a 160 x 120 field: 397727 Hz
      {320020, 1000000, 397727.3333},  // carried only at a rate far above a sound card's
      {2000000, 48000, 0},             // beyond the timer altogether
  };
  for (const Heard& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " Hz at " << c.rate);
    const std::vector<int16_t> s = one_second(c.asked, c.rate);
    if (c.hz == 0) {
      EXPECT_EQ(test::peak(s), 0);
      continue;
    }
    EXPECT_NEAR(test::pitch(s, c.rate), c.hz, c.hz * 2e-5);
    EXPECT_GE(test::peak(s), 3000) << "loud enough to hear";
    EXPECT_LE(test::peak(s), 32767 / 4) << "a moderate level, far from clipping";
  }
}

TEST(Square, HighToneIsAPureSine) {
  const Heard cases[] = {{1620, 8000, 0}, {20000, 48000, 0}, {8000, 44100, 0}};
  for (const Heard& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " Hz at " << c.rate);
    const std::vector<int16_t> s = one_second(c.asked, c.rate);
    double energy = 0;
    for (int16_t x : s) energy += double(x) * x;
    const double a = test::peak(s);
    // A sine's mean square is half its peak squared; harmonics folded back would add to it.
    EXPECT_NEAR(energy / s.size(), a * a / 2, a * a / 2 * 0.01);
  }
}

struct FalsePitch {
  int asked;
  int rate;
  double folded_hz;  // where a harmonic above half the rate would land
};

TEST(Square, NoHarmonicFoldsBackIntoAFalsePitch) {
  const FalsePitch cases[] = {
      {553, 8000, 3021.4934},    // 9th harmonic, 4978.5 Hz
      {1620, 48000, 2256.3072},  // 31st harmonic, 50256.3 Hz
  };
  for (const FalsePitch& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " Hz at " << c.rate);
    const std::vector<int16_t> s = one_second(c.asked, c.rate);
    const double tone = platform::audio::timer_hz(platform::audio::timer_divisor(c.asked));
    EXPECT_LT(test::amplitude_at(s, c.rate, c.folded_hz),
              1e-3 * test::amplitude_at(s, c.rate, tone));
  }
}

// The band-limited square itself, summed harmonic by harmonic with the C library's sine in
// extended precision: what every sample should be, before rounding.
double exact_square(long double phase, int top) {
  long double v = 0;
  for (int k = 1; k <= top; k += 2) {
    const long double turns = std::fmod(k * phase, 1.0L);
    v += 4.0L * platform::audio::kLevel / (std::numbers::pi_v<long double> * k) *
         std::sin(2 * std::numbers::pi_v<long double> * turns);
  }
  return static_cast<double>(v);
}

TEST(Square, EverySampleOfEveryToneTheGamePlaysIsTheExactWaveRounded) {
  // The click, the lowest tone, and the countdown's (mines * 100 / (seconds left + 1) + 20)
  // for a few fields, each heard from a phase within its cycle and in pieces that end inside
  // and across the renderer's blocks, as the sound device asks for them.
  std::vector<int> tones = {100, 19};
  for (int mines : {10, 40, 99, 3000})
    for (int left = 0; left <= 9; ++left) tones.push_back(mines * 100 / (left + 1) + 20);
  const int pieces[] = {1, 255, 2, 300, 512, 130};
  for (int rate : {48000, 44100}) {
    for (int asked : tones) {
      const double hz = platform::audio::timer_hz(platform::audio::timer_divisor(asked));
      if (hz >= rate / 2.0) continue;
      SCOPED_TRACE(testing::Message() << asked << " Hz at " << rate);
      int top = 1;
      while ((top + 2) * hz < rate / 2.0) top += 2;
      const double start = 0.37;
      double phase = start;
      long at = 0;
      double worst = 0;
      for (int n : pieces) {
        std::vector<int16_t> out(n);
        phase = platform::audio::square(hz, rate, phase, out.data(), n);
        for (int i = 0; i < n; ++i, ++at) {
          const long double p = start + static_cast<long double>(at) * hz / rate;
          worst = std::max(worst, std::abs(out[i] - exact_square(p - std::floor(p), top)));
        }
      }
      // Each sample is the nearest step to the exact value, give or take a hair.
      EXPECT_LE(worst, 0.5 + 1e-6);
    }
  }
}

// The game's calls and the sound thread's buffers, in the order they come.
struct Step {
  enum Op { kTone, kOff, kPlay } op;
  int arg = 0;  // hertz for a tone, samples for a buffer
};
Step tone(int hz) {
  return {Step::kTone, hz};
}
Step off() {
  return {Step::kOff};
}
Step play(int n) {
  return {Step::kPlay, n};
}

// What the speaker gives for `steps`. With `rests`, as the device does: a buffer that begins
// where the stream is silent is silence, and the voice is not asked for it.
std::vector<int16_t> hear(const std::vector<Step>& steps, int rate = 48000, bool rests = false) {
  Voice v;
  Request r;
  std::vector<int16_t> out;
  for (const Step& s : steps) {
    if (s.op == Step::kTone) r = platform::audio::with_tone(r, s.arg);
    if (s.op == Step::kOff) r = platform::audio::with_off(r);
    if (s.op == Step::kPlay) {
      const Request heard = platform::audio::unpack(platform::audio::pack(r));
      std::vector<int16_t> buf(s.arg);
      if (!rests || !platform::audio::silent(v, heard))
        platform::audio::render(v, heard, rate, buf.data(), s.arg);
      out.insert(out.end(), buf.begin(), buf.end());
    }
  }
  return out;
}

// Whether the stream is silent once the steps are done.
bool silent_after(const std::vector<Step>& steps) {
  Voice v;
  Request r;
  for (const Step& s : steps) {
    if (s.op == Step::kTone) r = platform::audio::with_tone(r, s.arg);
    if (s.op == Step::kOff) r = platform::audio::with_off(r);
    if (s.op == Step::kPlay) {
      std::vector<int16_t> buf(s.arg);
      platform::audio::render(v, r, 48000, buf.data(), s.arg);
    }
  }
  return platform::audio::silent(v, r);
}

struct Click {
  const char* what;
  int rate;
  std::vector<Step> steps;
};

TEST(SpeakerTones, ToneSwitchedOffBeforeItSoundedStillClicks) {
  const Click cases[] = {
      {"the round's click", 48000, {tone(100), off(), play(512)}},
      {"at 44.1 kHz", 44100, {tone(100), off(), play(512)}},
      {"over short buffers", 48000, {tone(100), off(), play(16), play(16), play(16), play(64)}},
      {"a countdown tone", 48000, {tone(1620), off(), play(512)}},
      {"only the last of two", 48000, {tone(440), tone(100), off(), play(512)}},
  };
  for (const Click& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int16_t> s = hear(c.steps, c.rate);
    int last = -1;
    for (int i = 0; i < int(s.size()); ++i)
      if (s[i] != 0) last = i;
    EXPECT_NEAR((last + 1) * 1000.0 / c.rate, 1.0, 0.05) << "a pulse of about a millisecond";
    EXPECT_GE(test::peak(s), 3000) << "loud enough to hear";
  }
}

struct Same {
  const char* what;
  std::vector<Step> heard;
  std::vector<Step> as_if;  // the end of `heard` sounds exactly like this from silence
};

TEST(SpeakerTones, TonesFollowEachOtherAsOnThePc) {
  const Same cases[] = {
      {"off is at once", {tone(180), play(512), off(), play(512)}, {play(512)}},
      {"a new tone starts from its beginning",
       {tone(180), play(300), tone(197), play(512)},
       {tone(197), play(512)}},
      {"the same tone again goes on unbroken",
       {tone(180), play(300), tone(180), play(212)},
       {tone(180), play(512)}},
      {"a tone after off starts afresh",
       {tone(180), play(300), off(), play(100), tone(180), play(512)},
       {tone(180), play(512)}},
      {"below 19 Hz nothing changes",
       {tone(180), play(100), tone(18), play(412)},
       {tone(180), play(512)}},
      {"below 19 Hz from silence", {tone(18), play(512)}, {play(512)}},
      {"a tone beyond the rate gives no click", {tone(320020), off(), play(512)}, {play(512)}},
      {"nor while it lasts", {tone(320020), play(512)}, {play(512)}},
  };
  for (const Same& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int16_t> heard = hear(c.heard);
    const std::vector<int16_t> expected = hear(c.as_if);
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.end() - expected.size()));
  }
}

struct Rest {
  const char* what;
  std::vector<Step> steps;
  bool silent;
};

TEST(SpeakerRests, OnlyOnceNothingMoreCanBeHeard) {
  const Rest cases[] = {
      {"before any tone", {}, true},
      {"a tone below 19 Hz changes nothing", {tone(18), play(512)}, true},
      {"a click not yet played", {tone(100), off()}, false},
      {"a click half played", {tone(100), off(), play(16)}, false},
      {"a click played", {tone(100), off(), play(512)}, true},
      {"a click cut short by the next tone", {tone(100), off(), play(16), tone(180)}, false},
      {"a tone sounding", {tone(180), play(512)}, false},
      {"a tone switched off once it has sounded", {tone(180), play(512), off()}, true},
      {"a tone after off, not yet played", {tone(180), play(512), off(), tone(180)}, false},
      {"a tone beyond the rate, on", {tone(320020), play(512)}, false},
  };
  for (const Rest& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(silent_after(c.steps), c.silent);
  }
}

struct Heard2 {
  const char* what;
  std::vector<Step> steps;
};

TEST(SpeakerRests, ADeviceAtRestSoundsTheSameAsOneThatPlaysOn) {
  const Heard2 cases[] = {
      {"the round's click after silence",
       {play(512), play(512), tone(100), off(), play(512), play(512)}},
      {"a click in a short buffer", {play(16), tone(100), off(), play(16), play(16), play(512)}},
      {"a click, silence, and the countdown",
       {tone(100), off(), play(512), play(512), tone(180), play(512), tone(197), play(512), off(),
        play(512)}},
      {"a tone again after silence",
       {tone(180), play(300), off(), play(512), play(512), tone(180), play(512)}},
      {"two clicks", {tone(100), off(), play(512), tone(100), off(), play(512)}},
  };
  for (const Heard2& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int16_t> rested = hear(c.steps, 48000, true);
    EXPECT_EQ(rested, hear(c.steps));
    EXPECT_GE(test::peak(rested), 3000) << "something to hear";
  }
}

}  // namespace
