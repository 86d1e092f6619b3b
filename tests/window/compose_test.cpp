// The input method's compose table trimmed to what the screen can show: every key sequence is
// handled as with the whole table.

#include "platform/window/compose.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

bool latin(char32_t c) {
  return c < 0x100;
}

std::string trim(const std::string& table) {
  return platform::window::compose::trimmed(table, latin);
}

TEST(Compose, OnlySequencesWhoseLastKeyTheInputMethodSwallowsAnywayGo) {
  const std::string table =
      "# accents\n"
      "<dead_acute> <e>\t\t: \"\xc3\xa9\" eacute\n"     // shown
      "<dead_acute> <w>\t\t: \"\xe1\xba\x83\" U1E83\n"  // not shown; the accent stays a prefix
      "<Multi_key> <minus> <minus> <period> : \"\xe2\x80\x93\"\n"  // not shown, and nothing
      "<Multi_key> <minus> <minus> <space> : \"\xe2\x80\x90\"\n"   // else passes its middle
      "<Multi_key> <minus> <minus> <minus> : \"\xe2\x80\x94\"\n"
      "<dead_belowdot>\t: \"\xe1\xba\xa1\"\n"      // one key: it must not type itself
      "<Multi_key> <o> <c>\t: \"\xc2\xa9\"\n"      // shown
      "<Multi_key> <o> <o>\t: \"\xe2\x97\x8b\"\n"  // not shown: <o> stays a prefix
      "<Multi_key> <x> <x>\t: \"\xe2\x9c\x97\"\n"  // not shown, and the first of <x> ...
      "<Multi_key> <x> <x>\t: \"x\"\n"             // ... given again later, shown
      "<Multi_key> <k> <k>\t: kra\n"               // a keysym alone
      "<Multi_key> <s> <s>\t: \"\\343\"\n";        // escaped text is left alone
  EXPECT_EQ(trim(table),
            "<dead_acute> <e>\t\t: \"\xc3\xa9\" eacute\n"
            "<Multi_key> <minus> <minus> <period> : \"\xe2\x80\x93\"\n"
            "<dead_belowdot>\t: \"\xe1\xba\xa1\"\n"
            "<Multi_key> <o> <c>\t: \"\xc2\xa9\"\n"
            "<Multi_key> <x> <x>\t: \"\xe2\x9c\x97\"\n"
            "<Multi_key> <x> <x>\t: \"x\"\n"
            "<Multi_key> <k> <k>\t: kra\n"
            "<Multi_key> <s> <s>\t: \"\\343\"\n");
}

TEST(Compose, ATableThatIncludesAnotherIsLeftWhole) {
  const std::string table = "include \"%L\"\n<Multi_key> <o> <o> : \"\xe2\x97\x8b\"\n";
  EXPECT_EQ(trim(table), table);
}

}  // namespace
