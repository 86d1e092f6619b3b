#pragma once
// `gorvel --scores`: the two score lists as plain text.

#include <cstdio>

namespace start {

// Prints to `out` both score lists that the game started from `program_path` would use, each
// headed by its difficulty as the menu names it and the file it comes from, then one line per
// entry: place, name and points. "no list yet" stands for a list not yet written. Returns 0,
// or 1 when a list is there but cannot be read; its reason is printed in its place.
int print_scores(const char* program_path, std::FILE* out);

}  // namespace start
