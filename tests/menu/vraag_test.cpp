#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig.hpp"

namespace {

using test::make_rig;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

constexpr const char* kBreed = "Geef aantal vakjes naast elkaar (2, 4, 6, ..., 160), was 16: ";
constexpr const char* kHoog = "Geef aantal vakjes onder elkaar (2, 4, 6, ..., 120), was 8: ";

// Scripts the answers as typed lines, 10 ms apart from `t`; nullptr is the end of input.
int64_t answer(test::Rig& r, int64_t t, const std::vector<const char*>& lines) {
  for (const char* l : lines) {
    if (l)
      r.m.line(t, l);
    else
      r.m.end_input(t);
    t += 10;
  }
  return t;
}

// The menu is left with "2", so the prompts come on the screen the menu leaves behind.
void practice(test::Rig& r) {
  r.m.key(10, '2');
  r.g.begin_waarden();
  ASSERT_EQ(r.g.begin_tekst(), 1);
}

TEST(SizePrompts, AfterTwoAndAnswersThePromptsAndTheMenuShowThem) {
  auto r = make_rig();
  practice(*r);
  const int64_t t = answer(*r, 20, {"20", "10"});
  r->g.vraag_waarden();

  // The screen was cleared in the menu's last colour, white, before the prompts turned yellow:
  // the answers echo white.
  const std::string blank(80, ' ');
  const std::string white(80, 'f');
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    if (row == 6) {
      EXPECT_EQ(trimmed(r->text(6)), std::string(9, ' ') + kBreed + "20");
      EXPECT_EQ(r->colours(6), std::string(9, 'f') + std::string(61, 'e') + std::string(10, 'f'));
    } else if (row == 11) {
      EXPECT_EQ(trimmed(r->text(11)), std::string(9, ' ') + kHoog + "10");
      EXPECT_EQ(r->colours(11), std::string(9, 'f') + std::string(60, 'e') + std::string(11, 'f'));
    } else {
      EXPECT_EQ(r->text(row), blank);
      EXPECT_EQ(r->colours(row), white);
    }
  }
  EXPECT_EQ(r->g.Eigen, 1);

  r->m.key(t, 13);
  EXPECT_EQ(r->g.begin_tekst(), 0);
  EXPECT_EQ(trimmed(r->text(5)),
            "     │    │   1> Standaard veld   │ │                                │ │");
  EXPECT_EQ(r->colours(5, 15, 31), std::string(17, '8'));
  EXPECT_EQ(trimmed(r->text(7)),
            "     │    │   2> Oefenveld        │ │                                │ │");
  EXPECT_EQ(r->colours(7, 15, 26), std::string(12, 'f'));
  EXPECT_EQ(trimmed(r->text(9)),
            "     │    └───────────  Aantal vakjes: 20 x 10 = 200                 │ │");
  EXPECT_EQ(trimmed(r->text(18, 25, 69)), "Aantal gorvel: 25");
  EXPECT_EQ(trimmed(r->text(20, 25, 69)), "Beschikbare tijd: 110 sec");
}

// What the player sees of each answer: the echo behind the width prompt (row 6 from column 71),
// the rows below it (7 and 8), the echo behind the height prompt (row 11 from column 70), and
// the field the answers made.
struct Answers {
  const char* name;
  std::vector<const char*> width, height;  // nullptr: the end of input
  int status;                              // 1: the program ended; -2: the prompts returned
  int16_t nx, ny, ndx, ndy, eigen;
  const char* echo_w;
  const char* below_w;  // rows 7 and 8, joined by '|'
  const char* echo_h;
};

const Answers kAnswers[] = {
    {"fitting answers", {"20"}, {"10"}, -2, 20, 10, 2, 1, 1, "20", "|", "10"},
    {"standard size is a standard game", {"16"}, {"8"}, -2, 16, 8, 0, 0, 0, "16", "|", "8"},
    {"smallest field", {"2"}, {"2"}, -2, 2, 2, 0, 0, 1, "2", "|", "2"},
    {"largest field", {"160"}, {"120"}, -2, 160, 120, 72, 56, 1, "160", "|", "120"},
    // The prompt is written again at its place; a shorter answer leaves the old digits.
    {"161 is too wide", {"161", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "201", "|", "10"},
    {"7 is odd", {"7", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "20", "|", "10"},
    {"0 is too narrow", {"0", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "20", "|", "10"},
    {"-4 is too narrow", {"-4", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "20", "|", "10"},
    {"122 is too high", {"20"}, {"122", "10"}, -2, 20, 10, 2, 1, 1, "20", "|", "102"},
    {"odd height", {"20"}, {"9", "10"}, -2, 20, 10, 2, 1, 1, "20", "|", "10"},
    {"letters after the number", {"12abc"}, {"10"}, -2, 12, 10, 0, 1, 1, "12abc", "|", "10"},
    {"letters alone ask again", {"abc", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "20c", "|", "10"},
    {"a sign alone asks again", {"-", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "20", "|", "10"},
    {"second number on the line is dropped",
     {"40 20"},
     {"10"},
     -2,
     40,
     10,
     12,
     1,
     1,
     "40 20",
     "|",
     "10"},
    {"blanks and a sign before the number",
     {"  +20"},
     {"\t10"},
     -2,
     20,
     10,
     2,
     1,
     1,
     "  +20",
     "|",
     "10"},
    // Blank lines are passed over without a new prompt: the answer echoes where the cursor is.
    {"blank lines skipped", {"", "   ", "20"}, {"10"}, -2, 20, 10, 2, 1, 1, "", "|20", "10"},
    // A number that does not fit 16 bits is a bad answer; 65556 would be 20 if cut to 16 bits.
    {"65556 does not fit", {"65556", "30"}, {"10"}, -2, 30, 10, 7, 1, 1, "30556", "|", "10"},
    {"99999999999 does not fit",
     {"99999999999", "20"},
     {"10"},
     -2,
     20,
     10,
     2,
     1,
     1,
     "2099999999",
     "9|",
     "10"},
    {"end of input at the width", {nullptr}, {}, 1, 0, 0, 0, 0, 0, "", "|", ""},
    {"end of input after a bad answer", {"161", nullptr}, {}, 1, 0, 0, 0, 0, 0, "161", "|", ""},
    {"end of input at the height", {"20"}, {nullptr}, 1, 0, 0, 0, 0, 0, "20", "|", ""},
    {"end of input after blank lines", {"", nullptr}, {}, 1, 0, 0, 0, 0, 0, "", "|", ""},
};

void PrintTo(const Answers& c, std::ostream* os) {
  *os << c.name;
}

class SizeAnswers : public testing::TestWithParam<Answers> {};

TEST_P(SizeAnswers, DoWhatThePlayerExpects) {
  const Answers& c = GetParam();
  auto r = make_rig();
  practice(*r);
  answer(*r, answer(*r, 20, c.width), c.height);
  EXPECT_EQ(r->until_exit([&] { r->g.vraag_waarden(); }), c.status);

  EXPECT_EQ(r->text(6, 1, 70), std::string(9, ' ') + kBreed);
  EXPECT_EQ(trimmed(r->text(6, 71, 80)), c.echo_w);
  EXPECT_EQ(trimmed(r->text(7)) + "|" + trimmed(r->text(8)), c.below_w);
  if (c.status == 1) return;
  EXPECT_EQ(r->text(11, 1, 69), std::string(9, ' ') + kHoog);
  EXPECT_EQ(trimmed(r->text(11, 70, 80)), c.echo_h);
  EXPECT_EQ(r->g.Nx, c.nx);
  EXPECT_EQ(r->g.Ny, c.ny);
  EXPECT_EQ(r->g.Ndx, c.ndx);
  EXPECT_EQ(r->g.Ndy, c.ndy);
  EXPECT_EQ(r->g.Eigen, c.eigen);
  EXPECT_EQ(r->g.Nm, c.nx * c.ny / 8);
}

INSTANTIATE_TEST_SUITE_P(, SizeAnswers, testing::ValuesIn(kAnswers), [](const auto& test) {
  std::string n;
  for (const char* p = test.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(SizePrompts, EndOfInputAtTheWidthPromptEndsTheProgramFromTheMenuToo) {
  auto r = make_rig();
  r->m.key(10, '2');
  r->m.end_input(20);
  EXPECT_EQ(r->until_exit([&] {
    r->g.begin_waarden();
    while (r->g.begin_tekst()) r->g.vraag_waarden();
  }),
            1);
}

TEST(SizePrompts, ShowTheLargestAndTheStandardSizeWhateverTheField) {
  auto r = make_rig();
  r->g.Eigen = 1;
  r->g.Nx = 40;
  r->g.Ny = 20;
  r->g.Ndx = 12;
  r->g.Ndy = 6;
  r->g.Deel = 6;
  practice(*r);
  answer(*r, 20, {"2", "2"});
  r->g.vraag_waarden();
  EXPECT_EQ(trimmed(r->text(6)), std::string(9, ' ') + kBreed + "2");
  EXPECT_EQ(trimmed(r->text(11)), std::string(9, ' ') + kHoog + "2");
  // The old field's centring does not survive a smaller one.
  EXPECT_EQ(r->g.Ndx, 0);
  EXPECT_EQ(r->g.Ndy, 0);
  EXPECT_EQ(r->g.Nm, 0);
}

TEST(SizePrompts, KeysTypedBeforeThePromptsAreDiscarded) {
  auto r = make_rig();
  // "2" and a width typed ahead arrive together; the width is thrown away with the prompt.
  r->m.key(10, '2');
  r->m.line(10, "40");
  r->g.begin_waarden();
  ASSERT_EQ(r->g.begin_tekst(), 1);
  answer(*r, 20, {"20", "10"});
  r->g.vraag_waarden();
  EXPECT_EQ(r->g.Nx, 20);
  EXPECT_EQ(r->g.Ny, 10);
  EXPECT_EQ(trimmed(r->text(6, 71, 80)), "20");
}

TEST(SizePrompts, NothingOfAnAnswerIsLeftForALaterRead) {
  auto r = make_rig();
  practice(*r);
  answer(*r, 20, {"20 30 40", "10 12"});
  r->g.vraag_waarden();
  r->m.line(100, "next");
  char buf[128];
  EXPECT_EQ(r->pc.read_line(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "next");
}

TEST(SizePrompts, TheMenuAfterAStandardSizedAnswerIsTheStandardOne) {
  auto r = make_rig();
  r->g.Eigen = 1;
  r->g.Nx = 20;
  r->g.Ny = 10;
  r->m.key(10, '2');
  answer(*r, 20, {"16", "8"});
  r->m.key(40, 13);
  r->g.begin_waarden();
  while (r->g.begin_tekst()) r->g.vraag_waarden();
  EXPECT_EQ(r->g.Eigen, 0);
  EXPECT_EQ(r->colours(5, 15, 15), "f");
  EXPECT_EQ(r->colours(7, 15, 15), "8");
  EXPECT_EQ(trimmed(r->text(9, 25, 69)), "Aantal vakjes: 16 x 8 = 128");
}

}  // namespace
