#pragma once
// The compose table the window's input method reads (dead keys and the Compose key), trimmed to
// what the game can use. Xlib builds a tree of every sequence of the locale's table in memory
// (about 6600 nodes for a UTF-8 locale, some 300 KB), while the screen's code page shows the
// results of only a few hundred of them.

#include <string>
#include <string_view>

namespace platform::window::compose {

// The table `table` (in Xlib's compose syntax) without the sequences whose every keystroke the
// input method handles the same way without them: a sequence that ends in text the screen
// cannot show (`shown` says for each character) is dropped when its last key but one stays the
// middle of another kept sequence. Typing it then ends at that key as an unknown sequence,
// which the input method swallows as it swallowed the text nobody could see. Comments go; a
// table that includes another is returned unchanged, as what the other holds is not known here.
std::string trimmed(std::string_view table, bool (*shown)(char32_t));

// Points Xlib at a trimmed copy of the locale's own table (in memory, through the environment
// it reads the table's name from) where the player has chosen no table of their own; true if
// it did. `restore` puts the environment back once the input method is open.
bool use_trimmed();
void restore();

}  // namespace platform::window::compose
