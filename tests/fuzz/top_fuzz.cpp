// Score files of any length holding any bytes: the list is read, a score let in under a typed
// name, the list written and shown, and the file just written read again. Nothing may read or
// write outside the list, what is read must be a list (at most 40 entries, best first, every
// name ended within its 15 bytes), and a file the game writes holds at most 40 records. A file
// the game does not write (no place on the list for the score, or a score of 0) is left as it
// was, however long.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rig.hpp"

namespace {

constexpr const char* kFile = "/game/Gorvel.sc1";
// 40 records of 15 bytes, each of which may stand on disk as two (0x0D 0x0A for 0x0A).
constexpr size_t kMostWritten = 40 * 15 * 2;

void check_list(const game::Gorvel& g) {
  if (g.nnamen < 0 || g.nnamen > 40) std::abort();
  for (int k = 0; k < g.nnamen; ++k) {
    if (std::memchr(g.lijst[k].naam, 0, sizeof g.lijst[k].naam) == nullptr) std::abort();
    if (k > 0 && g.lijst[k - 1].punten < g.lijst[k].punten) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes are the score, the rest the file.
  auto score = static_cast<int16_t>(data[0] << 8 | data[1]);
  auto r = test::make_rig();
  const std::vector<uint8_t> given(data + 2, data + size);
  r->files.files[kFile] = given;
  r->m.line(0, "Fuzz");
  r->m.key(1000, 'j');
  r->until_exit([&] { r->g.scorelijst(score, 1, kFile); });
  check_list(r->g);
  const std::vector<uint8_t>& now = r->files.files[kFile];
  if (now != given && now.size() > kMostWritten) std::abort();

  for (auto& e : r->g.lijst) e.naam[0] = 0;
  r->g.top(score, 1, kFile);
  check_list(r->g);
  return 0;
}
