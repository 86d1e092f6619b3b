#pragma once
// The PC speaker's square wave, rendered for a sound card: the tones the timer chip gives, a
// click for a tone cut short, silence for what the sample rate cannot carry.

#include <cstdint>

namespace platform::audio {

// The timer chip's input clock. The speaker sounds this divided by a 16-bit count.
inline constexpr int kTimerHz = 1193182;
// The square's level, about 18 dB below full scale: a square wave sounds loud for its level,
// and its peaks (up to 4/pi of the level once band-limited) stay far from clipping.
inline constexpr int kLevel = 4000;

// The count the PC loads for a tone of `hz` (19 Hz or more, so it fits 16 bits); 0 for a tone
// beyond the timer, which then stays silent.
int timer_divisor(int hz);
// The frequency the timer gives for `divisor`; 0 for 0.
double timer_hz(int divisor);

// Writes `n` samples of a square wave of `hz` at `rate` samples a second, starting at `phase`
// (in cycles; 0 is the middle of a rising edge), and returns the phase after them. Only the
// wave's harmonics below half the rate are rendered, so nothing folds back into a false pitch;
// a tone at or above half the rate is silence.
double square(double hz, int rate, double phase, int16_t* out, int n);

// What the game has asked of the speaker, as the sound thread reads it: the tone last started
// (`starts` counts the starts, so a tone started and stopped between two buffers is still seen)
// and whether it is still on.
struct Request {
  uint32_t starts = 0;
  uint16_t divisor = 0;
  bool on = false;
};
uint64_t pack(Request r);
Request unpack(uint64_t word);

// The request once the game asks for a tone of `hz` (below 19 Hz nothing changes, as on the
// PC, whose 16-bit count cannot go lower). The tone already sounding goes on unbroken; any
// other starts afresh, after silence too.
Request with_tone(Request r, int hz);
// The request once the game switches the speaker off.
Request with_off(Request r);

// The sound thread's side of the speaker.
struct Voice {
  uint32_t starts = 0;
  int divisor = 0;
  double phase = 0;
  int owed = 0;  // samples of the current tone still due, even once it is switched off
};

// A tone sounds for at least this long, as the PC's cone gave a click for a tone switched on
// and at once off again.
int pulse_samples(int rate);

// Writes the next `n` samples for `req` and moves the voice on: a newly started tone begins at
// phase 0; a tone switched off stops at once, unless it has not yet sounded for a pulse.
void render(Voice& v, Request req, int rate, int16_t* out, int n);

// Whether every sample from here on is silence until the game asks for a new tone: none is on,
// and the voice has played what the last one owed (its click included). The sound device may
// then rest, as nothing `render` would give before the next request can be heard.
bool silent(const Voice& v, Request req);

}  // namespace platform::audio
