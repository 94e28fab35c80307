// The loop that carries out the stored extra statements after a pass: the
// maps of extra subsets placed after the model's own on the pass that
// builds them, and the faults of the EXS file.
#include <gtest/gtest.h>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "extras/exs_file.hpp"
#include "extras/extra_statements.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/store_placement.hpp"
#include "tests/includes/model_fixture.hpp"

namespace {

// Sets up a run with one subset map already placed and an open, empty EXS file, to which each test
// writes records before calling the loop. Map places count from 1, so the model's own map of two
// elements fills places 1 and 2.
class Loop : public modeltest::Model {
 protected:
  static constexpr int kExs = 83;
  void SetUp() override {
    Model::SetUp();
    com = set("COM", {"a", "b", "c"});
    sub = set("SUB", {"a", "c"});
    one = set("ONE", {"b"});
    empty = set("NONE", {});
    // The model's own subset, placed by its statement on the preliminary pass.
    own = subset(sub, com);
    kv::Status st;
    kv::place_subset_map(run(), own, 2, st);
    ASSERT_FALSE(st.error());
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::New;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run(), kExs, path("run.exs"), s), 0);
    // The loop finds its file through this unit number, and reads it only while RECORDS is true.
    run().mod<kv::QGRUNF>().EXSUN = kExs;
    run().mod<kv::QGEXSM>().RECORDS = true;
  }
  void TearDown() override {
    kv::fl_close(run(), kExs);
    Model::TearDown();
  }
  int subset(int small, int big) {
    auto& t = sets();
    const int ss = ++t.NUMSS;
    t.SSLTSN(ss) = small;
    t.SSBGSN(ss) = big;
    t.SSPOSTSIM(ss) = 'n';
    // 0 means that the map has no place yet; the real start is filled in when the subset is
    // placed.
    t.SSMPST(ss) = 0;
    return ss;
  }
  // The group of an extra subset by elements, then the end record.
  void extra_subset(int ss) {
    kv::Status st;
    kv::QBCDSS(run(), kExs, ss, 'n', 'e', 0, " ", sets().NUMSS, st);
    ASSERT_FALSE(st.error()) << st.trim();
  }
  // The loop reads until it meets this record. Without it, it runs into the end of the file and
  // fails, as the empty file in the last test shows.
  void end_file() {
    kv::Status st;
    kv::Trace tr(run(), "test", st);
    ASSERT_TRUE(kv::exs_tag(run(), kExs, "dn", tr, st));
  }
  // Writes a record holding nothing but its two-character kind, to give the loop kinds it must
  // refuse.
  void raw(const std::string& kind) {
    kv::PayloadOut p = kv::exs_payload();
    p.text(kind, 2);
    ASSERT_EQ(kv::rl_write(run(), kExs, p.data(), p.size(), true), 0);
  }
  kv::ExtraFailure carry_out(kv::Status& st, bool lowmem = false) {
    kv::ExtraPass p;
    p.lowmem = lowmem;
    return kv::carry_out_extras(run(), p, st);
  }
  // Reads a map from the shared pool: for each element of the small set, its position in the big
  // one. The subset must have been placed, since a start of 0 lies before the first place.
  std::vector<int32_t> map(int ss) {
    std::vector<int32_t> v;
    const auto& t = sets();
    for (int i = 0; i < t.SSZ(t.SSLTSN(ss)); ++i)
      v.push_back(run().mod<kv::RVINC6>().SSMP(t.SSMPST(ss) + i));
    return v;
  }
  int used() { return run().mod<kv::QGPASS>().TPSSMP; }

  int com = 0, sub = 0, one = 0, empty = 0, own = 0;
};

TEST_F(Loop, ExtraSubsetMapsFollowTheModelsOwnOnThePreliminaryPass) {
  const int x = subset(one, com);
  const int y = subset(sub, com);
  extra_subset(x);
  extra_subset(y);
  end_file();
  kv::Status st;
  ASSERT_EQ(carry_out(st), kv::ExtraFailure::None) << st.trim() << take();
  // The model's own map ends at place 2, so the one element of x goes to 3 and the two of y to 4
  // and 5, which makes 5 in use.
  EXPECT_EQ(sets().SSMPST(x), 3);
  EXPECT_EQ(sets().SSMPST(y), 4);
  EXPECT_EQ(used(), 5);
  EXPECT_EQ(map(x), (std::vector<int32_t>{2}));
  // SUB holds a and c, the first and third elements of COM.
  EXPECT_EQ(map(y), (std::vector<int32_t>{1, 3}));
  // Later passes read the same records and place nothing again.
  pass(1);
  ASSERT_EQ(carry_out(st), kv::ExtraFailure::None) << st.trim();
  EXPECT_EQ(sets().SSMPST(x), 3);
  EXPECT_EQ(used(), 5);
}

TEST_F(Loop, AnEmptySubsetTakesNoPlaceButThePoolGrowsByOne) {
  const int x = subset(empty, com);
  extra_subset(x);
  end_file();
  kv::Status st;
  ASSERT_EQ(carry_out(st), kv::ExtraFailure::None) << st.trim() << take();
  EXPECT_EQ(sets().SSMPST(x), 3);
  EXPECT_EQ(used(), 2);
  // The start 3 lies one past the two places in use, so the pool must have at least three for that
  // start to be a valid index.
  EXPECT_GE(run().mod<kv::RVINC6>().DSSMP, 3);
}

TEST_F(Loop, NothingIsReadWithoutRecords) {
  run().mod<kv::QGEXSM>().RECORDS = false;
  // This kind is an internal error when read, so a clean result proves that the loop never looked
  // at the file.
  raw("zz");
  kv::Status st;
  EXPECT_EQ(carry_out(st), kv::ExtraFailure::None);
  EXPECT_FALSE(st.error());
}

// The failure value tells where a fault arose: Internal for an unknown kind of record, Own for the
// loop's own read, Callee for a routine it called.
TEST_F(Loop, FaultsOfTheFile) {
  struct Case {
    std::vector<std::string> kinds;
    kv::ExtraFailure failure;
    const char* status;
    bool lowmem;
  } cases[] = {
      {{"zz"}, kv::ExtraFailure::Internal, "E-Unexpected ACTP on extra (EXS) file", false},
      {{}, kv::ExtraFailure::Own, "E--END OF FILE DURING READ", false},
      {{"tr"}, kv::ExtraFailure::Callee, "E-Cannot work when LOWMEM is true", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The file left open by SetUp or by the case before is closed first, so each case reads only
    // its own records.
    ASSERT_EQ(kv::fl_close(run(), kExs, true), 0);
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::New;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run(), kExs, path("run.exs"), s), 0);
    for (const std::string& k : c.kinds) raw(k);
    kv::Status st;
    EXPECT_EQ(carry_out(st, c.lowmem), c.failure);
    EXPECT_EQ(st.trim(), c.status);
    take();
  }
}

}  // namespace
