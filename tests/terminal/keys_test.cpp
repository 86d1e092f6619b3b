#include "platform/terminal/keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::KeyQueue;
using platform::terminal::esc_delay_from;
using platform::terminal::KeyDecoder;

std::vector<int> drain(KeyQueue& q) {
  std::vector<int> out;
  while (!q.empty()) out.push_back(q.pop());
  return out;
}

std::string shown(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 27)
      s += "\\e";
    else if (c < 0x20 || c >= 0x7F)
      s += "\\x" + std::to_string(c);
    else
      s += static_cast<char>(c);
  }
  return s;
}

// Everything arrives in one read; the Esc delay then runs out.
std::vector<int> decode(std::string_view bytes, KeyDecoder& d) {
  KeyQueue q;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), 0, q);
  d.expire(10000, q);
  return drain(q);
}

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    KeyDecoder d(100);
    EXPECT_EQ(decode(c.bytes, d), c.keys) << "input: " << shown(c.bytes);
  }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  check({
      {"a", {'a'}},
      {"Zz9 ~", {'Z', 'z', '9', ' ', '~'}},
      {"\r", {13}},
      {"\n", {13}},  // Ctrl-J and terminals that send LF for Enter
      {"\t", {9}},
      {"\x7f", {8}},
      {"\b", {8}},
      {std::string("\0", 1), {0, 3}},  // Ctrl-Space is the PC's NUL key
      {"\x04", {4}},
      {"\x1a", {26}},
  });
}

TEST(KeyDecoder, UnicodeTypedMapsToTheCodePageOrIsDropped) {
  check({
      {"\xc3\xa9", {130}},           // é
      {"\xc3\xab", {137}},           // ë
      {"\xc2\xa3", {156}},           // £
      {"\xe2\x96\x88", {219}},       // █
      {"\xe2\x82\xac", {}},          // € is not in the code page
      {"\xf0\x9f\x98\x80x", {'x'}},  // an emoji is dropped, what follows is kept
      {"\xc3(", {'('}},              // a broken sequence drops only its own bytes
      {"\xc0\xaf", {}},              // overlong form of '/'
      {"\xed\xa0\x80", {}},          // a surrogate
      {"\x80q", {'q'}},              // a stray continuation byte
      {"\xc3", {}},                  // cut off: dropped once its time is up
  });
}

TEST(KeyDecoder, CursorAndEditingKeysInTheirCommonForms) {
  check({
      // Normal and application cursor mode.
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[C", {0, 77}},
      {"\x1b[D", {0, 75}},
      {"\x1bOA", {0, 72}},
      {"\x1bOB", {0, 80}},
      {"\x1bOC", {0, 77}},
      {"\x1bOD", {0, 75}},
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOH", {0, 71}},
      {"\x1bOF", {0, 79}},
      // VT220 forms, and the rxvt and Linux console variants of Home and End.
      {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[7~", {0, 71}},
      {"\x1b[8~", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[Z", {0, 15}},  // Shift-Tab
  });
}

TEST(KeyDecoder, FunctionKeys) {
  check({
      {"\x1bOP", {0, 59}},
      {"\x1bOQ", {0, 60}},
      {"\x1bOR", {0, 61}},
      {"\x1bOS", {0, 62}},
      {"\x1b[11~", {0, 59}},
      {"\x1b[12~", {0, 60}},
      {"\x1b[13~", {0, 61}},
      {"\x1b[14~", {0, 62}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[17~", {0, 64}},
      {"\x1b[18~", {0, 65}},
      {"\x1b[19~", {0, 66}},
      {"\x1b[20~", {0, 67}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[[A", {0, 59}},
      {"\x1b[[E", {0, 63}},  // Linux console
  });
}

TEST(KeyDecoder, ModifiersGiveThePcCodesOfThoseKeys) {
  check({
      // Shift leaves the cursor keys as they are, as on the PC.
      {"\x1b[1;2A", {0, 72}},
      {"\x1b[a", {0, 72}},  // rxvt
      {"\x1b[2$", {0, 82}},
      // Ctrl and Alt have codes of their own.
      {"\x1b[1;5D", {0, 115}},
      {"\x1b[1;5C", {0, 116}},
      {"\x1bOd", {0, 115}},  // rxvt
      {"\x1b[5;5~", {0, 132}},
      {"\x1b[5^", {0, 132}},  // rxvt
      {"\x1b[1;3A", {0, 152}},
      {"\x1b[1;9A", {0, 152}},  // Meta counts as Alt
      {"\x1b[1;7B", {0, 160}},  // Ctrl-Alt: Alt wins
      {"\x1b[1;2P", {0, 84}},
      {"\x1bO2P", {0, 84}},
      {"\x1bO1;2P", {0, 84}},
      {"\x1b[15;5~", {0, 98}},
      {"\x1b[24;3~", {0, 140}},
      {"\x1b[1;1A", {0, 72}},
  });
}

TEST(KeyDecoder, AltWithACharacterKey) {
  check({
      {"\x1bq", {0, 16}},
      {"\x1bp", {0, 25}},
      {"\x1b"
       "a",
       {0, 30}},
      {"\x1bl", {0, 38}},
      {"\x1bz", {0, 44}},
      {"\x1bm", {0, 50}},
      {"\x1bQ", {0, 16}},
      {"\x1bX", {0, 45}},
      {"\x1b"
       "1",
       {0, 120}},
      {"\x1b"
       "0",
       {0, 129}},
      {"\x1b\r", {0, 28}},
      {"\x1b\x7f", {0, 14}},
      // Esc [ and Esc O alone, when nothing follows, are Alt-[ and Alt-O.
      {"\x1b[", {0, 26}},
      {"\x1bO", {0, 24}},
      // Esc before a key Alt does not change stays an Esc.
      {"\x1b ", {27, ' '}},
  });
}

TEST(KeyDecoder, KeypadInApplicationModeSendsItsCharacters) {
  check({{"\x1bOM", {13}},
         {"\x1bOp", {'0'}},
         {"\x1bOy", {'9'}},
         {"\x1bOk", {'+'}},
         {"\x1bOn", {'.'}}});
}

TEST(KeyDecoder, SequencesThatAreNoKeyAreDropped) {
  check({
      {"\x1b[200~x", {'x'}},     // bracketed paste start
      {"\x1b[?1;2cx", {'x'}},    // a terminal's reply
      {"\x1b[<0;3;4Mx", {'x'}},  // a mouse report
      {"\x1b[I", {}},            // focus
      {"\x1b[99~", {}},
      {"\x1b[1;2", {}},             // cut off: dropped, never an Esc
      {"\x1b[1;5\x1b[A", {0, 72}},  // cut off by the next sequence
      {"\x1bO\x1b[B", {0, 80}},
  });
}

// A number longer than any key's stays too large: it never wraps round to a key's number.
// 4294967297 is 2^32 + 1 (Home), 4294967298 is 2^32 + 2 (Insert).
TEST(KeyDecoder, LongNumbersAreNoKey) {
  check({
      {"\x1b[99999999999xq", {'q'}},
      {"\x1b[4294967297~", {}},
      {"\x1b[4294967298$", {}},
      {"\x1b[4294967298^", {}},
      {"\x1b[18446744073709551617~", {}},
      {"\x1b[999999999999999999999999999999$q", {'q'}},
      {"\x1b[4294967297;5~", {}},
  });
}

// A terminal's bytes come in reads of any length: the keys are the same however they are cut.
TEST(KeyDecoder, HowTheBytesAreSplitIntoReadsChangesNothing) {
  const std::string cases[] = {
      "\x1b[A\x1b[1;5Cq\x1bOP\xc3\xa9",
      "\x1b[" + std::string(40, '0') + "$q",  // longer than any sequence
      "\x1b[" + std::string(40, '1') + "~q",
      "\x1b[5$\x1b[?1;2c\x1b\x1bx",
  };
  for (const std::string& bytes : cases) {
    KeyDecoder whole(100), one_by_one(100);
    KeyQueue q;
    for (char c : bytes) one_by_one.feed(reinterpret_cast<const uint8_t*>(&c), 1, 0, q);
    one_by_one.expire(10000, q);
    EXPECT_EQ(drain(q), decode(bytes, whole)) << "input: " << shown(bytes);
  }
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  check({
      {"\x1b[A\x1b[Bq", {0, 72, 0, 80, 'q'}},
      {"\x1b\x1b", {27, 27}},
      {"\x1b\x1b[A", {27, 0, 72}},
      {"ab\x1b[6~\r", {'a', 'b', 0, 81, 13}},
  });
}

TEST(KeyDecoder, TheTerminalsOwnSequencesComeFirst) {
  KeyDecoder d(100);
  d.learn("\x1b[2J", 59);  // an odd terminal's F1
  d.learn("\x1b[A", 80);   // overriding a common form
  d.learn("\x7f", 83);     // not an Esc sequence: ignored
  EXPECT_EQ(decode("\x1b[2J", d), (std::vector<int>{0, 59}));
  EXPECT_EQ(decode("\x1b[A", d), (std::vector<int>{0, 80}));
  EXPECT_EQ(decode("\x7f", d), (std::vector<int>{8}));
  EXPECT_EQ(decode("\x1b[2~", d), (std::vector<int>{0, 82}));
}

TEST(KeyDecoder, EscWaitsItsDelayForTheRestOfASequence) {
  struct Step {
    int64_t at;
    std::string bytes;  // empty: only the time passes
  };
  struct TimedCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> keys;
  };
  const std::vector<TimedCase> cases = {
      {"a lone Esc is Esc once the delay is over", {{0, "\x1b"}, {99, ""}}, {}},
      {"a lone Esc at the delay", {{0, "\x1b"}, {100, ""}}, {27}},
      {"an arrow split over a slow link", {{0, "\x1b"}, {60, "["}, {90, "A"}}, {0, 72}},
      {"Esc then a letter at once", {{0, "\x1b"}, {50, "x"}}, {0, 45}},
      {"Esc, then a letter later", {{0, "\x1b"}, {150, "x"}}, {27, 'x'}},
      {"Esc [ waits too", {{0, "\x1b["}, {99, ""}}, {}},
      {"the delay runs from the last byte", {{0, "a\x1b"}, {50, "b\x1b"}, {120, ""}}, {'a', 0, 48}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder d(100);
    KeyQueue q;
    for (const Step& s : c.steps) {
      if (s.bytes.empty())
        d.expire(s.at, q);
      else
        d.feed(reinterpret_cast<const uint8_t*>(s.bytes.data()), static_cast<int>(s.bytes.size()),
               s.at, q);
    }
    EXPECT_EQ(drain(q), c.keys) << c.what;
  }
}

TEST(KeyDecoder, DeadlineSaysWhenAnEscIsDue) {
  KeyDecoder d(250);
  KeyQueue q;
  EXPECT_EQ(d.deadline(), -1);
  const uint8_t esc = 27;
  d.feed(&esc, 1, 1000, q);
  EXPECT_EQ(d.deadline(), 1250);
  d.expire(1250, q);
  EXPECT_EQ(d.deadline(), -1);
  EXPECT_EQ(drain(q), std::vector<int>{27});
}

TEST(KeyDecoder, EscDelayFromTheEnvironment) {
  struct {
    const char* env;
    int ms;
  } cases[] = {{nullptr, 100}, {"", 100},    {"25", 25},  {"0", 0},
               {"1000", 1000}, {"abc", 100}, {"-5", 100}, {"12x", 100}};
  for (auto& c : cases) EXPECT_EQ(esc_delay_from(c.env), c.ms) << (c.env ? c.env : "(unset)");
}

}  // namespace
