// Score files of any length holding any bytes, or none, or one that cannot be read, and another
// game that may rewrite the list while the player types a name: the list is read, a score let
// in under a typed name, the list written and shown, and the file read again. Nothing may read
// or write outside the list; what is read must be a list (at most 40 entries, best first, every
// name ended within its 15 bytes); a file the game writes holds at most 40 records, and a new
// one the one entry. A file the game does not write (no place on the list for the score, a
// score of 0, a list that cannot be read) is left as it was, however long.
//
// The input: a byte of how things stand (its value mod 3: the file as given, no file, a file
// that cannot be read; bit 2: the second half of the file is what another game writes in the
// meantime), two bytes of score, the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "rig.hpp"

namespace {

constexpr const char* kFile = "/game/Gorvel.sc1";
// A record is 15 bytes, each of which may stand on disk as two (0x0D 0x0A for 0x0A).
constexpr size_t kMostPerRecord = 15 * 2;
constexpr size_t kMostWritten = 40 * kMostPerRecord;

void check_list(const game::Gorvel& g) {
  if (g.nnamen < 0 || g.nnamen > 40) std::abort();
  for (int k = 0; k < g.nnamen; ++k) {
    if (std::memchr(g.lijst[k].naam, 0, sizeof g.lijst[k].naam) == nullptr) std::abort();
    if (k > 0 && g.lijst[k - 1].punten < g.lijst[k].punten) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool missing = data[0] % 3 == 1, unreadable = data[0] % 3 == 2;
  const bool rewritten = data[0] & 4;
  const auto score = static_cast<int16_t>(data[1] << 8 | data[2]);
  const uint8_t* file = data + 3;
  const size_t n = size - 3, first = rewritten ? n / 2 : n;

  auto r = test::make_rig();
  auto& files = r->files;
  if (!missing) files.files[kFile].assign(file, file + first);
  files.fail_reads = unreadable;
  // The list as it stands when the game writes it: another game's, or the one it read.
  std::optional<std::vector<uint8_t>> standing;
  if (rewritten)
    standing.emplace(file + first, file + n);
  else if (!missing)
    standing.emplace(file, file + first);
  bool read_once = false;
  files.after_read = [&](const std::string&) {
    if (rewritten && !read_once) files.files[kFile] = *standing;
    read_once = true;
  };

  r->m.line(0, "Fuzz");
  r->m.key(1000, 'j');
  r->until_exit([&] { r->g.scorelijst(score, 1, kFile); });
  check_list(r->g);
  auto it = files.files.find(kFile);
  if (!standing) {
    if (it != files.files.end() && it->second.size() > kMostPerRecord) std::abort();
  } else {
    if (it == files.files.end()) std::abort();
    const bool kept = it->second == *standing;
    if (unreadable && !kept) std::abort();
    if (!kept && it->second.size() > kMostWritten) std::abort();
  }

  for (auto& e : r->g.lijst) e.naam[0] = 0;
  r->g.top(score, 1, kFile);
  check_list(r->g);
  return 0;
}
