#pragma once
// Score-list files on the real file system.

#include "platform/machine.hpp"

namespace platform {

class DiskFiles : public Files {
 public:
  int read(const char* path, uint8_t* buf, int cap) override;
  bool write(const char* path, const uint8_t* data, int len) override;
  void score_dir(const char* program_dir, char* out, int size) override;
};

}  // namespace platform
