// The tests' small model run end to end as its own program: the LOG file
// against its transcript, and every file it writes read back and compared
// with values worked out here from the data the test wrote.
#include <cmath>
#include <cstdio>

#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::HaRead;
using tm2test::has;
using tm2test::ModelRun;
using tm2test::Result;

const char* const kCommandFile =
    "log file = run.log ;\n"
    "file BASE = base.har ;\n"
    "file TXTIN = years.txt ;\n"
    "file OUT = out.har ;\n"
    "file TXTOUT = proj.txt ;\n"
    "display file = run.dis ;\n"
    "CVL file = run.cvl ;\n";

// The model's formulas worked out here, in the arithmetic the model states.
struct Expected {
  std::vector<float> tot, shr, proj, vcr;
  explicit Expected(const BaseData& b) {
    for (int r = 0; r < 3; ++r) {
      float sum = 0.0f;
      for (int c = 0; c < 3; ++c) sum += b.VAL(c, r);
      tot.push_back(sum);
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        shr.push_back(static_cast<float>(static_cast<long double>(b.VAL(c, r)) / tot[r]));
        proj.push_back(static_cast<float>(static_cast<long double>(b.VAL(c, r)) +
                                          static_cast<long double>(b.nyear) * b.FLOW(c, 1, r)));
        vcr.push_back(b.VAL(c, r));  // CR = COM x REG, COM fastest
      }
  }
  float SHR(int c, int r) const { return shr[static_cast<size_t>(c + 3 * r)]; }
};

// The numbers of a text file's data lines (comment lines and the
// how-much-data line left out).
std::vector<float> text_numbers(const std::string& text) {
  std::vector<float> v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t bang = line.find('!');
    if (bang != std::string::npos) line.resize(bang);
    if (line.find(';') != std::string::npos) continue;
    std::istringstream w(line);
    float x;
    while (w >> x) v.push_back(x);
  }
  return v;
}

std::string fixed6(float x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", static_cast<double>(x));
  return b;
}

class EndToEnd : public ModelRun {
 protected:
  // Reads back the header-array and text files of a run and checks them.
  void check_outputs(const BaseData& b) {
    const Expected e(b);
    HaRead out(path("out.har"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.headers(),
              (std::vector<std::string>{"XXCR", "XXCD", "TOT ", "SHRT", "VCR ", "DEM "}));
    std::vector<int> sizes;
    std::vector<std::string> sets;
    EXPECT_EQ(out.reals("TOT ", &sizes, &sets), e.tot);
    EXPECT_EQ(sizes, std::vector<int>{3});
    EXPECT_EQ(sets, std::vector<std::string>{"REG"});
    // SHR over TRD (agr, mfg: the first two commodities) and REG.
    const std::vector<float> shrt = out.reals("SHRT", &sizes, &sets);
    EXPECT_EQ(sizes, (std::vector<int>{2, 3}));
    EXPECT_EQ(sets, (std::vector<std::string>{"TRD", "REG"}));
    EXPECT_EQ(shrt, (std::vector<float>{e.SHR(0, 0), e.SHR(1, 0), e.SHR(0, 1), e.SHR(1, 1),
                                        e.SHR(0, 2), e.SHR(1, 2)}));
    EXPECT_EQ(out.reals("VCR ", &sizes, &sets), e.vcr);
    EXPECT_EQ(sets, std::vector<std::string>{"CR"});
    EXPECT_EQ(out.texts("DEM "), (std::vector<std::string>{"agr", "mfg", "svc", "lab", "cap"}));
    // PROJ on the text file, row by row: PROJ(c, r) for r within c.
    std::vector<float> rows;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) rows.push_back(e.proj[static_cast<size_t>(c + 3 * r)]);
    EXPECT_EQ(text_numbers(read("proj.txt")), rows);
    // The Display file's table of SHR, a row per commodity.
    const std::string dis = read("run.dis");
    EXPECT_TRUE(has(dis, "Display of (all of) 'SHR(COM,REG)'.")) << dis;
    const char* names[] = {"agr", "mfg", "svc"};
    for (int c = 0; c < 3; ++c) {
      std::vector<std::string> want = {std::to_string(c + 1), names[c]};
      for (int r = 0; r < 3; ++r) want.push_back(fixed6(e.SHR(c, r)));
      std::vector<std::string> got;
      const size_t at = dis.find("   " + std::to_string(c + 1) + " " + names[c] + " ");
      ASSERT_NE(at, std::string::npos) << dis;
      std::istringstream line(dis.substr(at, dis.find('\n', at) - at));
      for (std::string w; line >> w;) got.push_back(w);
      got.resize(5);  // the row total follows
      EXPECT_EQ(got, want);
    }
  }
};

TEST_F(EndToEnd, CommandFileRunMatchesItsTranscriptAndItsFilesHoldTheValues) {
  const BaseData b;
  data(b);
  write("run.cmf", kCommandFile);
  const Result r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, " (The program has completed without error.)\n")) << r.out;
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "out.har", "proj.txt", "run.cmf",
                                               "run.cvl", "run.dis", "run.log", "years.txt"}));
  const std::string log = masked(read("run.log"));
  EXPECT_EQ(log, tm2test::fixture("testmodel2_run.log", log));
  check_outputs(b);

  // The coefficient-values file: the tables, then every coefficient under
  // its number.
  const Expected e(b);
  HaRead cvl(path("run.cvl"));
  ASSERT_TRUE(cvl.ok);
  EXPECT_EQ(cvl.ints("SSZ "), (std::vector<int32_t>{3, 3, 2, 2, 5, 2, 9}));
  EXPECT_EQ(cvl.texts("STNM"),
            (std::vector<std::string>{"REG", "COM", "TRD", "FAC", "DEM", "NAT", "CR"}));
  EXPECT_EQ(cvl.ints("SSMP"), (std::vector<int32_t>{1, 2}));  // TRD in COM
  EXPECT_EQ(cvl.texts("CSNM"), (std::vector<std::string>{"NYEAR", "VAL", "FLOW", "TOT", "SHR",
                                                         "PROJ", "VCR", "COMOF"}));
  EXPECT_EQ(cvl.ints("0001"), std::vector<int32_t>{b.nyear});
  EXPECT_EQ(cvl.reals("0002"), b.val);
  EXPECT_EQ(cvl.reals("0003"), b.flow);
  EXPECT_EQ(cvl.reals("0004"), e.tot);
  EXPECT_EQ(cvl.reals("0005"), e.shr);
  EXPECT_EQ(cvl.reals("0006"), e.proj);
  EXPECT_EQ(cvl.reals("0007"), e.vcr);
  EXPECT_EQ(cvl.ints("0008"), (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

}  // namespace
