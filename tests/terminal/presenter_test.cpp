/*
 * Checks the difference a Presenter sends between two states of a Screen. An update goes to a
 * Recorder, the sink that keeps the cells and cursor reports it is handed. Most tests make a first
 * update to fill the presenter's idea of the terminal, clear the Recorder, change the screen and
 * update again, so that what is recorded is the second difference alone. The result of update
 * tells whether there was anything to send.
 */
#include "platform/terminal/presenter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Cell;
using platform::Screen;
using platform::ShowState;
using platform::terminal::CellSink;
using platform::terminal::cursor_shown;
using platform::terminal::Presenter;

// Records what would go to the terminal.
struct Recorder : CellSink {
  struct Sent {
    int col, row;
    Cell c;
  };
  std::vector<Sent> cells;
  std::vector<std::string> cursors;
  void cell(int col, int row, Cell c) override { cells.push_back({col, row, c}); }
  void cursor(int col, int row, bool shown) override {
    // Kept as text, such as "12,3 on", so one comparison of the list checks place, visibility and
    // the number of reports.
    cursors.push_back(std::to_string(col) + "," + std::to_string(row) + (shown ? " on" : " off"));
  }
  void clear() {
    cells.clear();
    cursors.clear();
  }
};

// Leaves the cursor one column past the text: "ab" from column 10 ends at 12, which the expected
// cursor reports rely on.
void write(Screen& s, int col, int row, int colour, const char* text) {
  s.gotoxy(col, row);
  s.textcolor(colour);
  for (const char* p = text; *p; ++p) s.put(static_cast<uint8_t>(*p), false, false);
}

TEST(Presenter, FirstUpdateSendsTheWholeScreenThenOnlyChanges) {
  Screen s;
  Presenter p;
  Recorder out;
  EXPECT_TRUE(p.update(s, {}, out));
  EXPECT_EQ(out.cells.size(), 80u * 25u);

  out.clear();
  EXPECT_FALSE(p.update(s, {}, out));
  EXPECT_TRUE(out.cells.empty());
  EXPECT_TRUE(out.cursors.empty());

  write(s, 10, 3, 14, "ab");
  out.clear();
  EXPECT_TRUE(p.update(s, {}, out));
  ASSERT_EQ(out.cells.size(), 2u);
  EXPECT_EQ(out.cells[0].col, 10);
  EXPECT_EQ(out.cells[0].row, 3);
  EXPECT_EQ(out.cells[0].c, (Cell{'a', 14}));
  EXPECT_EQ(out.cells[1].col, 11);
  EXPECT_EQ(out.cells[1].c, (Cell{'b', 14}));
  EXPECT_EQ(out.cursors, std::vector<std::string>{"12,3 on"});
}

TEST(Presenter, RewritingTheSameContentSendsNothing) {
  Screen s;
  Presenter p;
  Recorder out;
  write(s, 1, 1, 7, "hallo");
  p.update(s, {}, out);
  s.textcolor(7);
  // The clear blanks the word and the next line puts it back, with the cursor at 6,1 both times.
  // The presenter must compare what the screen holds at the update, not count the writes in
  // between.
  s.clrscr();
  write(s, 1, 1, 7, "hallo");
  out.clear();
  EXPECT_FALSE(p.update(s, {}, out));
  EXPECT_TRUE(out.cells.empty());
}

TEST(Presenter, AColourChangeAloneIsSent) {
  Screen s;
  Presenter p;
  Recorder out;
  write(s, 5, 5, 2, "x");
  p.update(s, {}, out);
  write(s, 5, 5, 0x8A, "x");  // bright green, blinking
  out.clear();
  p.update(s, {}, out);
  ASSERT_EQ(out.cells.size(), 1u);
  EXPECT_EQ(out.cells[0].c, (Cell{'x', 0x8A}));
}

TEST(Presenter, InvalidateSendsEverythingAgain) {
  Screen s;
  Presenter p;
  Recorder out;
  p.update(s, {}, out);
  p.invalidate();
  out.clear();
  EXPECT_TRUE(p.update(s, {}, out));
  EXPECT_EQ(out.cells.size(), 80u * 25u);
  EXPECT_EQ(out.cursors.size(), 1u);
}

TEST(Presenter, ACursorMoveAloneSendsOnlyTheCursor) {
  Screen s;
  Presenter p;
  Recorder out;
  // Colour 0 for the blanks gives the cursor a black cell to hide on later; column 3 of row 1 lies
  // inside the word, in colour 7.
  s.textcolor(0);
  s.clrscr();
  write(s, 1, 1, 7, "hallo");
  p.update(s, {}, out);
  s.gotoxy(3, 1);
  out.clear();
  EXPECT_TRUE(p.update(s, {}, out));
  EXPECT_TRUE(out.cells.empty());
  EXPECT_EQ(out.cursors, std::vector<std::string>{"3,1 on"});
  // Parked on a black cell it hides; line input shows it there all the same.
  s.gotoxy(40, 12);
  out.clear();
  EXPECT_TRUE(p.update(s, {}, out));
  EXPECT_EQ(out.cursors, std::vector<std::string>{"40,12 off"});
  out.clear();
  // Nothing on the screen has changed here: line input alone turns the cursor on, and this must
  // count as a change.
  EXPECT_TRUE(p.update(s, ShowState{true}, out));
  EXPECT_EQ(out.cursors, std::vector<std::string>{"40,12 on"});
  out.clear();
  EXPECT_FALSE(p.update(s, ShowState{true}, out));
}

TEST(Presenter, CursorShownOnlyOverAVisibleForeground) {
  struct {
    int colour;
    bool line_input;
    bool shown;
  } cases[] = {
      {7, false, true},  {14, false, true},
      {0, false, false}, {0x80, false, false},  // blinking black is still black
      {0, true, true},                          // always during line input
  };
  for (auto& c : cases) {
    Screen s;
    s.textcolor(c.colour);
    s.clrscr();
    s.gotoxy(80, 25);
    EXPECT_EQ(cursor_shown(s, ShowState{c.line_input}), c.shown)
        << "colour " << c.colour << (c.line_input ? " during line input" : "");
  }
}

}  // namespace
