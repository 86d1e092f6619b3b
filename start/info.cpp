/*
 * Prints the text for --help and --version to a stream and returns the process's exit status. The
 * help is fixed text with one optional paragraph in the middle, put in when the build names a
 * shared folder. The version text adds one line for each entry of a module table, and each line is
 * found by really trying to load that module. Both printers end in the same closing step, which
 * turns output that could not be written into status 2.
 */
#include "start/info.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/modules.hpp"
#include "platform/path.hpp"

#ifndef GORVEL_SHARED_DIR
#error "GORVEL_SHARED_DIR: the folder of the machine's shared score lists, or empty; set by CMake"
#endif
#ifndef GORVEL_VERSION
#error "GORVEL_VERSION: the project's version, set by CMake"
#endif

namespace start {

namespace {

// Goes out through fputs, not as a format, so a percent sign may stand in it as it is. The
// paragraph on sharing follows directly after it, which is why the text stops at the score lists
// and the recordings come in a second string.
constexpr char kHelp[] =
    "Usage: gorvel [--terminal | --window] [--no-record]\n"
    "       gorvel --replay FILE [--speed N | --speed max | --check]\n"
    "              [--terminal | --window]\n"
    "       gorvel --scores | --replays | --help | --version\n"
    "\n"
    "A mine-clearing puzzle game from the DOS days, with its Dutch screens. Uncover\n"
    "every cell without a gorvel (a mine) and flag (vlag) every gorvel before the\n"
    "time (Tijd) runs out; a won round leads to a larger field. 'man 6 gorvel' tells\n"
    "the rules and the keys.\n"
    "\n"
    "Options:\n"
    "  --terminal     play in this terminal (the default when there is one)\n"
    "  --window       play in a window of its own (the default without a terminal)\n"
    "  --scale whole  show the window's screen at a whole multiple of 720 x 540, not\n"
    "                 filling the window\n"
    "  --no-record    keep no recording of the games played\n"
    "  --replay FILE  play a recorded game back; any key stops it, Esc as in play\n"
    "                 (FILE may be a kept one's number in --replays, last or best)\n"
    "  --speed N      play it back N times as fast (0.25 to 64), or max: at once\n"
    "  --check        play it back unseen and say whether it runs true\n"
    "  --scores       print the score lists and end\n"
    "  --replays      list the recordings kept and end\n"
    "  -h, --help     print this help and end\n"
    "  -v, --version  print the version and where the modules load from, and end\n"
    "\n"
    "Score lists: Gorvel.sc1 (Niveau 1, easy) and Gorvel.sc2 (Niveau 2, harder),\n"
    "beside the program when a list already stands there, else in\n"
    "$XDG_DATA_HOME/gorvel (by default ~/.local/share/gorvel). Deleting a file\n"
    "empties its list. 'gorvel --scores' says which lists are in use.\n";

// Where the program is installed to share its lists (set-group-id games, with the lists made
// by the install), that comes first.
constexpr char kShared[] =
    "Installed to share them, as the package does, everyone's scores go to the\n"
    "lists in %s instead.\n";

// Opens with an empty line because it follows either the first text or the paragraph on sharing,
// and neither of those ends with one.
constexpr char kHelpEnd[] =
    "\n"
    "Recordings: the last 20 games and the 10 best of each difficulty, in\n"
    "$XDG_STATE_HOME/gorvel/replays (by default ~/.local/state/gorvel/replays),\n"
    "named by the date and time they began and their points.\n"
    "\n"
    "Exit status: 0 when you decline another game, and after --help, --version and\n"
    "--scores; 1 when you leave with Esc or Ctrl-C, or when --scores finds a list it\n"
    "cannot read; 2 for a wrong command line, or when there is no terminal or window\n"
    "to play in. A playback ends with 0 when it ran true or a key stopped it, 1 when\n"
    "it did not run true or Esc stopped it, 2 for a damaged recording.\n";

// One loadable module: the word for it in the printed line, its file name, and the symbol that
// must be found in it.
struct Module {
  const char* what;
  const char* file;
  const char* entry;  // the function every such module has
};

// The lines of --version come out in this order. The file and entry names must match those used
// where a module is opened for play, or --version would report on something the game does not
// load.
constexpr Module kModules[] = {
    {"sound", "gorvel-sound.so", "gorvel_open_speaker"},
    {"window", "gorvel-window.so", "gorvel_open_window"},
    {"pixels", "gorvel-pixels.so", "gorvel_pixel_mode"},
};

// Where the module comes from, or why it does not. Loaded only to look: none of its functions
// is called. It stays loaded, as unloading the sound or video system's libraries once they
// have set up their exit handlers is not safe, and the program ends right after.
std::string describe(const std::string& dir, const Module& m) {
  // When the file is in neither place, the path that comes back still names a folder, and the
  // message below prints that folder as the second place looked in.
  const std::string path = platform::module_path(dir, m.file);
  // Tests only that the file exists. One that is there but cannot be loaded goes on to the load,
  // so that its own reason is printed.
  if (access(path.c_str(), F_OK) != 0)
    return std::string("not found (looked beside the program and in ") +
           path.substr(0, path.rfind('/')) + ")";
  std::string why;
  // A failed load tells two cases apart by the reason: text in it means the file did not load,
  // while an empty one means it loaded but lacks the entry function.
  if (platform::load_module(path, m.entry, &why)) return path;
  if (why.empty()) return path + " is not gorvel's " + m.what + " module";
  return path + " does not load: " + why;
}

// Output to a file or pipe is buffered, so a full disk may show only at the flush. The stream's
// error flag is tested as well, for a write that failed earlier while the flush itself succeeds.
int finish(FILE* out, const char* what) {
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  std::fprintf(stderr, "gorvel: cannot write the %s: %s\n", what, std::strerror(errno));
  return 2;
}

}  // namespace

int print_help(FILE* out) {
  std::fputs(kHelp, out);
  // The macro is a string literal; an empty one has the terminating zero as its first character,
  // and the paragraph is then left out.
  if (*GORVEL_SHARED_DIR) std::fprintf(out, kShared, GORVEL_SHARED_DIR);
  std::fputs(kHelpEnd, out);
  return finish(out, "help");
}

int print_version(const char* program_path, FILE* out) {
  std::fputs("gorvel " GORVEL_VERSION "\n", out);
  char dir[PATH_MAX + 1];
  platform::dir_name(program_path, dir, sizeof dir);
  for (const Module& m : kModules)
    std::fprintf(out, "%s module: %s\n", m.what, describe(dir, m).c_str());
  return finish(out, "version");
}

}  // namespace start
