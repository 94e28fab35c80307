// READ and WRITE statements on text files and the terminal: the text road
// with its comment lines, set elements, and terminal input kept in the RDT
// file so that the user types each array once.
#include <fstream>
#include <iterator>

#include "executor_fixture.hpp"
#include "frame/run_control.hpp"
#include "tests/support/files.hpp"

namespace {

using exectest::Executor;
using exectest::kReadUnit;
using exectest::kWriteUnit;
using exectest::Rec;

// A test queues records with statements(), and each next() carries out one of them, returning the
// text shown; st and out are shared with the base fixture.
class TextRoads : public Executor {
 protected:
  void SetUp() override {
    Executor::SetUp();
    auto& m5 = run.mod<kv::RVINC5>();
    m5.FLFM(2) = 't';
    auto& v = real(1);
    // V is 3x2 and filled in storage order, first index fastest: the usa column holds 1.5, 2.5,
    // 3.5 and the eu column 4.5, 5.5, 6.5. The distinct values let the tests tell which elements
    // were moved.
    for (int64_t k = 0; k < v.size(); ++k) v.flat(k) = 1.5f + static_cast<float>(k);
    run.mod<kv::QGLFST>().LFFOWR = 't';
  }
  void open_text(int unit, const std::string& n, kv::FlStatus s) {
    kv::FlOpenSpec sp;
    sp.status = s;
    sp.form = kv::FlForm::Formatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), sp), 0);
  }
  std::string text(const std::string& n) { return support::read_file(path(n)); }
};

TEST_F(TextRoads, WrittenArrayReadsBackAndOnlyItsPartChanges) {
  open_text(kWriteUnit, "out.txt", kv::FlStatus::New);
  // The second statement writes a part: its first argument runs over set 3 (SUB) through subset
  // map 1, and its second over the whole of REG, which needs no map (0).
  statements({{.kind = "wr",
               .csno = 1,
               .argset = {1, 2},
               .flno = 2,
               .flkind = 't',
               .csname = "V",
               .stlabl = "Values by region"},
              {.kind = "wr",
               .actp = 'S',
               .csno = 1,
               .argset = {1, 2},
               .flno = 2,
               .flkind = 't',
               .csname = "V",
               .argsub = {3, 2},
               .nssmap = {1, 0},
               .mpsk = {1}}});
  next();
  next();
  ASSERT_FALSE(st.error()) << out.str();
  // Closing puts the whole text on disk, and frees the file to be opened again on the read unit.
  kv::fl_close(run, kWriteUnit);
  const std::string file = text("out.txt");
  // The comment lines come first, then each array with its statement.
  EXPECT_EQ(file.rfind(" \n !\n ! Values of V(COM,REG) - an array of size 3x2\n", 0), 0u) << file;
  EXPECT_NE(file.find("V(COM,REG)"), std::string::npos) << file;
  EXPECT_NE(file.find("V(SUB,REG)"), std::string::npos) << file;

  // Both arrays read back: the whole coefficient, then the part over SUB
  // into a coefficient whose mfg row must keep its value.
  auto& m5 = run.mod<kv::RVINC5>();
  // SetUp marks only file 2 as text, so file 1, the one read from, has to be marked here.
  m5.FLFM(1) = 't';
  open_text(kReadUnit, "out.txt", kv::FlStatus::Old);
  // Cleared so that the values compared below can only have come from the file.
  real(1).fill(0.0f);
  statements({{.csno = 1, .argset = {1, 2}, .flkind = 't', .csname = "V", .readno = 2},
              {.actp = 'S',
               .csno = 1,
               .argset = {1, 2},
               .flkind = 't',
               .csname = "V",
               .readno = 3,
               .argsub = {3, 2},
               .nssmap = {1, 0},
               .mpsk = {1}}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  for (int64_t k = 0; k < 6; ++k) EXPECT_EQ(real(1).flat(k), 1.5f + static_cast<float>(k));
  // The value -1 is not in the file, so an element that the partial read leaves alone is easy to
  // see. SUB holds food and svc: rows 1 and 3 are filled, and row 2 (mfg) must stay at -1.
  real(1).fill(-1.0f);
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(real(1)(1, 1), 1.5f);
  EXPECT_EQ(real(1)(3, 1), 3.5f);
  EXPECT_EQ(real(1)(2, 1), -1.0f);
  EXPECT_EQ(real(1)(3, 2), 6.5f);
  EXPECT_EQ(run.mod<kv::RVINC1>().RDTXOR(2), 'r');
}

TEST_F(TextRoads, ElementsOfOneSet) {
  open_text(kWriteUnit, "sets.txt", kv::FlStatus::New);
  call.ECHO1 = true;
  // A csno of -1 says that no coefficient is written; with cstp 's' the name is that of a set.
  statements({{.kind = "wr", .csno = -1, .flno = 2, .flkind = 't', .cstp = 's', .csname = "COM"}});
  EXPECT_EQ(next(), " Writing elements of set 'COM'\n");
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, kWriteUnit);
  const std::string file = text("sets.txt");
  // Searching backwards from position 0 can match only at the start, so this checks how the file
  // begins.
  EXPECT_EQ(file.rfind(" \n! Elements of the set 'COM'\n! -------------------------\n \n", 0), 0u)
      << file;
  EXPECT_NE(file.find("food"), std::string::npos);
  EXPECT_NE(file.find("svc"), std::string::npos);
}

TEST_F(TextRoads, TerminalReadOfThePreliminaryPassIsTypedOnce) {
  // The answers come from a Stored-input file that holds the values once.
  {
    // The stream lives in its own block, so that the file is complete and closed before the run
    // opens it.
    std::ofstream f(path("run.sti"));
    f << "1 2 3\n";
  }
  kv::FlOpenSpec sp;
  sp.status = kv::FlStatus::Old;
  sp.readonly = true;
  ASSERT_EQ(kv::fl_open(run, 60, path("run.sti"), sp), 0);
  kv::KVSSTI(run, 'u', 60, st);
  open_new(85, "run.rdt");
  call.RDTUN = 85;
  // A flno of -1 means the terminal. The same record serves both passes, because readno 7 is what
  // ties the second read to header 0007 of the RDT file.
  const Rec r{.csno = 2, .argset = {1}, .flno = -1, .flkind = 't', .csname = "P", .readno = 7};
  statements({r});
  preliminary(true);
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(real(2).vec(), (std::vector<float>{1, 2, 3}));

  // The RDT file holds the array at header 0007.
  bool found = false;
  kv::PS4BFS(run, 85, "0007", found, st);
  ASSERT_TRUE(found);
  kv::FixedStr<2> type;
  kv::FixedStr<4> storage;
  int ndim = 0, sizes[7];
  kv::FixedStr<70> ln;
  kv::RDR2HA(run, 85, type, storage, 7, ndim, sizes, ln, st);
  EXPECT_EQ(ln.trim(), "Read number 0007 from terminal");
  EXPECT_EQ(sizes[0], 3);

  // Pass 1: the same READ again, served from the RDT file; the
  // Stored-input file has nothing left, so a question would fail.
  real(2).fill(0.0f);
  statements({r});
  preliminary(false);
  run.mod<kv::QGPASS>().ARGSZK = 1;
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(real(2).vec(), (std::vector<float>{1, 2, 3}));
}

}  // namespace

namespace {

TEST_F(TextRoads, GamsFileGetsTheWholeCoefficient) {
  // A part with a fixed element is still written whole to a GAMS file.
  open_text(kWriteUnit, "out.gms", kv::FlStatus::New);
  // The second argument is fixed at element 2 (eu), yet usa must appear in the file too, because
  // the fixed element is ignored for kind 'g'.
  statements({{.kind = "wr",
               .actp = 'c',
               .csno = 1,
               .argset = {1, 2},
               .flno = 2,
               .flkind = 'g',
               .csname = "V",
               .ieint = {0, 2}}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, kWriteUnit);
  const std::string file = text("out.gms");
  EXPECT_EQ(file.find("!"), std::string::npos) << file;  // no comment lines
  EXPECT_NE(file.find("usa"), std::string::npos) << file;
  EXPECT_NE(file.find("eu"), std::string::npos) << file;
}

TEST_F(TextRoads, AllSetsWithKnownElements) {
  // Both settings undo the text format chosen in SetUp, since the sets go to a header-array file
  // here.
  run.mod<kv::RVINC5>().FLFM(2) = 'h';
  run.mod<kv::QGLFST>().LFFOWR = 'h';
  open_new(kWriteUnit, "sets.har");
  // A capital 'S' asks for all sets where 's' asks for the one named, so no csname is given.
  statements({{.kind = "wr", .csno = -1, .flno = 2, .cstp = 'S'}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, kWriteUnit);
  open_old(kWriteUnit, "sets.har");
  std::vector<kv::FixedStr<4>> list(8);
  int count = 0;
  kv::LSTHD2(run, kWriteUnit, false, 8, "MMHEAD", list.data(), count, st);
  // The model has three sets with known elements. Each gets a header of its own, numbered from
  // 0001.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0].str(), "0001");
  EXPECT_EQ(list[2].str(), "0003");
}

}  // namespace

namespace {

TEST_F(TextRoads, TerminalReadShowsItsQuestionsWhenOnlyTheLogIsWritten) {
  open_text(70, "run.log", kv::FlStatus::New);
  kv::KVSLOG(run, true, 70, 'l', st);
  kv::KVSCMF(run, true, st);
  ASSERT_FALSE(st.error());
  // The answer comes from the terminal stream this time, one line for the three elements of P.
  in.str("4 5 6\n");
  statements({{.csno = 2, .argset = {1}, .flno = -1, .flkind = 't', .csname = "P", .readno = 1}});
  const std::string shown = next();
  ASSERT_FALSE(st.error()) << shown;
  EXPECT_FALSE(shown.empty());  // the questions reached the terminal
  EXPECT_EQ(real(2).vec(), (std::vector<float>{4, 5, 6}));
  // The log setting must be the same after the read as before it, although the questions were
  // shown on the terminal meanwhile.
  char mode = ' ';
  int unit = 0;
  kv::KVLOG(run, mode, unit, st);
  EXPECT_EQ(mode, 'l');
  EXPECT_EQ(unit, 70);
}

}  // namespace

namespace {

TEST_F(TextRoads, DisplaysOfWholeCoefficientsAndParts) {
  open_text(86, "run.dsp", kv::FlStatus::New);
  call.DSPUN = 86;
  call.ECHO1 = true;
  integer(3).fill(4);
  // Three kinds of display: V with its second argument fixed at eu, V over the part SUB, and the
  // whole of the integer coefficient N with three arguments.
  statements(
      {{.kind = "ds",
        .actp = 'c',
        .csno = 1,
        .argset = {1, 2},
        .flno = 0,
        .csname = "V",
        .ieint = {0, 2}},
       {.kind = "ds",
        .actp = 'S',
        .csno = 1,
        .argset = {1, 2},
        .flno = 0,
        .csname = "V",
        .argsub = {3, 2},
        .nssmap = {1, 0},
        .mpsk = {1}},
       {.kind = "ds", .csno = 3, .argset = {1, 2, 2}, .flno = 0, .cstp = 'i', .csname = "N"}});
  EXPECT_EQ(next(), " Displaying 'V'\n");
  ASSERT_FALSE(st.error()) << out.str();
  // The display file stays open for the next statements, so its text is flushed before it is read
  // here.
  kv::fl_flush(run, 86);
  std::string file = text("run.dsp");
  // The eu column only: 4.5, 5.5, 6.5, not the usa values.
  EXPECT_NE(file.find("4.5"), std::string::npos) << file;
  EXPECT_NE(file.find("6.5"), std::string::npos) << file;
  EXPECT_EQ(file.find("2.5"), std::string::npos) << file;
  next();
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_flush(run, 86);
  // The file is read again from its start and holds both displays so far. The value 2.5, which is
  // usa in row mfg, belongs to neither of them.
  file = text("run.dsp");
  EXPECT_NE(file.find("V(SUB,REG)"), std::string::npos) << file;
  EXPECT_EQ(file.find("2.5"), std::string::npos) << file;  // mfg is not in SUB
  next();
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, 86);
  EXPECT_NE(text("run.dsp").find("N(COM,REG,REG)"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TextRoads, MappingAndThreeArgumentIntegerOnTextFiles) {
  open_text(kWriteUnit, "maps.txt", kv::FlStatus::New);
  // The mapping sends food to eu, mfg to usa and svc to eu, given as positions in REG.
  integer(4).vec() = {2, 1, 2};
  integer(3).fill(3);
  statements({{.kind = "wm",
               .wmkind = 'c',
               .mpcsno = 4,
               .mpname = "COM2REG",
               .mpdom = 1,
               .mprng = 2,
               .csno = 4,
               .argset = {1},
               .flno = 2,
               .flkind = 't',
               .cstp = 'i',
               .csname = "M"},
              {.kind = "wr",
               .csno = 3,
               .argset = {1, 2, 2},
               .flno = 2,
               .flkind = 't',
               .cstp = 'i',
               .csname = "N"}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  // N is an integer coefficient, but the text file gets it as reals; hence the note, and the value
  // 3 appearing as 3.0000000 below.
  EXPECT_EQ(next(),
            "  !  [Writing values of this integer coefficient as real numbers.]\n"
            " (Written real array, size 3x2x2.)\n");
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, kWriteUnit);
  const std::string file = text("maps.txt");
  // The mapping's images by name, then N as reals.
  EXPECT_NE(file.find("Mapping COM2REG from COM(3) to REG(2)"), std::string::npos) << file;
  EXPECT_NE(file.find("eu"), std::string::npos) << file;
  EXPECT_NE(file.find("3.0000000"), std::string::npos) << file;
}

}  // namespace
