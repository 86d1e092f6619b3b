#include "start/scores.hpp"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>

#include "game/gorvel.hpp"
#include "platform/cp437.hpp"
#include "platform/path.hpp"
#include "platform/set_group.hpp"
#include "scores/bestand.hpp"

namespace start {

namespace {

constexpr auto& kNamen = game::Gorvel::Bestand;

// The difficulties in the order of the game's list names (`Bestand`), as the menu names them.
constexpr const char* kNiveaus[] = {"Gemakkelijk", "Lastiger"};
static_assert(std::size(kNiveaus) == std::size(kNamen));

std::string in_dir(const std::string& dir, const char* name) {
  return dir == "/" ? dir + name : dir + "/" + name;
}

// A name as the game's screen shows it: every byte as its code page 437 glyph, so a byte of a
// strange file never reaches the terminal as a control character. The filling spaces go, and
// the name is padded to the width of the name field.
void print_naam(const char* naam, std::FILE* out) {
  int n = 0;
  for (int k = 0; naam[k]; ++k) n = naam[k] == ' ' ? n : k + 1;
  for (int k = 0; k < n; ++k) {
    char utf8[4];
    int len = platform::utf8_encode(platform::kCp437[static_cast<uint8_t>(naam[k])], utf8);
    std::fwrite(utf8, 1, static_cast<size_t>(len), out);
  }
  std::fprintf(out, "%*s", game::kNaamVeld - n, "");
}

// One list; false when it is there but cannot be read.
bool print_lijst(platform::DiskFiles& files, const char* niveau, const std::string& path,
                 const char* naam, std::FILE* out) {
  std::fprintf(out, "%s: %s\n", niveau, path.c_str());
  uint8_t buf[game::kBestandMax];
  int n = files.read(naam, buf, sizeof buf);
  if (n == platform::Files::kNoFile) {
    std::fputs("   no list yet\n", out);
    return true;
  }
  if (n < 0) {
    std::fprintf(out, "   cannot be read: %s\n", files.reason());
    return false;
  }
  game::Naam lijst[game::kPlaatsen] = {};
  int16_t nnamen = game::lees_lijst(buf, n, 1, lijst);
  if (nnamen == 0) std::fputs("   no scores yet\n", out);
  for (int k = 0; k < nnamen; ++k) {
    game::codeer_naam(lijst[k].naam);
    std::fprintf(out, "%3d  ", k + 1);
    print_naam(lijst[k].naam, out);
    std::fprintf(out, "%6d\n", lijst[k].punten);
  }
  return true;
}

}  // namespace

bool open_shared_lists(const char* shared_dir, ScoreLists& out) {
  if (!platform::has_set_group()) return true;
  platform::keep_undumpable();
  // A signal that comes while the group is held waits until it is given up.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  if (*shared_dir) {
    int fd[std::size(kNamen)];
    size_t opened = 0;
    for (; opened < std::size(kNamen); ++opened) {
      const std::string path = in_dir(shared_dir, kNamen[opened]);
      const char* why = "";
      fd[opened] = platform::open_group_file(path.c_str(), &why);
      if (fd[opened] < 0) {
        out.why_not_shared = path + ": " + why;
        break;
      }
    }
    if (opened == std::size(kNamen)) {
      out.where = ScoreLists::Where::kShared;
      out.dir = shared_dir;
      for (size_t k = 0; k < opened; ++k) out.shared[k] = fd[k];
    } else {
      for (size_t k = 0; k < opened; ++k) close(fd[k]);
    }
  }
  const bool dropped = platform::drop_group();
  // What the group opened stays open: the process stays closed to the user's debugger and
  // dumps however the system is set.
  if (dropped && out.is_shared()) platform::keep_undumpable();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return dropped;
}

std::string score_dir(const char* program_path) {
  char dir[PATH_MAX];
  platform::dir_name(program_path, dir, sizeof dir);
  for (const char* naam : kNamen) {
    struct stat st;
    if (lstat(in_dir(dir, naam).c_str(), &st) == 0) return dir;
  }
  platform::Path data;
  if (platform::xdg_dir("XDG_DATA_HOME", ".local/share", "/gorvel", data)) return data.c_str();
  return dir;
}

void find_lists(const char* program_path, ScoreLists& lists) {
  if (lists.is_shared()) return;
  lists.dir = score_dir(program_path);
  char dir[PATH_MAX];
  platform::dir_name(program_path, dir, sizeof dir);
  lists.where =
      lists.dir == dir ? ScoreLists::Where::kBesideProgram : ScoreLists::Where::kDataFolder;
}

platform::DiskFiles score_files(const ScoreLists& lists, std::FILE* log) {
  platform::DiskFiles files(lists.dir, log);
  if (lists.is_shared())
    for (size_t k = 0; k < std::size(kNamen); ++k) files.hold_open(kNamen[k], lists.shared[k]);
  return files;
}

LockNotice::LockNotice(platform::Backend& machine, const platform::Pc& pc)
    : machine_(machine), pc_(pc) {
  while (full_.space() > 0) full_.push(0);
}

void LockNotice::waiting(int ms, bool first) {
  if (first && !pc_.graphics_on()) {
    platform::Screen shown = pc_.screen();
    for (const char* c = game::kLijstBezet; *c; ++c)
      shown.put(static_cast<uint8_t>(*c), false, false);
    machine_.present(shown, {});
  }
  machine_.sleep(full_, ms);
}

void LockNotice::waited() {
  if (!pc_.graphics_on()) machine_.present(pc_.screen(), {});
}

int print_scores(const ScoreLists& lists, std::FILE* out) {
  switch (lists.where) {
    case ScoreLists::Where::kShared:
      std::fputs("The lists shared by everyone on this machine.\n", out);
      break;
    case ScoreLists::Where::kBesideProgram:
      std::fputs("The lists beside the program.\n", out);
      break;
    case ScoreLists::Where::kDataFolder:
      std::fputs("Your own lists, in your data folder.\n", out);
      break;
  }
  if (!lists.why_not_shared.empty())
    std::fprintf(out, "The shared lists are not in use: %s\n", lists.why_not_shared.c_str());
  platform::DiskFiles files = score_files(lists, nullptr);  // reasons are printed here
  bool ok = true;
  for (size_t k = 0; k < std::size(kNiveaus); ++k) {
    std::fputc('\n', out);
    ok = print_lijst(files, kNiveaus[k], in_dir(lists.dir, kNamen[k]), kNamen[k], out) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace start
