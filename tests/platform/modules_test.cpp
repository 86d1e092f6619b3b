#include "platform/modules.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class Modules : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  void make_file(const std::string& rel) {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel) << "module";
  }
  test::TempDir dir_{"gorvel-modules"};
  const std::string& root_ = dir_.path;
};

TEST_F(Modules, BesideTheProgramElseWhereTheInstallKeepsThem) {
  struct Case {
    const char* layout;
    std::vector<const char*> files;  // under the case's root
    const char* program_dir;
    const char* module_dir;
    const char* expected;
  } cases[] = {
      {"a build tree",
       {"build/gorvel-sound.so"},
       "build",
       "../lib/gorvel",
       "build/gorvel-sound.so"},
      {"an install",
       {"usr/lib/gorvel/gorvel-sound.so"},
       "usr/games",
       "../lib/gorvel",
       "usr/lib/gorvel/gorvel-sound.so"},
      {"the same install moved elsewhere",
       {"opt/old/lib/gorvel/gorvel-sound.so"},
       "opt/old/games",
       "../lib/gorvel",
       "opt/old/lib/gorvel/gorvel-sound.so"},
      {"a module beside the program is taken first",
       {"usr/games/gorvel-sound.so", "usr/lib/gorvel/gorvel-sound.so"},
       "usr/games",
       "../lib/gorvel",
       "usr/games/gorvel-sound.so"},
      {"a folder of the module's name is no module",
       {"usr/games/gorvel-sound.so/x"},
       "usr/games",
       "../lib/gorvel",
       "usr/lib/gorvel/gorvel-sound.so"},
      {"nowhere: the install's place, for the message",
       {},
       "usr/games",
       "../lib/gorvel",
       "usr/lib/gorvel/gorvel-sound.so"},
      {"a folder further off",
       {},
       "usr/local/games",
       "../../lib/x/./gorvel",
       "usr/lib/x/gorvel/gorvel-sound.so"},
      {"a folder inside", {}, "opt/gorvel", "modules/", "opt/gorvel/modules/gorvel-sound.so"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* f : c.files) make_file(f);
    EXPECT_EQ(platform::module_path(root_ + "/" + c.program_dir, "gorvel-sound.so", c.module_dir),
              root_ + "/" + c.expected)
        << c.layout;
  }
}

TEST(ModulePaths, AtTheTopOfTheFileSystemAndRelativeToTheCurrentFolder) {
  // No module stands in these places: each gives the install's place.
  struct Case {
    const char* program_dir;
    const char* module_dir;
    const char* expected;
  } cases[] = {
      {"/", "../lib/gorvel", "/lib/gorvel/m.so"},
      {"/games", "../../../lib/gorvel", "/lib/gorvel/m.so"},
      {".", "../lib/gorvel", "../lib/gorvel/m.so"},
      {"..", "../lib/gorvel", "../../lib/gorvel/m.so"},
      {"games", "../lib/gorvel", "./lib/gorvel/m.so"},
      {"games", "..", "./m.so"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::module_path(c.program_dir, "m.so", c.module_dir), c.expected)
        << c.program_dir << " + " << c.module_dir;
}

}  // namespace
