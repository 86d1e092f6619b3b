/*
 * Checks the text console's cells, colours, cursor, bell and scrolling through the rig. Text goes
 * in through r->pc, and the tests read back the screen that results, along with the speaker log
 * and the list of writes kept by the machine r->m. Columns and rows count from 1, on a screen of
 * 80 by 25. Fast paths, such as moving or writing a whole block, are held to the result of a plain
 * model: a snapshot of the cells, or a second rig written byte by byte.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "rig.hpp"

namespace {

using test::make_rig;

// From column 78 the letters a, b and c fill columns 78 to 80, d wraps to (1, 4), and the cursor
// ends after it at (2, 4).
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

// The scroll happens as soon as the last cell is filled, not at the next byte. So Z is found in
// row 24 beside "bottom", and row 25 is already blank.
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

// Bytes 1 and 157 are drawn as glyphs at columns 10 and 11, and 8 + 5 = 13 returns the cursor to
// column 1. One log entry after all four bytes shows that only the 7 rang.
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
  // The backspace moves the cursor without erasing, and X then overwrites the b, which leaves the
  // cursor at column 7. The line feed after it keeps that column.
  r->pc.cputs("ab\bX");
  EXPECT_EQ(r->text(5, 5, 6), "aX");
  r->pc.cputs("\n");  // console output: line feed only
  EXPECT_EQ(r->pc.wherex(), 7);
  EXPECT_EQ(r->pc.wherey(), 6);
  r->pc.printf("\n");  // standard output: CR LF
  EXPECT_EQ(r->pc.wherex(), 1);
  EXPECT_EQ(r->pc.wherey(), 7);
}

// printf leaves the colours alone: three cells keep 13, shown as d, and the fourth, not written
// before, keeps the default 7. Had the current colour been used, a 3 would appear.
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

// Blank cells carry a colour too. Clearing from column 20 recolours 80 - 19 = 61 cells and leaves
// the first 19 as clrscr painted them, and clreol does not move the cursor.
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
  // Each pair breaks a bound, by one or by more, and the whole call is dropped: a valid row is not
  // taken when the column is bad.
  for (auto [c, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}}) {
    r->pc.gotoxy(c, row);
    EXPECT_EQ(r->pc.wherex(), 7);
    EXPECT_EQ(r->pc.wherey(), 8);
  }
}

// Only the blink bit and the four foreground bits survive: -1 is 0xFF in a byte, and 0xFF & 0x8F =
// 0x8F. Likewise 0x7C & 0x8F = 0x0C, which drops the background.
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
  // Columns 1 to 8 land on 3 to 10. Copying cell by cell from the left would read cells already
  // overwritten and give "ababababab".
  EXPECT_EQ(r->text(1, 1, 10), "ababcdefgh");
  r->pc.gotoxy(80, 24);
  r->pc.putch(188);
  // A putch into (80, 25) would scroll the screen; movetext sets that cell and scrolls nothing.
  EXPECT_TRUE(r->pc.movetext(80, 24, 80, 24, 80, 25));
  EXPECT_EQ(r->text(25, 80, 80), "╝");
  EXPECT_EQ(r->text(1, 1, 2), "ab");  // nothing scrolled
  // A source that reaches column 81 is refused.
  EXPECT_FALSE(r->pc.movetext(75, 1, 81, 1, 1, 1));
}

// A block moved over itself, each way: every cell ends as a copy through a buffer leaves it.
TEST(Console, MovetextOverlappingEachWayCopiesAsThroughABuffer) {
  // The first four numbers bound the source block; nl and nt are the column and row where its top
  // left corner goes.
  struct Move {
    int left, top, right, bottom, nl, nt;
  };
  // The blocks move right by 5, left by 5, down by 3, up by 3, then diagonally down and up. Each
  // direction matters because an in-place copy is right in one order of cells and wrong in the
  // other.
  for (const Move& mv :
       {Move{1, 1, 75, 24, 6, 1}, Move{6, 1, 80, 24, 1, 1}, Move{1, 1, 80, 21, 1, 4},
        Move{1, 4, 80, 24, 1, 1}, Move{3, 3, 20, 10, 5, 6}, Move{5, 6, 22, 13, 3, 3}}) {
    auto r = make_rig();
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        // The letter and the colour both depend on the position, so a cell copied from the wrong
        // place shows up. Colours stay within 1 to 15 and bytes within 33 to 122, so no byte acts
        // as a control.
        r->pc.textcolor((col + row) % 15 + 1);
        r->pc.gotoxy(col, row);
        // The last cell is skipped, since writing it would scroll the pattern away.
        if (col < 80 || row < 25) r->pc.putch('!' + (col * 7 + row * 3) % 90);
      }
    std::vector<platform::Cell> before;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) before.push_back(r->screen().at(col, row));
    // Turns a 1-based place into an index in the snapshot: (1, 2) is 1 * 80 + 1 - 1 = 80.
    auto was = [&before](int col, int row) { return before[(row - 1) * 80 + col - 1]; };
    ASSERT_TRUE(r->pc.movetext(mv.left, mv.top, mv.right, mv.bottom, mv.nl, mv.nt));
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const int dc = col - mv.nl, dr = row - mv.nt;
        // For the block from (6, 1) moved to (1, 1), cell (1, 1) has dc = dr = 0 and takes the old
        // (6, 1). Cells outside the target keep their content, even those of the source: a move
        // leaves its origin unblanked.
        const bool moved =
            dc >= 0 && dr >= 0 && dc <= mv.right - mv.left && dr <= mv.bottom - mv.top;
        const platform::Cell want = moved ? was(mv.left + dc, mv.top + dr) : was(col, row);
        ASSERT_EQ(r->screen().at(col, row), want)
            << "(" << col << ", " << row << ") after moving to (" << mv.nl << ", " << mv.nt << ")";
      }
  }
}

// A text written in one go is told to the machine byte by byte with each byte's place, the run
// broken where it wraps, moves the cursor or rings the bell.
TEST(Console, WritesAreToldWithTheirPlacesInOrder) {
  auto r = make_rig();
  // Has to be set before the text is written, or the list misses it.
  r->m.record_writes = true;
  r->pc.gotoxy(78, 3);
  r->pc.cputs("ab\ncd\aef");
  std::vector<std::tuple<int, int, char>> told;
  for (const auto& w : r->m.writes) told.emplace_back(w.col, w.row, static_cast<char>(w.ch));
  // A control byte is told at the place where the cursor stood. The line feed at (80, 3) only
  // moves down, so c fills (80, 4) and wraps; the bell at (2, 5) moves nothing, so e gets the same
  // place.
  EXPECT_EQ(told, (std::vector<std::tuple<int, int, char>>{{78, 3, 'a'},
                                                           {79, 3, 'b'},
                                                           {80, 3, '\n'},
                                                           {80, 4, 'c'},
                                                           {1, 5, 'd'},
                                                           {2, 5, '\a'},
                                                           {2, 5, 'e'},
                                                           {3, 5, 'f'}}));
  EXPECT_EQ(r->text(4, 80, 80) + r->text(5, 1, 3), "cdef");
  EXPECT_EQ(r->m.speaker_log.size(), 1u);
}

// A block of rows in one call lands exactly as a gotoxy and a putch of each byte in turn would
// leave it: the cells, their colours, the cursor, the bell and the scroll, wherever it lies.
TEST(Console, ABlockOfRowsIsWrittenAsByteByByte) {
  struct Case {
    const char* name;
    int col, row;
    // The rows stand end to end without separators, width * height bytes in all. A byte 0 or a
    // split literal calls for an explicit length, as the glyph case shows with 7.
    std::string rows;
    int width, height;
  } cases[] = {
      {"inside", 10, 5, "abcdefghijklmno", 5, 3},
      {"a glyph below the space", 10, 5,
       std::string("ab\x01\x9d"
                   "c\xb3 ",
                   7),
       7, 1},
      {"to the right edge", 76, 5, "abcdefghijklmno", 5, 3},
      {"to the right edge of the last row", 76, 23, "abcdefghijklmno", 5, 3},
      {"into the last cell but one", 75, 23, "abcdefghijklmno", 5, 3},
      {"past the right edge", 78, 2, "abcdefghij", 5, 2},
      {"past the bottom", 1, 24, "abcdefghijklmno", 5, 3},
      {"on the last row", 1, 25, "abcde", 5, 1},
      {"a bell", 10, 5, "ab\acdefgh", 3, 3},
      {"a carriage return", 10, 5, "ab\rcdefgh", 3, 3},
      {"a line feed", 10, 5, "abcd\nfgh", 4, 2},
      {"a backspace", 10, 5, "abcd\bfgh", 4, 2},
      {"off the left", 0, 5, "abcdef", 3, 2},
      {"off the top", 10, 0, "abcdef", 3, 2},
      {"right of the screen", 81, 5, "abcdef", 3, 2},
      {"no rows", 10, 5, "", 5, 0},
      {"no columns", 10, 5, "", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rigs get the same start: one takes the block in a single call, the other serves as the
    // reference.
    auto block = make_rig(), one = make_rig();
    for (auto* r : {block.get(), one.get()}) {
      // Something to scroll and to keep the cursor on.
      r->pc.textcolor(3);
      r->pc.gotoxy(1, 1);
      r->pc.cputs("first row");
      // The cursor waits in mid-screen because bytes of a row that begins off the screen are
      // written from wherever it stands.
      r->pc.gotoxy(40, 12);
      r->pc.textcolor(12);
    }
    // Read after the preparation, so a difference later can only come from the block itself.
    const uint64_t before = block->screen().version();
    block->pc.putch_rows(c.col, c.row, c.rows.data(), c.width, c.height);
    for (int k = 0; k < c.height; ++k) {
      // An ignored gotoxy still matters. For "past the bottom" the third row asks for row 26, so
      // its five bytes follow the second row at columns 6 to 10 of row 25. A row starting at
      // column 0 likewise goes on from the cursor.
      one->pc.gotoxy(c.col, c.row + k);
      for (int b = 0; b < c.width; ++b) one->pc.putch(c.rows[k * c.width + b]);
    }
    for (int row = 1; row <= platform::kRows; ++row) {
      EXPECT_EQ(block->text(row), one->text(row)) << row;
      EXPECT_EQ(block->colours(row), one->colours(row)) << row;
    }
    EXPECT_EQ(block->pc.wherex(), one->pc.wherex());
    EXPECT_EQ(block->pc.wherey(), one->pc.wherey());
    // The logs are compared whole, so a bell within a block has to ring as often as it does byte
    // by byte.
    EXPECT_EQ(block->m.speaker_log, one->m.speaker_log);
    // A presenter that saw the screen before sees that it may have changed.
    if (c.width * c.height > 0) {
      EXPECT_NE(block->screen().version(), before);
    }
  }
}

// While the machine records the writes, a block is told byte by byte in the order of its rows.
TEST(Console, ABlockIsToldRowByRow) {
  auto r = make_rig();
  r->m.record_writes = true;
  // The b fills column 80 and the cursor wraps to (1, 4), yet c is told at (79, 4): each row
  // starts again at the block's own column.
  r->pc.putch_rows(79, 3, "abcd", 2, 2);
  std::vector<std::tuple<int, int, char>> told;
  for (const auto& w : r->m.writes) told.emplace_back(w.col, w.row, static_cast<char>(w.ch));
  EXPECT_EQ(told, (std::vector<std::tuple<int, int, char>>{
                      {79, 3, 'a'}, {80, 3, 'b'}, {79, 4, 'c'}, {80, 4, 'd'}}));
  EXPECT_EQ(r->text(3, 79, 80) + r->text(4, 79, 80), "abcd");
}

// The formats the game writes are made as the C library makes them, cut where it cuts them.
TEST(Console, FormatsComeOutAsTheCLibraryMakesThem) {
  const std::string long_text(300, 'y');
  struct Case {
    const char* name;
    // Takes the Pc so that each case can make its own cprintf call with its own argument types.
    std::function<void(platform::Pc&)> write;
    // A std::string because one expected text begins with a byte 0, which is written as a cell
    // like any other.
    std::string want;
  } cases[] = {
      {"a left-aligned number", [](platform::Pc& pc) { pc.cprintf("Tijd: %-4d|", 7); },
       "Tijd: 7   |"},
      {"a negative number too wide", [](platform::Pc& pc) { pc.cprintf("Tijd: %-4d|", -12345); },
       "Tijd: -12345|"},
      {"the most negative number", [](platform::Pc& pc) { pc.cprintf("%d", INT_MIN); },
       "-2147483648"},
      {"a row of the score list",
       [](platform::Pc& pc) { pc.cprintf("%2d%c %-13s%6d", 3, '.', "Piet", 1234); },
       " 3. Piet           1234"},
      {"a name longer than its field",
       [](platform::Pc& pc) { pc.cprintf("[%-3s][%3s]", "abcde", "x"); }, "[abcde][  x]"},
      {"a byte 0 and a percent sign", [](platform::Pc& pc) { pc.cprintf("%c%c%%", 0, 'a'); },
       std::string("\0a%", 3)},
      {"a flag the game does not use", [](platform::Pc& pc) { pc.cprintf("%05d|%+d", 42, 3); },
       "00042|+3"},
      {"a text cut at 255 bytes",
       [&long_text](platform::Pc& pc) { pc.cprintf("%s", long_text.c_str()); },
       std::string(255, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = make_rig();
    r->pc.gotoxy(1, 1);
    c.write(r->pc);
    std::string got;
    // Reads the raw bytes back cell by cell, going to the next row after 80, since the byte 0 must
    // be compared as well.
    for (size_t k = 0; k < c.want.size(); ++k)
      got += static_cast<char>(r->ch(static_cast<int>(k % 80) + 1, static_cast<int>(k / 80) + 1));
    EXPECT_EQ(got, c.want);
    // The cursor shows that nothing was written past the expected text. For the 255 bytes it ends
    // at column 255 % 80 + 1 = 16 of row 255 / 80 + 1 = 4.
    EXPECT_EQ(r->pc.wherex(), static_cast<int>(c.want.size() % 80) + 1);
    EXPECT_EQ(r->pc.wherey(), static_cast<int>(c.want.size() / 80) + 1);
  }
}

// A format without arguments is still a format, and a text is cut where a formatted one is.
TEST(Console, FormatWithoutArgumentsIsStillAFormat) {
  auto r = make_rig();
  r->pc.gotoxy(1, 1);
  // The doubled percent sign has to come out as one even though no argument follows, so a shortcut
  // that writes the format as plain text would fail here.
  r->pc.cprintf("100%%");
  EXPECT_EQ(r->text(1, 1, 5), "100% ");
  r->pc.gotoxy(1, 2);
  // The long text is the format itself, without a conversion in it, so the cut must not depend on
  // any formatting having been done.
  r->pc.cprintf(  // 300 bytes
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
  EXPECT_EQ(r->pc.wherex(), 1 + 255 - 240);  // 255 bytes from (1, 2): three rows and 15 more
  EXPECT_EQ(r->pc.wherey(), 5);
}

}  // namespace
