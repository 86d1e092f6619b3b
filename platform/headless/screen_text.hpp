#pragma once
// The screen as text, for tests to compare with small fixtures.

#include <string>

#include "platform/screen.hpp"

namespace platform::headless {

// The glyphs of row `row`, columns `from` to `to`, as UTF-8.
std::string text(const Screen& s, int row, int from = 1, int to = kCols);
// The foreground colours of the same cells, one hex digit each ('0'-'f').
std::string colours(const Screen& s, int row, int from = 1, int to = kCols);
// Rows `from` to `to`, each as text, joined by '\n'.
std::string rows(const Screen& s, int from, int to);

}  // namespace platform::headless
