#include "platform/replay/files.hpp"

#include <cstdio>

namespace platform::replay {

int RecordedFiles::read(const char* path, uint8_t* buf, int cap) {
  const int n = files_.read(path, buf, cap);
  recorder_.read(path, buf, n);
  return n;
}

bool RecordedFiles::write(const char* path, const uint8_t* data, int len) {
  const bool ok = files_.write(path, data, len);
  recorder_.wrote(path, data, len, ok);
  return ok;
}

void PlayedFiles::score_dir(const char* program_dir, char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%s", program_dir);
}

}  // namespace platform::replay
