#pragma once
// The key codes the game tests: a character code, or the scan code that follows a 0. Both share
// one range, so the upper-case letters H P K M G O I Q R S act as the extended keys with those
// scan codes.

namespace game {

enum Toets : int {
  kTab = 9,
  kEnter = 13,
  kEsc = 27,
  kSpace = 32,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kInsert = 82,
  kDelete = 83,
};

}  // namespace game
