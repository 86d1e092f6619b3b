#include "platform/files.hpp"

#include <cstdio>

namespace platform {

int DiskFiles::read(const char* path, uint8_t* buf, int cap) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  int n = static_cast<int>(std::fread(buf, 1, static_cast<size_t>(cap), f));
  std::fclose(f);
  return n;
}

bool DiskFiles::write(const char* path, const uint8_t* data, int len) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fwrite(data, 1, static_cast<size_t>(len), f);
  return std::fclose(f) == 0;
}

void DiskFiles::score_dir(const char* program_dir, char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%s", program_dir);
}

}  // namespace platform
