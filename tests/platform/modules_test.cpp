/*
 * Checks how a module's file is found and how a machine inside a module talks to the program. For
 * the first, a fixture lays out files under a temporary root and compares the path module_path
 * returns with the expected one; a second table uses bare paths with no files. For the second, a
 * fake backend sits inside a GuardedBackend, which a ForeignBackend adopts, so a call goes
 * program, guard, fake, and the answer or the exit comes back the same way.
 */
#include "platform/modules.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class Modules : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty root, root_ + "/" + rel
  // would name places at the top of the real file system.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  // The parent folders come first because ofstream creates no folders. For
  // "usr/games/gorvel-sound.so/x" this makes gorvel-sound.so itself a folder, which one case
  // relies on.
  void make_file(const std::string& rel) {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel) << "module";
  }
  test::TempDir dir_{"gorvel-modules"};
  // Refers into dir_, so dir_ has to be declared, and thereby constructed, before it.
  const std::string& root_ = dir_.path;
};

// The expected paths have their dots worked out: "usr/local/games" with "../../lib/x/./gorvel"
// goes up two to "usr", drops the ".", and gives "usr/lib/x/gorvel". That case creates no files,
// so the answer cannot depend on those folders existing.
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
    // Files left by the case before would change the search. One case leaves
    // usr/games/gorvel-sound.so as a file, and the next needs a folder of that very name.
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* f : c.files) make_file(f);
    EXPECT_EQ(platform::module_path(root_ + "/" + c.program_dir, "gorvel-sound.so", c.module_dir),
              root_ + "/" + c.expected)
        << c.layout;
  }
}

// Going up stops at "/", so "/games" with three ".." still gives "/lib/gorvel". A relative start
// has no such floor: "." gives way to "..", and ".." grows to "../..". Going up from the single
// name "games" leaves ".", hence "./lib/gorvel".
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

// A machine in a module ends the program through a note, thrown again on the program's side:
// each call that ends it there ends it here, with the same status and signal, and a machine
// given back ends nothing more.
class Ending : public platform::Backend {
 public:
  explicit Ending(platform::Exit e) : e_(e) {}
  // The comma runs ended() first, so the value is returned only if nothing was thrown. The 5 here
  // and the 6 below differ so that mixed-up answers would show.
  int64_t now_ms() override { return ended(), 5; }
  int64_t calendar_seconds() override { return ended(), 6; }
  void poll(platform::KeyQueue&) override { ended(); }
  void wait(platform::KeyQueue&, int64_t) override { ended(); }
  void sleep(platform::KeyQueue&, int) override { ended(); }
  void present(const platform::Screen&, const platform::ShowState&) override { ended(); }
  bool open_picture() override { return ended(), true; }
  void title(const char*) override { ended(); }
  void close() override { ended(); }
  // Public, so that a test can switch the exit on and off while the object sits behind the guard.
  bool ending = false;

 private:
  // Throws a copy of e_, so one object can end the program more than once.
  void ended() {
    if (ending) throw e_;
  }
  platform::Exit e_;
};

TEST(ModuleMachine, AnExitInTheModuleIsThrownInTheProgram) {
  platform::KeyQueue keys;
  platform::Screen screen;
  struct Call {
    const char* name;
    std::function<void(platform::Backend&)> call;
  } calls[] = {
      {"now_ms", [](platform::Backend& b) { b.now_ms(); }},
      {"poll", [&](platform::Backend& b) { b.poll(keys); }},
      {"wait", [&](platform::Backend& b) { b.wait(keys, -1); }},
      {"sleep", [&](platform::Backend& b) { b.sleep(keys, 10); }},
      {"present", [&](platform::Backend& b) { b.present(screen, {}); }},
      {"open_picture", [](platform::Backend& b) { b.open_picture(); }},
      {"title", [](platform::Backend& b) { b.title("t"); }},
  };
  for (const Call& c : calls) {
    platform::ForeignBackend program;
    auto inner = std::make_unique<Ending>(platform::Exit{130, 2});
    // Taken before std::move empties inner; it is the test's one way to reach the fake afterwards.
    Ending* machine = inner.get();
    // The guard is given the note of the same ForeignBackend that adopts it, so both sides of the
    // boundary share one note.
    program.adopt(new platform::GuardedBackend(std::move(inner), program.note()));
    EXPECT_NO_THROW(c.call(program)) << c.name;
    machine->ending = true;
    // Caught by hand rather than with EXPECT_THROW because the status and the signal are compared
    // too. ADD_FAILURE is reached only when the call returns normally.
    try {
      c.call(program);
      ADD_FAILURE() << c.name << " did not end the program";
    } catch (const platform::Exit& e) {
      EXPECT_EQ(e.status, 130) << c.name;
      EXPECT_EQ(e.signal, 2) << c.name;
    }
    machine->ending = false;
    // The fake throws nothing now, so an exit here could only be the earlier one delivered a
    // second time.
    EXPECT_NO_THROW(c.call(program)) << c.name << ": ended once, not again";
    // With the switch on, the fake's close() throws, yet close() on the program's side has to
    // return normally.
    machine->ending = true;
    EXPECT_NO_THROW(program.close());
  }
}

// The switch stays off, so the Exit given to the fake is never thrown and plain return values are
// what crosses.
TEST(ModuleMachine, AnswersComeBackThroughTheBoundary) {
  platform::ForeignBackend program;
  program.adopt(
      new platform::GuardedBackend(std::make_unique<Ending>(platform::Exit{1}), program.note()));
  EXPECT_EQ(program.now_ms(), 5);
  EXPECT_EQ(program.calendar_seconds(), 6);
  EXPECT_TRUE(program.open_picture());
}

}  // namespace
