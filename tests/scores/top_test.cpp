/*
 * Runs the score list against an in-memory file, checking the bytes stored as well as the entries
 * held. A score passes through two calls that share the list in the game object: `top` loads the
 * file and tells whether the score enters, then `plaatsscore` asks for a name, places the entry
 * and writes the file. The typed line must be queued between or before those calls, since
 * `plaatsscore` waits for it. Names stay scrambled in memory after loading, so comparing plain
 * text needs `codeer` first. Expected files come from `list_file`, from literal bytes or from a
 * stored fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "lists.hpp"
#include "rig.hpp"

namespace {

using test::Bytes;
using test::list_file;
using test::make_rig;
using test::Rig;

// A key into the rig's file map; a test sets up or inspects the list through `files.files[kFile]`.
constexpr const char* kFile = "/game/Gorvel.sc1";

// Empties every entry, so that whatever a test then finds in the list came from the file. A zero
// first byte makes the name an empty string; the bytes after it and the counters `nnamen` and
// `nieuw` are left as they were.
void clear_list(Rig& r) {
  for (auto& e : r.g.lijst) {
    e.punten = 0;
    e.naam[0] = 0;
  }
}

// The score step as the end of a game runs it, without the display: the list is read, and a
// score that enters is placed with the name typed on the next line.
int insert(Rig& r, int16_t score, const std::string& name) {
  // The result tells three outcomes apart: -1 when the score stays out, 0 when the write fails and
  // 1 when the list is stored. The line is queued at the current clock time, before `plaatsscore`
  // asks for it.
  clear_list(r);
  if (!r.g.top(score, 1, kFile)) return -1;
  r.m.line(r.m.clock_ms(), name);
  return r.g.plaatsscore(score, 1, kFile);
}

// The list as read back from the file: plain names (13 characters) and points.
std::vector<std::pair<std::string, int>> read_back(Rig& r) {
  clear_list(r);
  // Called only to load the list. The score of 1 and the answer do not matter, because nothing is
  // written until `plaatsscore` runs.
  r.g.top(1, 1, kFile);
  std::vector<std::pair<std::string, int>> l;
  for (int k = 0; k < r.g.nnamen; ++k) {
    // Loaded names are still scrambled. The substitution is its own inverse, so one more pass
    // gives the plain name.
    r.g.codeer(static_cast<int16_t>(k));
    l.emplace_back(r.g.lijst[k].naam, r.g.lijst[k].punten);
  }
  return l;
}

// A name read back fills its 13-character field with spaces, while a typed name has 12 characters
// at most. "Anna" therefore comes back with nine spaces behind it.
std::string pad(std::string s) {
  s.resize(13, ' ');
  return s;
}

TEST(ScoreFile, EveryScoreReadsBackAsWritten) {
  // Bytes 0x0A, 0x0D and 0x1A in the score, negative values and both ends of the range.
  const int16_t cases[] = {10,  13,  26,     266, 3338, 2570, 6682, 0x0D0D, 0x1A1A, 1,
                           255, 256, 0x7FFF, -1,  -5,   -246, -257, -32768, 0};
  // Some of these hold the awkward bytes in one half only: 266 is 0x010A and -246 is 0xFF0A.
  // Others hold them in both: 3338 is 0x0D0A and 2570 is 0x0A0A.
  for (int16_t v : cases) {
    // A new rig has no list file, which is what lets the score 0 enter here too.
    auto r = make_rig();
    ASSERT_EQ(insert(*r, v, "Anna"), 1) << v;
    EXPECT_EQ(r->files.files[kFile], list_file({{"Anna", v}})) << v;
    auto back = read_back(*r);
    ASSERT_EQ(back.size(), 1u) << v;
    EXPECT_EQ(back[0].second, v);
    EXPECT_EQ(back[0].first, pad("Anna"));
  }
}

// The score 266 is 0x010A. Its low byte 0x0A is stored as 0x0D 0x0A, so this record takes 16 bytes
// instead of 15. The spaces that fill the name field are stored unscrambled.
TEST(ScoreFile, RecordHoldsNameFieldThenHighAndLowByteWithLineFeedsDoubled) {
  auto r = make_rig();
  ASSERT_EQ(insert(*r, 266, "abc"), 1);
  const Bytes want = {0xD6, 0xD5, 0xD4, ' ', ' ', ' ',  ' ',  ' ',
                      ' ',  ' ',  ' ',  ' ', ' ', 0x01, 0x0D, 0x0A};
  EXPECT_EQ(r->files.files[kFile], want);
}

// The name substitution is part of the file format: a list the game wrote, kept as a fixture,
// must be written again byte for byte and read back with the same names.
const std::vector<std::pair<std::string, int>> kFixtureEntries = {
    {"Anna", 3338},         {"!\"#$%&'()*+,", 2570},
    {"-./012345678", 1000}, {"9:;<=>?@ABCD", 266},
    {"EFGHIJKLMNOP", 26},   {"QRSTUVWXYZ[\\", 13},
    {"]^_`abcdefgh", 10},   {"ijklmnopqrst", 1},
    {"uvwxyz{|}~", -1},     {"", -257},
    {"Jan de Vries", 266}};

// Binary mode keeps the 0x0D 0x0A pairs intact. A file that cannot be opened gives an empty
// result, which the writing test rejects before it compares.
Bytes fixture() {
  std::ifstream f(GORVEL_SOURCE_DIR "/tests/scores/fixtures/Gorvel.sc1", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

TEST(FileFormat, ListWrittenByTheGameMatchesTheFixture) {
  auto r = make_rig();
  // Each pass loads the file the pass before it wrote. The points run downwards except for the
  // last entry: "Jan de Vries" with 266 lands in fifth place, below the 266 already there, so this
  // also covers an insertion in the middle.
  for (const auto& [name, points] : kFixtureEntries)
    ASSERT_EQ(insert(*r, static_cast<int16_t>(points), name), 1) << name;
  Bytes want = fixture();
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(r->files.files[kFile], want);
}

// Compares in file order, not in the order the entries were inserted, so the two entries with 266
// stand next to each other. The empty name comes back as 13 spaces.
TEST(FileFormat, FixtureReadsBackWithItsNamesInPlaceOrder) {
  auto r = make_rig();
  r->files.files[kFile] = fixture();
  auto back = read_back(*r);
  const std::vector<std::pair<std::string, int>> want = {{pad("Anna"), 3338},
                                                         {pad("!\"#$%&'()*+,"), 2570},
                                                         {pad("-./012345678"), 1000},
                                                         {pad("9:;<=>?@ABCD"), 266},
                                                         {pad("Jan de Vries"), 266},
                                                         {pad("EFGHIJKLMNOP"), 26},
                                                         {pad("QRSTUVWXYZ[\\"), 13},
                                                         {pad("]^_`abcdefgh"), 10},
                                                         {pad("ijklmnopqrst"), 1},
                                                         {pad("uvwxyz{|}~"), -1},
                                                         {pad(""), -257}};
  EXPECT_EQ(back, want);
}

TEST(FileFormat, ScrambledNamesHoldNoByteTheFileCannotCarry) {
  auto r = make_rig();
  // Starts at 1 because a zero byte would be the end of the name and leave nothing to scramble.
  for (int b = 1; b < 256; ++b) {
    r->g.lijst[0].naam[0] = static_cast<char>(b);
    r->g.lijst[0].naam[1] = 0;
    r->g.codeer(0);
    // The cast matters where `char` is signed: a byte such as 0xD6 would otherwise compare as a
    // negative number.
    auto s = static_cast<uint8_t>(r->g.lijst[0].naam[0]);
    if (b >= 0x21 && b <= 0x7E) {
      // A scrambled printable character must not look like a part of the format: 0x00 ends the
      // string in memory, 0x0A ends the name field when read, and 0x20 is the filler.
      for (uint8_t bad : {0x00, 0x0A, 0x0D, 0x1A, 0x20}) EXPECT_NE(s, bad) << b;
    }
    if (b == ' ') {
      EXPECT_EQ(s, ' ');
    }
    // The terminating zero must survive, or the second pass would run on into whatever follows the
    // name.
    EXPECT_EQ(r->g.lijst[0].naam[1], 0) << b;
    r->g.codeer(0);
    EXPECT_EQ(static_cast<uint8_t>(r->g.lijst[0].naam[0]), b) << "scrambling twice restores";
  }
}

// The list holds 1000 down to 961, and an equal score goes below the one already there. So 961
// would come forty-first and stays out, 962 takes index 39 and pushes out 961, and 1000 takes
// index 1.
TEST(Qualifying, FullListLetsInOnlyAScoreAboveTheFortieth) {
  struct {
    int16_t score;
    int place;  // index of the new entry, or -1 when it stays out
  } cases[] = {{961, -1}, {900, -1}, {962, 39}, {1000, 1}, {2000, 0}};
  for (const auto& c : cases) {
    auto r = make_rig();
    const Bytes old = list_file(test::full_list(1000));  // 1000 down to 961
    r->files.files[kFile] = old;
    clear_list(*r);
    int16_t enters = r->g.top(c.score, 1, kFile);
    EXPECT_EQ(enters, c.place >= 0) << c.score;
    EXPECT_EQ(r->g.nnamen, 40);
    if (c.place < 0) {
      // The refusal is shown by `top` itself, so a score that stays out needs no call to
      // `plaatsscore` and the file keeps its bytes.
      EXPECT_EQ(r->text(22, 16, 63), "Helaas, geen top-40 score, volgende keer beter!!");
      EXPECT_EQ(r->files.files[kFile], old);
      continue;
    }
    r->m.line(0, "Nieuw");
    ASSERT_EQ(r->g.plaatsscore(c.score, 1, kFile), 1);
    EXPECT_EQ(r->g.nieuw, c.place) << c.score;
    auto want = test::full_list(1000);
    want.insert(want.begin() + c.place, {"Nieuw", c.score});
    want.pop_back();  // the former 40th is gone
    EXPECT_EQ(r->files.files[kFile], list_file(want)) << c.score;
  }
}

// `file` separates a missing list from an empty one, which differ only for a score of 0. Free
// places do not help a zero once a file exists, yet -3 enters an empty list: zero is the special
// value, not the lower limit.
TEST(Qualifying, ZeroEntersOnlyWhenThereIsNoFile) {
  struct {
    bool file;
    Bytes bytes;
    int16_t score;
    int16_t enters;
  } cases[] = {
      {false, {}, 0, 1},
      {true, {}, 0, 0},
      {true, {}, 3, 1},
      {true, {}, -3, 1},
      {true, list_file({{"Piet", 50}, {"Kees", 20}}), 0, 0},
      {true, list_file({{"Piet", 50}, {"Kees", 20}}), 1, 1},
  };
  for (const auto& c : cases) {
    auto r = make_rig();
    if (c.file) r->files.files[kFile] = c.bytes;
    clear_list(*r);
    EXPECT_EQ(r->g.top(c.score, 1, kFile), c.enters) << c.file << " " << c.score;
  }
  // With no file a zero is stored like any score.
  auto r = make_rig();
  ASSERT_EQ(insert(*r, 0, "Nul"), 1);
  EXPECT_EQ(r->files.files[kFile], list_file({{"Nul", 0}}));
}

// B and C hold indexes 1 and 2 with the same 200 points, so E gets index 3 and D moves down to 4.
TEST(Qualifying, EqualScoreGoesBelowTheEqualOnes) {
  auto r = make_rig();
  r->files.files[kFile] = list_file({{"A", 300}, {"B", 200}, {"C", 200}, {"D", 100}});
  ASSERT_EQ(insert(*r, 200, "E"), 1);
  EXPECT_EQ(r->g.nieuw, 3);
  EXPECT_EQ(r->files.files[kFile],
            list_file({{"A", 300}, {"B", 200}, {"C", 200}, {"E", 200}, {"D", 100}}));
}

// C with 450 stands below B with 400, so reading ends after two entries. D is lost as well,
// although its 300 would fit under B, and the write then stores only what was read plus the new
// entry.
TEST(Reading, StopsAtTheFirstEntryOutOfOrderAndTheNextWriteDropsTheRest) {
  auto r = make_rig();
  r->files.files[kFile] = list_file({{"A", 500}, {"B", 400}, {"C", 450}, {"D", 300}});
  clear_list(*r);
  ASSERT_EQ(r->g.top(100, 1, kFile), 1);
  EXPECT_EQ(r->g.nnamen, 2);
  r->m.line(0, "E");
  ASSERT_EQ(r->g.plaatsscore(100, 1, kFile), 1);
  EXPECT_EQ(r->files.files[kFile], list_file({{"A", 500}, {"B", 400}, {"E", 100}}));
}

TEST(Reading, ShortAndOddRecordsReadByteByByte) {
  const Bytes before = list_file({{"A", 100}});
  // Gives the 13 bytes of a scrambled, filled name field without its score, so that a case can add
  // a cut or odd score by hand.
  auto field = [](std::string name) {
    std::string s = test::scrambled(name);
    s.resize(13, ' ');
    return Bytes(s.begin(), s.end());
  };
  auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A missing byte counts as -1 in high * 256 + low. Both missing give -256 - 1 = -257, a high
  // byte of 0 alone gives -1, and 0x80 alone gives 32768 - 1 = 32767. A high byte of 5 alone gives
  // 1279, which is above the 100 before it, so that entry is refused and the count stays 1.
  struct {
    const char* what;
    Bytes file;
    int nnamen;
    int last;  // points of the last entry read
  } cases[] = {
      {"both score bytes missing", cat(before, field("Kort")), 2, -257},
      {"low byte missing", cat(before, cat(field("Kort"), {0x00})), 2, -1},
      {"low byte missing, high 5: above the entry before", cat(before, cat(field("K"), {5})), 1,
       100},
      {"a high byte 0x80 alone wraps", cat(field("K"), {0x80}), 1, 32767},
      {"0x80 0x00", cat(field("K"), {0x80, 0x00}), 1, -32768},
      {"name cut short by the end", cat(before, {0xD6, 0xD5}), 2, -257},
      {"a lone 0x0D and 0x1A are bytes as stored", cat(field("K"), {0x0D, 0x1A}), 1, 0x0D1A},
      {"0x0D 0x0D 0x0A is 0x0D then 0x0A", cat(field("K"), {0x0D, 0x0D, 0x0A}), 1, 0x0D0A},
      {"a 0x0A in the name field ends it", {0xD6, 0x0D, 0x0A, 0x01, 0x02}, 1, 0x0102},
      {"an empty file", {}, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = make_rig();
    r->files.files[kFile] = c.file;
    clear_list(*r);
    r->g.top(1, 1, kFile);
    ASSERT_EQ(r->g.nnamen, c.nnamen) << c.what;
    // The empty file has no last entry; without this test the index would be -1.
    if (c.nnamen > 0) {
      EXPECT_EQ(r->g.lijst[c.nnamen - 1].punten, c.last) << c.what;
    }
  }
}

// The pair 0x0D 0x0A is read as one 0x0A, which is kept as the last character of the name. No
// filler is added after it, and the first byte is still scrambled because `codeer` has not run.
TEST(Reading, NameFieldEndsAfterALineFeedThatStaysInTheName) {
  auto r = make_rig();
  r->files.files[kFile] = {0xD6, 0x0D, 0x0A, 0x01, 0x02};
  clear_list(*r);
  r->g.top(1, 1, kFile);
  EXPECT_STREQ(r->g.lijst[0].naam, "\xD6\n");
}

// The second block goes on from 960, so all 80 records are in falling order and only the limit of
// forty can stop the reading. The score 960 is then measured against 961, the fortieth, and not
// against the 960 further on in the file.
TEST(Reading, ALongFileGivesFortyEntriesAtMost) {
  auto r = make_rig();
  auto l = test::full_list(1000);
  auto more = test::full_list(960);
  l.insert(l.end(), more.begin(), more.end());
  r->files.files[kFile] = list_file(l);
  clear_list(*r);
  EXPECT_EQ(r->g.top(960, 1, kFile), 0);
  EXPECT_EQ(r->g.nnamen, 40);
  EXPECT_EQ(r->g.lijst[39].punten, 961);
}

// Several literals are split after a hex escape because an escape takes in every hex digit that
// follows: "\xE1e" would be one character, not two. A replacement of two letters goes in whole or
// not at all, so it fits after ten characters but not after eleven.
TEST(NamePrompt, NameIsTwelvePrintableBytesAtMostInTheNearestAscii) {
  struct {
    const char* what;
    std::string typed;
    std::string name;
  } cases[] = {
      {"a plain name", "Pieter", "Pieter"},
      {"twelve", "Abcdefghijkl", "Abcdefghijkl"},
      {"longer", "Abcdefghijklmnop", "Abcdefghijkl"},
      {"empty", "", ""},
      {"spaces count", "  a  ", "  a  "},
      // Letters beyond ASCII, typed as code page 437 gives them, keep the name whole.
      {"an accent goes", "Zo\x89", "Zoe"},
      {"umlauts go", "J\x94rg M\x81ller", "Jorg Muller"},
      {"sharp s is spelt out",
       "Stra\xE1"
       "e",
       "Strasse"},
      {"capitals and ligatures",
       "\x8E"
       "sa \x92ro \x80"
       "a",
       "Asa AEro Ca"},
      {"a letter with no ASCII form is dropped", "\xE0-\xE3 ok", "- ok"},
      {"signs and lines are dropped",
       "a\x9C\xC4"
       "b\xAB",
       "ab"},
      {"a control byte is dropped", "a\x1B[2Jb", "a[2Jb"},
      {"0x7E is the last byte taken", "~x\x7F", "~x"},
      {"a spelling that would pass twelve is left out", "Abcdefghijk\xE1", "Abcdefghijk"},
      {"twelve reached by spelling out", "Abcdefghij\x91", "Abcdefghijae"},
  };
  for (const auto& c : cases) {
    auto r = make_rig();
    r->m.line(0, c.typed);
    // A second line is queued as a marker. If `plaatsscore` left part of a long answer unread, the
    // read below would return that instead of these eight characters.
    r->m.line(0, "volgende");
    clear_list(*r);
    ASSERT_EQ(r->g.top(10, 1, kFile), 1);
    ASSERT_EQ(r->g.plaatsscore(10, 1, kFile), 1) << c.what;
    EXPECT_EQ(r->files.files[kFile], list_file({{c.name, 10}})) << c.what;
    // Nothing of the answer is left over: the next line read is the next one typed.
    char next[128];
    EXPECT_EQ(r->pc.read_line(next, sizeof next), 8) << c.what;
    EXPECT_STREQ(next, "volgende") << c.what;
  }
}

// Input ends without a line, so this cannot go through `insert`, which types one. The end of input
// counts as an answer, and the score is kept under an empty name.
TEST(NamePrompt, EndOfInputGivesAnEmptyNameAndTheListIsWritten) {
  auto r = make_rig();
  r->m.end_input(0);
  clear_list(*r);
  ASSERT_EQ(r->g.top(10, 1, kFile), 1);
  EXPECT_EQ(r->g.plaatsscore(10, 1, kFile), 1);
  EXPECT_EQ(r->files.files[kFile], list_file({{"", 10}}));
}

TEST(NamePrompt, AsksAtTheCursorInTheCurrentColour) {
  auto r = make_rig();
  // `gotoxy` takes the column first, while `text` and `colours` take the row first. Column 20 of
  // row 25 is thus where the 14 characters of the prompt, columns 20 to 33, must begin.
  r->pc.gotoxy(20, 25);
  r->pc.textcolor(9);
  clear_list(*r);
  ASSERT_EQ(r->g.top(10, 1, kFile), 1);
  EXPECT_EQ(r->until_exit([&] { r->g.plaatsscore(10, 1, kFile); }), -1);  // waits for a line
  EXPECT_EQ(r->text(25, 20, 33), "Geef je naam: ");
  EXPECT_EQ(r->colours(25, 20, 33), "99999999999999");
}

// A result of 0 from `plaatsscore` means the list was not stored. The entry is still placed, at
// index 1 between 500 and 400, so the list in memory is then ahead of the file.
TEST(Writing, AFailedWriteKeepsTheOldFileAndTheNewEntryInMemory) {
  auto r = make_rig();
  const Bytes old = list_file({{"A", 500}, {"B", 400}});
  r->files.files[kFile] = old;
  r->files.fail_writes = true;
  clear_list(*r);
  ASSERT_EQ(r->g.top(450, 1, kFile), 1);
  r->m.line(0, "C");
  EXPECT_EQ(r->g.plaatsscore(450, 1, kFile), 0);
  EXPECT_EQ(r->files.files[kFile], old);
  EXPECT_EQ(r->g.nnamen, 3);
  EXPECT_EQ(r->g.lijst[1].punten, 450);
}

}  // namespace
