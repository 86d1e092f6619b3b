#pragma once
// One PC speaker for two callers: the game's tones and a machine's bell. Each has a voice of its
// own; the voice started last is heard, and when it stops the other, if still on, sounds again.
// So the end of the bell never silences a tone the game started, before the bell or during it,
// and a tone the game starts during the bell is heard at once.

#include "platform/machine.hpp"

namespace platform {

class SharedSpeaker {
 public:
  // `out` is the real speaker and must outlive this one.
  explicit SharedSpeaker(Speaker& out) : out_(out), game_(*this, 0), bell_(*this, 1) {}
  SharedSpeaker(const SharedSpeaker&) = delete;
  SharedSpeaker& operator=(const SharedSpeaker&) = delete;

  // The game's voice (for the Pc) and the bell's (for the machine).
  Speaker& game() { return game_; }
  Speaker& bell() { return bell_; }

 private:
  class Voice : public Speaker {
   public:
    Voice(SharedSpeaker& owner, int index) : owner_(owner), index_(index) {}
    void tone(int hz) override { owner_.set(index_, hz); }
    void off() override { owner_.set(index_, 0); }

   private:
    SharedSpeaker& owner_;
    int index_;
  };

  void set(int voice, int hz);

  Speaker& out_;
  Voice game_, bell_;
  int hz_[2] = {0, 0};  // each voice's tone; 0 while it is off
  int last_ = 0;        // the voice started last
  int heard_ = 0;       // what the real speaker was last told
};

}  // namespace platform
