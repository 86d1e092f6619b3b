#pragma once
// Where the score lists are kept, decided once at the start; and `gorvel --scores`, the two
// lists as plain text.

#include <cstdio>
#include <string>

#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"

namespace start {

struct ScoreLists {
  enum class Where { kShared, kBesideProgram, kDataFolder };
  Where where = Where::kDataFolder;
  std::string dir;  // the folder of the lists
  // The machine's lists, shared by everyone, opened while the program held its group: the
  // game's two lists in the order of their names, or -1 each when they are not in use.
  int shared[2] = {-1, -1};
  // Why the machine's lists are not in use though the program was installed to share them;
  // empty otherwise.
  std::string why_not_shared;

  bool is_shared() const { return where == Where::kShared; }
};

// The first thing the program does once its standard descriptors are open, before it reads
// its surroundings: when it runs set-group-id, opens the machine's lists in `shared_dir`
// (empty: none) with the group into `out`, and then gives the group up for good. The lists are
// used only when both can be opened. False when the group cannot be given up: the program
// must then end at once.
bool open_shared_lists(const char* shared_dir, ScoreLists& out);

// The folder of the player's own lists for the program at `program_path`: beside the program
// when a list already stands there (brought along, as on DOS), otherwise
// $XDG_DATA_HOME/gorvel, by default ~/.local/share/gorvel.
std::string score_dir(const char* program_path);

// Fills in where `lists` are kept when they are not the machine's.
void find_lists(const char* program_path, ScoreLists& lists);

// The files the game keeps its lists in, rooted in their folder, with the machine's lists
// held. Failures are told on `log` (null: not told).
platform::DiskFiles score_files(const ScoreLists& lists, std::FILE* log);

// While a list is waited for, the player sees that the game waits: the game's screen with a
// notice at its cursor, in its colour, and signals and a resize act at once. The game's own
// screen stays as it is, and keys typed meanwhile stay where they came from, for the game.
class LockNotice final : public platform::DiskFiles::Wait {
 public:
  LockNotice(platform::Backend& machine, const platform::Pc& pc);
  void waiting(int ms, bool first) override;
  void waited() override;

 private:
  platform::Backend& machine_;
  const platform::Pc& pc_;
  platform::KeyQueue full_;  // a machine takes no key into a full queue
};

// Prints to `out` both score lists in use, after a line that says which lists they are: each
// headed by its difficulty as the menu names it and the file it comes from, then one line per
// entry: place, name and points. "no list yet" stands for a list not yet written. Returns 0,
// or 1 when a list is there but cannot be read; its reason is printed in its place.
int print_scores(const ScoreLists& lists, std::FILE* out);

}  // namespace start
