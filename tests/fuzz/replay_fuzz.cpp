// Recordings of any bytes: the reader either takes them or names the line at fault, never more;
// what it takes is played back on the headless machine, which must end it without a crash or
// any read or write out of place, whatever the recording tells the game.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "start/replay.hpp"

namespace {

// Playback runs every call of the game the recording counts: a recording that counts more
// would only take longer.
constexpr uint64_t kMostCalls = 200'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  start::Playback p;
  std::string error;
  if (!p.load_text(text, error)) {
    if (!error.starts_with("line ") || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  platform::replay::Recording r;
  platform::replay::read(text, r, error);
  if (r.lines.empty() || r.lines.back().last_call() > kMostCalls) return 0;
  const start::Outcome out = p.run(nullptr, nullptr, "/game/gorvel", 0);
  if (!out.line.starts_with("replay ")) std::abort();
  return 0;
}
