/* A minimal ncurses program: an 80 x 25 screen of coloured text on black, and a marker that
 * each key moves one cell (h and l, or the arrows); q ends it. */
#include <curses.h>
#include <locale.h>

int main(void) {
  int x = 40, key;
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  for (short c = 1; c < 8; ++c) init_pair(c, c, COLOR_BLACK);
  for (int row = 0; row < 25; ++row) {
    attrset(COLOR_PAIR(row % 7 + 1));
    for (int col = 0; col < 80; ++col) mvaddch(row, col, 'a' + (row + col) % 26);
  }
  for (;;) {
    attrset(COLOR_PAIR(7) | A_REVERSE);
    mvaddch(12, x, '*');
    refresh();
    key = getch();
    if (key == 'q' || key == ERR) break;
    attrset(COLOR_PAIR(12 % 7 + 1));
    mvaddch(12, x, 'a' + (12 + x) % 26);
    if ((key == 'l' || key == KEY_RIGHT) && x < 79) ++x;
    if ((key == 'h' || key == KEY_LEFT) && x > 0) --x;
  }
  endwin();
  return 0;
}
