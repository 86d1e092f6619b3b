// The page has no files to write pictures to: the playback's test machine, which writes its
// frames as PNG files where GORVEL_PNG_DIR asks for it, finds none here.

#include "platform/headless/png.hpp"

namespace platform::headless {

bool write_png(const Frame&, const std::string&, std::string* error) {
  if (error) *error = "the web page writes no PNG files";
  return false;
}

}  // namespace platform::headless
