// The key decoder fed anything a terminal could send, in reads of any length, with the clock
// moving between them: not at all, within the Esc delay, to the moment a lone Esc is due, or past
// it. Whatever comes:
// - the keys come out whole: each 0 is followed by its scan code, which is never 0;
// - a byte makes at most two codes, the bytes held back included (the terminal reads only as
//   many bytes as the keyboard buffer has room for on that count);
// - what is held back is settled once its time is up, and never waits longer than the delay;
// - how the bytes are split into reads does not change the keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/keys.hpp"

namespace {

using platform::KeyQueue;
using platform::Mod;
using platform::Named;
using platform::terminal::KeyDecoder;

std::vector<uint8_t> take_keys(KeyQueue& q) {
  std::vector<uint8_t> codes;
  while (!q.empty()) codes.push_back(q.pop());
  for (size_t k = 0; k < codes.size(); ++k)
    if (codes[k] == 0 && (++k == codes.size() || codes[k] == 0)) std::abort();
  return codes;
}

// The state after a call at `now`: nothing overdue, nothing waiting longer than the delay.
void check_deadline(const KeyDecoder& d, int64_t now, int delay) {
  const int64_t due = d.deadline();
  if (due >= 0 && (due <= now || due > now + delay)) std::abort();
}

// A terminal's description names each key's sequence once, and none is the start of another.
void learn_some(FuzzedDataProvider& in, KeyDecoder& a, KeyDecoder& b) {
  std::vector<std::string> learned;
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
    std::string seq = "\x1b" + in.ConsumeRandomLengthString(14);
    const auto key = static_cast<Named>(in.ConsumeIntegralInRange(0, int(Named::kBackTab)));
    const auto mod = static_cast<Mod>(in.ConsumeIntegralInRange(0, int(Mod::kAlt)));
    bool clash = seq.size() < 2;
    for (const std::string& l : learned)
      if (l.compare(0, seq.size(), seq) == 0 || seq.compare(0, l.size(), l) == 0) clash = true;
    if (clash) continue;
    learned.push_back(seq);
    a.learn(seq, scan_code(key, mod));
    b.learn(seq, scan_code(key, mod));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int delay = in.ConsumeIntegralInRange(1, 300);
  KeyDecoder reads(delay);  // fed the reads as they come
  KeyDecoder bytes(delay);  // fed the same bytes one at a time, at the same moments
  learn_some(in, reads, bytes);
  KeyQueue q_reads, q_bytes;
  int64_t now = 0;

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0:
        break;
      case 1:
        now += in.ConsumeIntegralInRange(1, delay - 1 > 1 ? delay - 1 : 1);
        break;
      case 2:
        if (reads.deadline() >= 0) now = reads.deadline();
        break;
      case 3:
        now += delay + in.ConsumeIntegralInRange(0, 1000);
        break;
    }
    const int held = reads.pending();
    const int64_t due = reads.deadline();
    int given = 0;
    if (in.ConsumeBool()) {
      const std::vector<uint8_t> read = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(1, 64));
      given = static_cast<int>(read.size());
      reads.feed(read.data(), given, now, q_reads);
      bytes.expire(now, q_bytes);  // as a read does first, an empty one too
      for (uint8_t b : read) bytes.feed(&b, 1, now, q_bytes);
    } else {
      reads.expire(now, q_reads);
      bytes.expire(now, q_bytes);
      if (due >= 0 && now >= due && reads.pending() != 0) std::abort();
    }
    const std::vector<uint8_t> keys = take_keys(q_reads);
    if (keys.size() > 2 * static_cast<size_t>(given + held)) std::abort();
    if (take_keys(q_bytes) != keys) std::abort();
    check_deadline(reads, now, delay);
    check_deadline(bytes, now, delay);
  }
  return 0;
}
