#include <gtest/gtest.h>

#include "rig.hpp"

namespace {

using test::make_rig;

TEST(Console, WritingAdvancesAndWrapsAtColumn80) {
  auto r = make_rig();
  r->pc.textcolor(12);
  r->pc.gotoxy(78, 3);
  r->pc.cputs("abcd");
  EXPECT_EQ(r->text(3, 78, 80), "abc");
  EXPECT_EQ(r->text(4, 1, 1), "d");
  EXPECT_EQ(r->colour(1, 4), 12);
  EXPECT_EQ(r->pc.wherex(), 2);
  EXPECT_EQ(r->pc.wherey(), 4);
}

TEST(Console, ByteWrittenIntoLastCellScrollsTheScreenUp) {
  auto r = make_rig();
  r->pc.textcolor(2);
  r->pc.gotoxy(1, 1);
  r->pc.cputs("top");
  r->pc.gotoxy(1, 25);
  r->pc.cputs("bottom");
  r->pc.gotoxy(80, 25);
  r->pc.putch('Z');
  EXPECT_EQ(r->text(1, 1, 3), "   ");  // row 1 is gone
  EXPECT_EQ(r->text(24, 1, 6), "bottom");
  EXPECT_EQ(r->text(24, 80, 80), "Z");
  EXPECT_EQ(r->text(25), std::string(80, ' '));
  EXPECT_EQ(r->pc.wherex(), 1);
  EXPECT_EQ(r->pc.wherey(), 25);
}

TEST(Console, BellRingsOnlyForByte7AndMovesNothing) {
  auto r = make_rig();
  r->pc.gotoxy(10, 1);
  r->pc.cprintf("%c", 7);
  EXPECT_EQ(r->pc.wherex(), 10);
  EXPECT_EQ(r->ch(10, 1), ' ');
  r->pc.cprintf("%c%c%c", 1, 157, 8 + 5);  // glyphs, and a carriage return
  ASSERT_EQ(r->m.speaker_log.size(), 1u);
  EXPECT_EQ(r->m.speaker_log[0].kind, platform::headless::SpeakerEvent::kBell);
  EXPECT_EQ(r->text(1, 10, 11), "☺¥");
  EXPECT_EQ(r->pc.wherex(), 1);
}

TEST(Console, ControlBytesMoveTheCursorAsAConsoleDoes) {
  auto r = make_rig();
  r->pc.gotoxy(5, 5);
  r->pc.cputs("ab\bX");
  EXPECT_EQ(r->text(5, 5, 6), "aX");
  r->pc.cputs("\n");  // console output: line feed only
  EXPECT_EQ(r->pc.wherex(), 7);
  EXPECT_EQ(r->pc.wherey(), 6);
  r->pc.printf("\n");  // standard output: CR LF
  EXPECT_EQ(r->pc.wherex(), 1);
  EXPECT_EQ(r->pc.wherey(), 7);
}

TEST(Console, StandardOutputKeepsEachCellsColour) {
  auto r = make_rig();
  r->pc.textcolor(13);
  r->pc.gotoxy(10, 25);
  r->pc.cputs("abc");
  r->pc.textcolor(3);
  r->pc.gotoxy(10, 25);
  r->pc.printf("XYZW");
  EXPECT_EQ(r->text(25, 10, 13), "XYZW");
  EXPECT_EQ(r->colours(25, 10, 13), "ddd7");
}

TEST(Console, ClearingUsesTheCurrentColour) {
  auto r = make_rig();
  r->pc.textcolor(15);
  r->pc.clrscr();
  EXPECT_EQ(r->colours(25), std::string(80, 'f'));
  EXPECT_EQ(r->pc.wherex(), 1);
  r->pc.textcolor(9);
  r->pc.gotoxy(20, 25);
  r->pc.clreol();
  EXPECT_EQ(r->colours(25), std::string(19, 'f') + std::string(61, '9'));
  EXPECT_EQ(r->pc.wherex(), 20);
}

TEST(Console, GotoxyOffTheScreenIsIgnored) {
  auto r = make_rig();
  r->pc.gotoxy(7, 8);
  for (auto [c, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}}) {
    r->pc.gotoxy(c, row);
    EXPECT_EQ(r->pc.wherex(), 7);
    EXPECT_EQ(r->pc.wherey(), 8);
  }
}

TEST(Console, ColourMinusOneIsBlinkingWhiteOnBlack) {
  auto r = make_rig();
  r->pc.textcolor(-1);
  r->pc.putch(1);
  EXPECT_EQ(r->screen().at(1, 1).attr, 0x8F);
  r->pc.textcolor(0x7C);  // a background asked for stays black
  r->pc.putch('x');
  EXPECT_EQ(r->screen().at(2, 1).attr, 0x0C);
}

TEST(Console, MovetextCopiesThroughABufferAndMayFillTheLastCell) {
  auto r = make_rig();
  r->pc.gotoxy(1, 1);
  r->pc.textcolor(4);
  r->pc.cputs("abcdefghij");
  // Overlapping move to the right: a copy through a buffer, not a smear.
  EXPECT_TRUE(r->pc.movetext(1, 1, 8, 1, 3, 1));
  EXPECT_EQ(r->text(1, 1, 10), "ababcdefgh");
  r->pc.gotoxy(80, 24);
  r->pc.putch(188);
  EXPECT_TRUE(r->pc.movetext(80, 24, 80, 24, 80, 25));
  EXPECT_EQ(r->text(25, 80, 80), "╝");
  EXPECT_EQ(r->text(1, 1, 2), "ab");  // nothing scrolled
  EXPECT_FALSE(r->pc.movetext(75, 1, 81, 1, 1, 1));
}

}  // namespace
