// Element names at start-up: through the scratch file into the element
// store, the scratch file's name and its deletion on every path, and the
// element statuses made known.
#include "includes/startup_elements.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/kvbas1.hpp"
#include "frame/program_state.hpp"
#include "hafile/hafile.hpp"
#include "model_fixture.hpp"

namespace {

using Names = std::vector<std::string>;

// Unit kAxt stands for the Auxiliary Table file throughout. A test writes it with table(), QGRFE
// copies its names to a scratch file and hands back that unit in el2, and QGTEM then reads el2
// into the store.
class StartupElements : public modeltest::Model {
 protected:
  static constexpr int kAxt = 83;
  void SetUp() override {
    Model::SetUp();
    kv::Status st;
    kv::ALLST(run(), 'd', 5, st);  // the store is made by the routine under test
    run().mod<kv::RVINC3>().STEL.deallocate();
  }
  void TearDown() override {
    kv::fl_close(run(), kAxt);
    Model::TearDown();
  }
  // Sets as the Auxiliary Table file gives them, and its ELAD and STEL.
  void table(const std::vector<char>& status, const std::vector<int>& szub,
             const std::vector<int>& elad, const Names& names, bool with_stel = true) {
    // szub and elad need at least as many entries as status, one for each set. The addresses go
    // only to the file; ELAD in the run is zeroed, so no test can pass on values left there by the
    // helper.
    auto& t = sets();
    t.NUMST = static_cast<int>(status.size());
    for (int i = 1; i <= t.NUMST; ++i) {
      t.STELST(i) = status[i - 1];
      t.SZUB(i) = szub[i - 1];
      t.ELAD(i) = 0;
    }
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run(), kAxt, path("m.axt"), s), 0);
    kv::Status st;
    kv::PUTIM(run(), kAxt, "ELAD", elad.data(), t.NUMST, 1, t.NUMST, 1, "Addresses", st);
    std::vector<kv::FixedStr<12>> v(names.begin(), names.end());
    // With no names there would be nothing to point PUTCV at, so one blank element is supplied.
    // The count of names written is still names.size(), here 0.
    if (v.empty()) v.emplace_back();
    if (with_stel) {
      kv::PUTCV(run(), kAxt, "STEL", v, static_cast<int>(v.size()), 1,
                static_cast<int>(names.size()), 12, "Names", st);
    }
    ASSERT_FALSE(st.error()) << st.trim();
    // QGRFE gets the unit at its beginning, with the messages of writing the file already taken
    // away.
    ASSERT_EQ(kv::fl_rewind(run(), kAxt), 0);
    take();
  }
  std::string work_name(int unit) { return kv::fl_name(run(), unit); }
};

TEST_F(StartupElements, NamesGoThroughTheScratchFile) {
  run().mod<kv::KVBAS1>().CMDFIL = path("Run.CMF");
  // Sets 1 and 3 have fixed names. Set 1 has two, from address 1 (a1, a2), and set 3 has one, from
  // address 3 (c1), which makes the total of 3 checked in TPSTEL. Sets 2 and 4 have address 0 and
  // own no names.
  table({'f', 'u', 'f', 'e'}, {2, 3, 1, 4}, {1, 0, 3, 0}, {"a1", "a2", "c1"});
  kv::Status st;
  int el2 = 0;
  kv::QGRFE(run(), kAxt, el2, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  // The name has to be fetched here, while the unit is connected, because QGTEM deletes the file.
  const std::string work = work_name(el2);
  EXPECT_EQ(work, path("Run.el2"));
  EXPECT_TRUE(std::filesystem::exists(work));
  EXPECT_EQ(run().mod<kv::QGPROGM>().TPSTEL, 3);
  kv::QGTEM(run(), el2, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_FALSE(std::filesystem::exists(work));
  auto& el = names();
  EXPECT_EQ((Names{std::string(el.STEL(1).trim()), std::string(el.STEL(2).trim()),
                   std::string(el.STEL(3).trim())}),
            (Names{"a1", "a2", "c1"}));
  // Statuses f, u, f, e become k, u, k, k: the set marked 'u' is the one that stays as it was. The
  // four characters are compared by count, since the array carries no terminator.
  kv::QGMELS(run());
  EXPECT_EQ(std::string(sets().STELST.data(), 4), "kukk");
  EXPECT_EQ(take().find("Opened"), std::string::npos);  // the scratch file is not echoed
}

TEST_F(StartupElements, WithoutFixedNamesAndWithoutACommandFile) {
  table({'u'}, {3}, {0}, {});
  kv::Status st;
  int el2 = 0;
  kv::QGRFE(run(), kAxt, el2, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // CMDFIL is not set in this test, so the stem cannot come from a command file. The name then
  // begins with "kv" and keeps the extension .el2.
  const std::string work = work_name(el2);
  EXPECT_EQ(std::filesystem::path(work).extension(), ".el2");
  EXPECT_EQ(std::filesystem::path(work).filename().string().substr(0, 2), "kv");
  EXPECT_EQ(run().mod<kv::QGPROGM>().TPSTEL, 0);
  kv::QGTEM(run(), el2, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(StartupElements, TakenNameAndMissingHeader) {
  // Another run's scratch file of the same name is left alone.
  run().mod<kv::KVBAS1>().CMDFIL = path("run.cmf");
  { std::ofstream(path("run.el2")) << "other run"; }
  // The file has ELAD but no STEL, so QGRFE fails part of the way through. It must not leave el2
  // connected, nor remove run.el2, which it did not create.
  table({'f'}, {1}, {1}, {"a"}, false);
  kv::Status st;
  int el2 = 0;
  kv::QGRFE(run(), kAxt, el2, st);
  EXPECT_EQ(st.trim(), "E-HEADER NOT FOUND");
  EXPECT_TRUE(std::filesystem::exists(path("run.el2")));
  EXPECT_FALSE(kv::fl_connected(run(), el2));
}

TEST_F(StartupElements, ScratchFileGoesWhenTheRunEndsBeforeItIsRead) {
  run().mod<kv::KVBAS1>().CMDFIL = path("early.cmf");
  table({'f'}, {1}, {1}, {"a"});
  kv::Status st;
  int el2 = 0;
  kv::QGRFE(run(), kAxt, el2, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_TRUE(std::filesystem::exists(path("early.el2")));
  f.reset();  // the run ends, as after an error on its way to QGTEM
  EXPECT_FALSE(std::filesystem::exists(path("early.el2")));
  // TearDown closes kAxt through run(), so a run has to exist again before the test returns.
  f = std::make_unique<kvtest::FrameRun>();
}

TEST_F(StartupElements, AddressesBeyondTheNamesAreRefused) {
  // The second set has one element at address 3, but the file holds just two names, so its last
  // address, 3 + 1 - 1 = 3, lies beyond them.
  table({'f', 'f'}, {1, 1}, {1, 3}, {"a", "b"});
  kv::Status st;
  int el2 = 0;
  kv::QGRFE(run(), kAxt, el2, st);
  EXPECT_EQ(st.trim(), "E-Element names of the Auxiliary Table file not consistent");
  EXPECT_FALSE(kv::fl_connected(run(), el2));
}

}  // namespace
