#include "start/scores.hpp"

#include <limits.h>

#include <cstdint>
#include <iterator>

#include "game/gorvel.hpp"
#include "platform/cp437.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "scores/bestand.hpp"

namespace start {

namespace {

// The difficulties in the order of the game's list names (`Bestand`), as the menu names them.
constexpr const char* kNiveaus[] = {"Gemakkelijk", "Lastiger"};
static_assert(std::size(kNiveaus) == std::size(game::Gorvel::Bestand));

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
bool print_lijst(const char* niveau, const char* path, std::FILE* out) {
  std::fprintf(out, "%s: %s\n", niveau, path);
  platform::DiskFiles files(nullptr);  // the reason is printed here, not on standard error
  uint8_t buf[game::kBestandMax];
  int n = files.read(path, buf, sizeof buf);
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

int print_scores(const char* program_path, std::FILE* out) {
  char dir[PATH_MAX];
  platform::dir_name(program_path, dir, sizeof dir);
  char scores[PATH_MAX];
  platform::DiskFiles(nullptr).score_dir(dir, game::Gorvel::Bestand, scores, sizeof scores);
  bool ok = true;
  for (size_t k = 0; k < std::size(kNiveaus); ++k) {
    if (k > 0) std::fputc('\n', out);
    char path[PATH_MAX + 16];
    std::snprintf(path, sizeof path, "%s%s", scores, game::Gorvel::Bestand[k]);
    ok = print_lijst(kNiveaus[k], path, out) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace start
