#pragma once
// Hand-made fields and screen helpers for the tests of a round of play.

#include <string>
#include <utility>
#include <vector>

#include "rig.hpp"

namespace test {

// Lays out a field from its rows, top row first, one character a cell:
//   '.' covered, no mine      '*' covered mine        'o' uncovered, no mine
//   'f' covered flagged, no mine (a wrong flag)       'F' covered flagged mine
// The counts are worked out here; Nm is the number of mines drawn, nm the flags, nv the
// uncovered cells. The window is centred, the cursor stands at (cx, cy), and the screen is
// cleared in black as a new round leaves it.
inline void hand_field(game::Gorvel& g, const std::vector<std::string>& rows, int cx, int cy) {
  g.pc.textcolor(0);
  g.pc.clrscr();
  g.Ny = static_cast<game::int16>(rows.size());
  g.Nx = static_cast<game::int16>(rows[0].size());
  g.Ndx = g.Ndy = 0;
  g.midden();
  g.dx = g.dy = 0;
  g.Nm = g.nm = g.nv = 0;
  g.Dood = 0;
  auto mine = [&](int a, int b) {
    return a >= 0 && a < g.Nx && b >= 0 && b < g.Ny && (rows[b][a] == '*' || rows[b][a] == 'F');
  };
  for (int a = 0; a < g.Nx; ++a)
    for (int b = 0; b < g.Ny; ++b) {
      const char c = rows[b][a];
      uint8_t v = 0;
      if (mine(a, b)) {
        v = game::BOM;
        ++g.Nm;
      } else {
        for (const auto& d : game::dir) v += mine(a + d[0], b + d[1]);
      }
      if (c != 'o') v |= game::DICHT;
      if (c == 'o') ++g.nv;
      if (c == 'f' || c == 'F') {
        v |= game::VLAG;
        ++g.nm;
      }
      g.veld[a][b] = v;
    }
  g.x = static_cast<game::int16>(cx);
  g.y = static_cast<game::int16>(cy);
}

// A practice field of nx x ny at `deel` cells per mine, with its mines and window offsets as
// the size prompts set them.
inline void practice_size(game::Gorvel& g, int nx, int ny, int deel = 8) {
  g.Deel = static_cast<game::int16>(deel);
  g.Eigen = 1;
  g.Nx = static_cast<game::int16>(nx);
  g.Ny = static_cast<game::int16>(ny);
  g.Ndx = g.Ndy = 0;
  g.midden();
  g.Nm = static_cast<game::int16>(nx * ny / deel);
}

// The standard field of a new game, as the menu leaves it.
inline void standard_field(game::Gorvel& g, int deel) {
  g.Deel = static_cast<game::int16>(deel);
  g.Eigen = 0;
  g.Nx = 16;
  g.Ny = 8;
  g.Ndx = g.Ndy = 0;
  g.Nm = static_cast<game::int16>(128 / deel);
  g.klok = g.over = g.np = 0;
}

// Rows 1-24 as a player sees them: the glyphs, and the colours of the cells that are not blank
// ('.' for a blank, whose colour does not show).
inline std::string board(const Rig& r) {
  std::string out;
  for (int row = 1; row <= 24; ++row) {
    std::string k = r.colours(row);
    for (int col = 1; col <= platform::kCols; ++col)
      if (r.ch(col, row) == ' ') k[col - 1] = '.';
    out += r.text(row) + "|" + k + "\n";
  }
  return out;
}

// The cells whose glyph place was written, in the order of writing: each drawing of a cell
// writes its glyph once.
inline std::vector<std::pair<int, int>> drawn_cells(const Rig& r, const game::Gorvel& g) {
  std::vector<std::pair<int, int>> out;
  for (const auto& w : r.m.writes)
    if (w.row <= 24 && w.col % 5 == 3 && w.row % 3 == 2)
      out.push_back({(w.col - 3) / 5 + g.Ndx + g.dx, (w.row - 2) / 3 + g.Ndy + g.dy});
  return out;
}

}  // namespace test
