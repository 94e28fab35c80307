// Component pointer lists: round trips through header-array and plain
// record files, the checks and the ordering warning of the reader, the
// writer's refusals, lists made from state characters, and the
// Environment file.
#include <gtest/gtest.h>

#include "frame/kvbas1.hpp"
#include "frame/warning_counter.hpp"
#include "hafile/hafile.hpp"
#include "simulation/pointer_lists.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using List = std::vector<int32_t>;

class Pointers : public SimRun {
 protected:
  // ASSERT_EQ leaves only this function when the open fails; the calling test goes on.
  void open(int unit, const std::string& n, bool fresh) {
    kv::FlOpenSpec s;
    s.status = fresh ? kv::FlStatus::Replace : kv::FlStatus::Old;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, unit, path(n), s), 0);
  }
  // Writes counts and entries at header, then reads them back.
  kv::PointerStore round_trip(const char* wtype, const List& counts, const List& entries,
                              const List& ncomp, bool typed = true) {
    // The number starts again for each test, since gtest builds a fresh fixture, and the test of
    // header names relies on the first file being list_ha1.bin.
    const std::string n = std::string("list_") + wtype + std::to_string(++files) + ".bin";
    open(60, n, true);
    kv::PointerStore w(static_cast<int>(counts.size()), 10);
    std::copy(counts.begin(), counts.end(), w.counts.begin());
    std::copy(entries.begin(), entries.end(), w.entries.begin());
    w.total = static_cast<int>(entries.size());
    st.clear();
    if (!typed) {
      kv::FixedStr<2> wt(wtype);
      kv::KVFLWT(run, "wr", 60, wt, st);
    }
    // The writer is not given ncomp, so it cannot tell that a count or an entry is too large for
    // its variable; the tests of the reader depend on such lists being written.
    kv::WRPTR(run, 60, "OREX", wtype, "Exogenous components", static_cast<int>(counts.size()),
              static_cast<int>(counts.size()), w.view(), st);
    EXPECT_TRUE(st.blank()) << st.trim();
    kv::fl_close(run, 60);
    open(61, n, false);
    kv::PointerStore r(static_cast<int>(counts.size()), 10, "MMLIST");
    kv::RPTRD(run, 61, "OREX", typed ? 1 : 0, wtype, static_cast<int>(counts.size()), ncomp.data(),
              r.view(), st);
    kv::fl_close(run, 61);
    return r;
  }
  int files = 0;
};

TEST_F(Pointers, RoundTripsInBothForms) {
  struct Case {
    List counts, entries, ncomp;
  };
  // In the first case variable 1 has 2 of 4 components, so it lists 1 and 3; variable 2 has both
  // and variable 3 none, so neither has entries. The third case splits by its counts into 2, then
  // 1 and 3, then 1, 2 and 4.
  const Case cases[] = {
      {{2, 2, 0}, {1, 3}, {4, 2, 3}},
      {{4, 0, 3}, {}, {4, 2, 3}},  // whole variables only: no entries
      {{1, 2, 3}, {2, 1, 3, 1, 2, 4}, {3, 3, 4}},
      {{0}, {}, {1}},
  };
  for (const char* wt : {"ha", "4b"}) {
    for (bool typed : {true, false}) {
      for (const Case& c : cases) {
        const kv::PointerStore r = round_trip(wt, c.counts, c.entries, c.ncomp, typed);
        EXPECT_TRUE(st.blank()) << wt << st.trim();
        EXPECT_EQ(List(r.counts.begin(), r.counts.end()), c.counts) << wt;
        EXPECT_EQ(r.total, static_cast<int>(c.entries.size())) << wt;
        EXPECT_EQ(List(r.entries.begin(), r.entries.begin() + r.total), c.entries) << wt;
      }
    }
  }
}

TEST_F(Pointers, HeaderArrayFormNamesBothArrays) {
  round_trip("ha", {2, 0}, {1, 3}, {4, 1});
  open(62, "list_ha1.bin", false);
  kv::FixedStr<2> type;
  kv::FixedStr<70> ln;
  int s1 = 0, s2 = 0;
  bool found = false;
  // Both arrays have two entries here, so it is the long names that tell them apart. The second
  // array's header is the given one with its last letter turned into L.
  kv::FNDARR(run, 62, "OREL", type, s1, s2, ln, found, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(type, "2I");
  EXPECT_EQ(s1, 2);
  EXPECT_EQ(ln.trim(), "LIST for Exogenous components");
  kv::FNDARR(run, 62, "OREX", type, s1, s2, ln, found, st);
  EXPECT_EQ(s1, 2);
  EXPECT_EQ(ln.trim(), "Exogenous components");
}

TEST_F(Pointers, ComponentsOutOfOrderAreAWarning) {
  for (const char* wt : {"ha", "4b"}) {
    // An equal pair is enough for the warning, since the order has to be strict, but the entries
    // are still returned as written.
    const kv::PointerStore r = round_trip(wt, {2, 1}, {3, 3}, {4, 1});
    EXPECT_EQ(st.trim(), "W-Components not in increasing order") << wt;
    EXPECT_EQ(List(r.entries.begin(), r.entries.begin() + 2), (List{3, 3}));
    const std::string shown = take();
    EXPECT_NE(shown.find("  %%WARNING IN RPTRD\n  Components in list for variable number  1\n  "
                         "are not in strictly increasing order.\n  When J= 1\n  N3= 3 and N4= 3\n"),
              std::string::npos)
        << shown;
  }
  int warnings = 0;
  kv::KVWRN(run, "hm", warnings);
  EXPECT_EQ(warnings, 2);
}

TEST_F(Pointers, ReaderRefusesBadLists) {
  struct Case {
    List counts, entries, ncomp;
    const char* position;
  };
  // With 4 components the limits are 0 to 4 for a count and 1 to 4 for an entry, and the position
  // in the status tells which of the four was broken: count -1 gives 210, count 5 gives 220, entry
  // 0 gives 230 and entry 5 gives 240. Entries that are too few or too many for the counts end in
  // the same two positions as bad entries.
  const Case cases[] = {
      {{5}, {}, {4}, "POSITION: 220"},           {{-1}, {}, {4}, "POSITION: 210"},
      {{1, 0}, {0}, {4, 2}, "POSITION: 230"},    {{1, 0}, {5}, {4, 2}, "POSITION: 240"},
      {{2, 1}, {1, 2}, {4, 2}, "POSITION: 230"},  // the second variable's entry is missing
      {{1, 0}, {1, 2}, {4, 2}, "POSITION: 240"},  // an entry too many
  };
  for (const char* wt : {"ha", "4b"}) {
    for (const Case& c : cases) {
      round_trip(wt, c.counts, c.entries, c.ncomp);
      EXPECT_TRUE(st.error()) << wt << c.position;
      EXPECT_NE(st.str().find(c.position), std::string::npos) << wt << st.trim();
    }
  }
}

TEST_F(Pointers, WriterRefusals) {
  kv::PointerStore w(2, 4);
  w.counts = {4, 0};
  open(60, "bad.bin", true);
  // A header ending in L would get the same name as its second array, so it is refused.
  kv::WRPTR(run, 60, "ABCL", "ha", "x", 2, 2, w.view(), st);
  EXPECT_EQ(st.trim(), "E-Headers must not agree");
  EXPECT_NE(take().find("A fatal error has occurred"), std::string::npos);
  st.clear();
  kv::WRPTR(run, 60, "ABCD", "xx", "x", 2, 2, w.view(), st);
  EXPECT_EQ(st.trim(), "E-Unexpected WriteType:xx");
  st.clear();
  kv::WRPTR(run, 60, "ABCD", "ha", "x", 0, 2, w.view(), st);
  EXPECT_NE(st.str().find("POSITION: 120"), std::string::npos);
  st.clear();
  w.total = 5;  // more entries than room
  kv::WRPTR(run, 60, "ABCD", "4b", "x", 2, 2, w.view(), st);
  EXPECT_NE(st.str().find("POSITION: 110"), std::string::npos);
  kv::fl_close(run, 60);
}

TEST_F(Pointers, ListsFromStateCharacters) {
  struct Case {
    std::string states;
    List ncomp, expected, entries;
  };
  // A variable whose components are all y, or none, adds no entries; a mixed one adds the numbers
  // of its y's, counted from 1 within the variable. In ynnnny the first variable is yn and gives
  // 1, the second is nnny and gives 4.
  const Case cases[] = {
      {"yny", {3}, {2}, {1, 3}},          {"nnnyyy", {3, 3}, {0, 3}, {}},     {"y", {1}, {1}, {}},
      {"nyyn", {1, 2, 1}, {0, 2, 0}, {}}, {"ynnnny", {2, 4}, {1, 1}, {1, 4}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> entries(8, 0);
    int added = 0;
    const std::string states = "##" + c.states;  // starting at position 3
    // The states start at position 3, behind the two marks, and the entries go in after one place
    // that is left alone, which is why the comparison starts at the second place.
    kv::SSCTL(run, 'y', states.data(), 3, static_cast<int>(c.ncomp.size()), c.ncomp.data(),
              c.expected.data(), 0, entries.data(), 8, "MMLIST", 1, added, st);
    EXPECT_TRUE(st.blank()) << c.states;
    EXPECT_EQ(added, static_cast<int>(c.entries.size()));
    EXPECT_EQ(List(entries.begin() + 1, entries.begin() + 1 + added), c.entries) << c.states;
  }
  std::vector<int32_t> entries(8, 0);  // the capacity the first call is given
  const List nc{3}, wrong{1};
  int added = 0;
  kv::SSCTL(run, 'y', "yny", 1, 1, nc.data(), wrong.data(), 0, entries.data(), 8, "MMLIST", 0,
            added, st);
  EXPECT_EQ(st.trim(), "E-Count mismatch");
  st.clear();
  const List two{2};
  // The array has 8 places but only 1 is declared, so the call must stop by the capacity it is
  // told and not by what would fit.
  kv::SSCTL(run, 'y', "yny", 1, 1, nc.data(), two.data(), 0, entries.data(), 1, "MMLIST", 0, added,
            st);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
}

TEST_F(Pointers, CopyAndEnvironmentFile) {
  kv::PointerStore a(3, 6), b(3, 6);
  a.counts = {2, 0, 1};
  a.entries = {1, 4, 2, 9, 9, 9};
  a.total = 3;
  kv::EQPTR(3, a.view(), b.view());
  EXPECT_EQ(b.counts, a.counts);
  EXPECT_EQ(b.total, 3);
  EXPECT_EQ(List(b.entries.begin(), b.entries.begin() + 3), (List{1, 4, 2}));

  for (const char* wt : {"ha", "4b"}) {
    // WREN4 has no argument for the write type and takes it from here, so it is set before the
    // call.
    run.mod<kv::KVBAS1>().PROGRAMENVFILEWRITETYPE = wt;
    const std::string n = std::string("env_") + wt + ".bin";
    open(60, n, true);
    const std::vector<kv::FixedStr<15>> names = {"p", "q", "r"};
    const List ncomp{4, 2, 3};
    kv::PointerStore exo(3, 6), endo(3, 6);
    // The two lists share out the components: 2 + 2 = 4 of p, 0 + 2 of q, 3 + 0 of r. Only p is
    // split and so has entries in both, 1 and 3 against 2 and 4.
    exo.counts = {2, 0, 3};
    exo.entries = {1, 3};
    exo.total = 2;
    endo.counts = {2, 2, 0};
    endo.entries = {2, 4};
    endo.total = 2;
    st.clear();
    kv::WREN4(run, 60, "model", 3, "ident", 3, kv::CStrs(names.data()), ncomp.data(), exo.view(),
              endo.view(), st);
    EXPECT_TRUE(st.blank()) << st.trim();
    kv::fl_close(run, 60);
    open(61, n, false);
    std::vector<kv::FixedStr<15>> rn(3);
    List rc(3);
    int maxcmp = 0, nvar = 0;
    kv::FixedStr<2> w(wt);
    kv::RDVARS(run, 61, true, w, 3, "N", maxcmp, nvar, kv::Strs(rn.data()), rc.data(), st);
    EXPECT_EQ(nvar, 3) << wt << st.trim();
    EXPECT_EQ(rn[2].trim(), "r");
    EXPECT_EQ(rc, ncomp);
    kv::PointerStore r(3, 6);
    kv::RPTRD(run, 61, "ORND", 1, wt, 3, ncomp.data(), r.view(), st);
    EXPECT_EQ(r.counts, endo.counts) << wt;
    EXPECT_EQ(List(r.entries.begin(), r.entries.begin() + r.total), (List{2, 4}));
    kv::RPTRD(run, 61, "OREX", 1, wt, 3, ncomp.data(), r.view(), st);
    EXPECT_EQ(r.counts, exo.counts) << wt;
    EXPECT_TRUE(st.blank()) << st.trim();
    kv::fl_close(run, 61);
  }
}

}  // namespace
