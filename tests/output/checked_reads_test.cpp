// Real arrays read from header-array files with the check-on-read of the
// stored coefficient name, sets and elements.
#include "output/checked_reads.hpp"

#include <vector>

#include "frame/warning_counter.hpp"
#include "hafile/hafile.hpp"
#include "model_fixture.hpp"

namespace {

using modeltest::ModelRun;

// One argument as written on the file.
struct FileArg {
  const char* set;
  std::vector<std::string> names;  // element names (one for a fixed element)
  int elt = 0;                     // fixed element number, 0 for the set
};

class CheckedReads : public ModelRun {
 protected:
  void SetUp() override {
    define_sets({{"COM", {"food", "mfg", "svc"}},
                 {"REG", {"usa", "eu"}},
                 {"REGION", {"north", "south"}},
                 {"ONE", {"all"}}});
  }
  // Writes an RE array at header ABCD of a new file with the given
  // description and values 1, 2, ...
  void write_file(const char* coeff, const std::vector<FileArg>& args, bool setknown = true) {
    kv::fl_close(run, 70);
    open_new(70, "in.har");
    kv::HaSetInfo si;
    si.dimsmatch = 1;
    si.setknown = setknown ? 1 : 0;
    si.coeff = coeff;
    std::vector<kv::FixedStr<12>> tab;
    int n[7] = {1, 1, 1, 1, 1, 1, 1};
    for (const FileArg& a : args) {
      const int i = si.nargs++;
      si.sets[i] = a.set;
      si.status[i] = a.elt ? 'e' : 'k';
      si.argpos[i] = a.elt;
      si.elpos[i] = static_cast<int>(tab.size()) + 1;
      for (const std::string& e : a.names) tab.emplace_back(e);
      n[i] = a.elt ? 1 : static_cast<int>(a.names.size());
    }
    std::vector<float> v(64);
    for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(k + 1);
    const int s[7] = {1, 1, 1, 1, 1, 1, 1};
    kv::PUT7RE(run, 70, "ABCD", v.data(), kv::Section7{n, s, n}, 1, si,
               static_cast<int>(tab.size()), kv::CStrs(tab), "from the test", 100, 0, st);
    ASSERT_FALSE(st.error()) << out.str();
    kv::fl_close(run, 70);
    open_old(70, "in.har");
  }
  // Reads ABCD into a coefficient over sets (element choices elts) and
  // returns the terminal lines written.
  std::string read(const char* ckopt, const char* coeff, std::vector<int> sets,
                   std::vector<int> elts = {}) {
    kv::ReadCheckTarget t;
    t.name = coeff;
    t.nargs = static_cast<int>(sets.size());
    int bd[7] = {1, 1, 1, 1, 1, 1, 1}, bs[7] = {1, 1, 1, 1, 1, 1, 1}, n[7] = {1, 1, 1, 1, 1, 1, 1};
    for (int k = 0; k < t.nargs; ++k) {
      t.sets[k] = sets[k];
      t.elts[k] = k < static_cast<int>(elts.size()) ? elts[k] : 0;
      bd[k] = run.mod<kv::RVINC5>().SSZ(sets[k]);
      if (t.elts[k]) {
        bs[k] = t.elts[k];
      } else {
        n[k] = bd[k];
      }
    }
    values.assign(64, 0.0f);
    std::vector<kv::FixedStr<12>> names(16);
    std::vector<float> work(64);
    kv::FixedStr<70> ln;
    take();
    kv::QGGR7C(run, 70, "ABCD", values.data(), kv::Section7{bd, bs, n}, 0, ln,
               kv::RealStore{work.data(), 64, " ", 1}, ckopt, t,
               kv::NameStore{kv::Strs(names), 16, "MMRDEL declared in QGSCRS"}, st);
    return take();
  }
  std::vector<float> values;
};

TEST_F(CheckedReads, ValuesLandInThePartAndAgreeingDescriptionsPass) {
  write_file("V", {{"com", {"food", "mfg", "svc"}}, {"REG", {"usa", "eu"}}});
  // Set names agree without regard to case; the name level is "n".
  EXPECT_EQ(read("wfnn", "OTHER", {1, 2}), "");
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values[5], 6.0f);
  // The ordinary check leaves out sets of one element.
  EXPECT_EQ(read("ffnn", "V", {1, 4, 2}), "");
  EXPECT_TRUE(st.blank());
}

TEST_F(CheckedReads, OffSwitchComparesNothing) {
  write_file("X", {{"REGION", {"north", "south"}}, {"ONE", {"all"}}});
  EXPECT_EQ(read("nnnn", "V", {2}), "");
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(values[1], 2.0f);
}

TEST_F(CheckedReads, WarningLevelTranscript) {
  // Another set of the same size where REG is expected: the set level is
  // a warning, and the element lists are compared only where sets agree.
  write_file("V", {{"COM", {"food", "mfg", "svc"}}, {"REGION", {"north", "south"}}});
  int before = 0, after = 0;
  kv::KVWRN(run, "hm", before);
  EXPECT_EQ(read("wfnn", "V", {1, 2}),
            " (%%WARNING. Set info mismatch reading from header 'ABCD')\n");
  EXPECT_EQ(st.trim(), "W-Check-on-read warning (see KVD-3, section 4.4)");
  kv::KVWRN(run, "hm", after);
  EXPECT_EQ(after, before + 1);
}

TEST_F(CheckedReads, FatalLevelTranscript) {
  write_file("V", {{"COM", {"food", "mfg", "oil"}}, {"REG", {"usa", "eu"}}});
  EXPECT_EQ(read("wfnn", "V", {1, 2}),
            "  \n"
            " %% Element number 3 in set at argument 1 on file\n"
            "   is 'oil' but expected 'svc'.\n"
            " (Set is 'COM'.)\n"
            " (Element information mismatch reading from header 'ABCD')\n"
            "   [File is '" +
                path("in.har") +
                "']\n"
                "  To turn off check-on-read, see KVD-3 section 4.4.\n"
                "  \n"
                "   (ERROR RETURN FROM ROUTINE: QGCSE )\n"
                "   (E:Check-on-read fatal error)\n"
                "   (ERROR RETURN FROM ROUTINE: QGGR7C)\n");
  EXPECT_EQ(st.trim(), "E:Check-on-read fatal error");
}

TEST_F(CheckedReads, FatalLaterWinsOverEarlierWarning) {
  // Argument 1's set differs (warning level), argument 2's elements differ
  // (fatal level): pass 1 finds only the fatal one.
  write_file("V", {{"REGION", {"north", "south"}}, {"COM", {"food", "oil", "svc"}}});
  const std::string t = read("wfnn", "V", {2, 1});
  EXPECT_NE(t.find("Element number 2 in set at argument 2 on file"), std::string::npos) << t;
  EXPECT_EQ(st.trim(), "E:Check-on-read fatal error");
}

TEST_F(CheckedReads, ExactCheck) {
  write_file("V", {{"COM", {"food", "mfg", "svc"}}, {"REG", {"usa", "eu"}}});
  // Three arguments expected, two on the file.
  const std::string fatal = read("fnny", "V", {1, 4, 2});
  EXPECT_EQ(fatal.substr(0, 55), "  \n %% Number of arguments on file is 2, expected 3.\n (");
  EXPECT_NE(fatal.find("(Number of arguments information mismatch reading"), std::string::npos);
  EXPECT_EQ(st.trim(), "E:Check-on-read fatal error");
  st.clear();
  EXPECT_EQ(read("wnny", "V", {1, 4, 2}),
            " (%%WARNING. Number of arguments info mismatch reading from header 'ABCD')\n");
  // A whole set on the file where one element is expected.
  st.clear();
  write_file("V", {{"COM", {"food", "mfg", "svc"}}, {"ONE", {"all"}}});
  const std::string se = read("nfny", "V", {1, 2}, {0, 2});
  EXPECT_NE(se.find(" %% Found set 'ONE' at argument 2 on file but\n   expected element 'eu'."),
            std::string::npos)
      << se;
}

TEST_F(CheckedReads, CoefficientNameAndMissingSetInformation) {
  write_file("OTHER", {{"REGION", {"north", "south"}}}, false);
  // No set information: only the coefficient name is compared.
  EXPECT_EQ(read("ffnn", "V", {2}), "");
  EXPECT_TRUE(st.blank());
  EXPECT_NE(
      read("fffn", "V", {2}).find(" %% Coefficient name on file is 'OTHER' but expected 'V'."),
      std::string::npos);
  EXPECT_EQ(st.trim(), "E:Check-on-read fatal error");
}

TEST_F(CheckedReads, OtherArraysAtTheHeaderAreRefused) {
  open_new(70, "in.har");
  const int32_t iv[2] = {1, 2};
  kv::PUTIM(run, 70, "ABCD", iv, 2, 1, 2, 1, "ints", st);
  kv::fl_close(run, 70);
  open_old(70, "in.har");
  const std::string t = read("wfnn", "V", {2});
  EXPECT_NE(t.find("Expected real data, found integer data"), std::string::npos) << t;
  EXPECT_TRUE(st.error());
  // A real array of another size.
  st.clear();
  write_file("V", {{"COM", {"food", "mfg", "svc"}}});
  read("wfnn", "V", {2});
  EXPECT_EQ(st.trim(), "E-Unexpected amount of data");
  EXPECT_EQ(values, std::vector<float>(64, 0.0f));
}

using WorkFile = ModelRun;

TEST_F(WorkFile, RecordsOfACoefficient) {
  // Sizes (5, 6), (10, 20), (200), (10, 20, 3) and a scalar.
  define_sets(
      {{"A", {}, 5}, {"B", {}, 6}, {"C", {}, 10}, {"D", {}, 20}, {"E", {}, 200}, {"F", {}, 3}});
  define_coeffs({{"P", 'r', {1, 2}},
                 {"Q", 'r', {3, 4}},
                 {"R", 'r', {5}},
                 {"S", 'r', {3, 4, 6}},
                 {"T", 'r', {}}});
  const int expect[] = {2, 3, 3, 7, 2};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(kv::QGCSMR(run, c, st), expect[c - 1]) << c;
  EXPECT_FALSE(st.error());
}

}  // namespace

namespace {

TEST_F(CheckedReads, FileSetTheModelDoesNotHave) {
  // A fatal set level fails on it; a warning level warns.
  write_file("V", {{"COM", {"food", "mfg", "svc"}}, {"XREG", {"usa", "eu"}}});
  const std::string fatal = read("fnnn", "V", {1, 2});
  EXPECT_NE(fatal.find(" %% Unexpected set 'XREG' on the file."), std::string::npos) << fatal;
  EXPECT_NE(fatal.find("(Set information mismatch reading from header 'ABCD')"), std::string::npos);
  EXPECT_EQ(st.trim(), "E:Check-on-read fatal error");
  st.clear();
  EXPECT_EQ(read("wnnn", "V", {1, 2}),
            " (%%WARNING. Set info mismatch reading from header 'ABCD')\n");
  EXPECT_TRUE(st.warning());
}

}  // namespace
