#pragma once
// A folder of the test's own under the system's temporary folder (TMPDIR is honoured), removed
// with everything in it when the test is done.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct TempDir {
  // `name` starts the folder's name, so a folder left behind says which test made it.
  explicit TempDir(const std::string& name = "gorvel-test") {
    std::string t = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(t.data())) path = t;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The names in it, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The bytes of the file `name` in it.
  std::string read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string path;  // empty when it could not be made
};

}  // namespace test
