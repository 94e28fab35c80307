// Parts of a coefficient moved to and from a work vector through subset maps.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <vector>

#include "core/run.hpp"
#include "frame/run_control.hpp"
#include "output/subset_transfers.hpp"

namespace {

using kv::SubsetMove;

// Moves numbers between a packed work vector and a section of a larger array with kv::QGTRSS and
// kv::QGTISS. A Move holds the counts, extents, start positions and map steps of seven dimensions;
// the fixture adds one shared pool of subset maps and passes both on. Moves in are checked against
// hand-worked positions, and moves out must give the vector back. Refused moves must leave the
// array untouched.
struct Move {
  int n[7] = {1, 1, 1, 1, 1, 1, 1};
  int bd[7] = {1, 1, 1, 1, 1, 1, 1};
  int bs[7] = {1, 1, 1, 1, 1, 1, 1};
  int nstep[7] = {0, 0, 0, 0, 0, 0, 0};
  // One list serves the seven dimensions in turn; its length of 60 is repeated in the SubsetSteps
  // arguments and must match.
  std::vector<int32_t> step = std::vector<int32_t>(60, 0);
};

class SubsetTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    run.out = &out;
    kv::kvrcon_defaults(run);
  }
  void move(SubsetMove act, const Move& m, std::vector<float>& vect, std::vector<float>& array,
            int64_t dsvect = -1) {
    // A negative dsvect stands for the vector's real size; other values let a test claim a smaller
    // one.
    const int64_t cap = dsvect < 0 ? static_cast<int64_t>(vect.size()) : dsvect;
    kv::QGTRSS(run, act, kv::RealStore{vect.data(), cap, "DWA"}, array.data(),
               kv::Section7{m.bd, m.bs, m.n}, maps, kv::SubsetSteps{m.nstep, 60, m.step.data()},
               st);
  }
  kv::Run run;
  std::ostringstream out;
  kv::Status st;
  // Subset A maps into B by (3, 5); B maps into the coefficient's set by
  // (1, 2, 4, 6, 7); subset 3 sits 4 places into its big set.
  std::vector<int32_t> ssmp{3, 5, 1, 2, 4, 6, 7};
  std::vector<int32_t> ssios{0, 0, 4};
  // Declared after the two vectors because it takes their data pointers on construction; 7 and 3
  // are their lengths.
  kv::SubsetMaps maps{7, ssmp.data(), 3, ssios.data()};
};

TEST_F(SubsetTransfers, WholeArrayRoundTrip) {
  Move m;
  m.n[0] = m.bd[0] = 3;
  m.n[1] = m.bd[1] = 2;
  std::vector<float> v(6), a(6, 0.0f), back(6);
  std::iota(v.begin(), v.end(), 1.0f);
  move(SubsetMove::Into, m, v, a);
  ASSERT_FALSE(st.error());
  EXPECT_EQ(a, v);
  move(SubsetMove::OutOf, m, back, a);
  EXPECT_EQ(back, v);
}

TEST_F(SubsetTransfers, MapChainsElementsAndOffsets) {
  // Dimension 1: the two elements of A reach positions 4 and 7 of a set of
  // 7; dimension 2 fixed to element 2 of 3; dimension 3 over subset 3
  // (2 elements) of a set of 6, offset 4.
  Move m;
  m.bd[0] = 7;
  m.n[0] = 2;
  // Each step is an offset into ssmp, counted from 1. Element 1 gives ssmp(0+1) = 3 and then
  // ssmp(2+3) = 4; element 2 gives 5 and then ssmp(2+5) = 7.
  m.nstep[0] = 2;
  m.step[0] = 0;
  m.step[1] = 2;
  m.bd[1] = 3;
  m.bs[1] = 2;
  m.bd[2] = 6;
  m.n[2] = 2;
  // A count of -1 makes the step a subset number: subset 3 adds its offset 4, so elements 1 and 2
  // land on 5 and 6. Dimension 2 used no step, so this one is the third in the list.
  m.nstep[2] = -1;
  m.step[2] = 3;
  std::vector<float> v{1, 2, 3, 4}, a(7 * 3 * 6, 0.0f);
  move(SubsetMove::Into, m, v, a);
  ASSERT_FALSE(st.error()) << out.str();
  // The first subscript runs fastest: strides are 1, 7 and 7*3 = 21.
  auto at = [&](int i, int j, int k) { return a[(i - 1) + 7 * (j - 1) + 21 * (k - 1)]; };
  EXPECT_EQ(at(4, 2, 5), 1);
  EXPECT_EQ(at(7, 2, 5), 2);
  EXPECT_EQ(at(4, 2, 6), 3);
  EXPECT_EQ(at(7, 2, 6), 4);
  EXPECT_EQ(std::accumulate(a.begin(), a.end(), 0.0f), 10.0f);  // nothing else touched
  std::vector<float> back(4);
  move(SubsetMove::OutOf, m, back, a);
  EXPECT_EQ(back, v);
}

TEST_F(SubsetTransfers, Refusals) {
  struct Case {
    const char* what;
    int n1, bd1, bs1, dsvect, nstep1, step1;
    SubsetMove act;
    const char* status;
  };
  // A start of 3 with count 2 fits the extent 5, yet a run of several elements must start at 1.
  // Map step 6 reaches pool place 8 of 7; step 5 maps element 1 to position 6 of 4.
  const Case cases[] = {
      {"part beyond the extent", 1, 1, 2, 4, 0, 0, SubsetMove::Into, "E-BS,N,BD problem"},
      {"run that does not start at 1", 2, 5, 3, 4, 0, 0, SubsetMove::Into, "E-BS,N problem"},
      {"vector too small for a move in", 5, 5, 1, 4, 0, 0, SubsetMove::Into, "E-DSVECT problem"},
      {"vector too small for a move out", 5, 5, 1, 4, 0, 0, SubsetMove::OutOf,
       "E-Parameter value problem"},
      {"map step outside the pool", 2, 5, 1, 4, 1, 6, SubsetMove::Into,
       "E-Subset map out of range"},
      {"mapped position beyond the extent", 2, 4, 1, 4, 1, 5, SubsetMove::Into,
       "E-Subset map out of range"},
      {"offset step of no subset", 1, 5, 1, 4, -1, 9, SubsetMove::Into,
       "E-Subset map out of range"},
  };
  for (const Case& c : cases) {
    st.clear();
    Move m;
    m.n[0] = c.n1;
    m.bd[0] = c.bd1;
    m.bs[0] = c.bs1;
    m.nstep[0] = c.nstep1;
    m.step[0] = c.step1;
    std::vector<float> v(8, 9.0f), a(8, 0.0f);
    move(c.act, m, v, a, c.dsvect);
    EXPECT_EQ(st.trim(), c.status) << c.what;
    // The vector holds 9s, so a partial move would show here.
    EXPECT_EQ(a, std::vector<float>(8, 0.0f)) << c.what;
  }
  EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: QGTRSS)"), std::string::npos);
}

TEST_F(SubsetTransfers, IntegersMoveAsTheyAre) {
  Move m;
  m.n[0] = 2;
  m.bd[0] = 7;
  m.nstep[0] = 2;
  m.step[0] = 0;
  m.step[1] = 2;
  std::vector<int32_t> v{11, 12}, a(7, 0);
  kv::QGTISS(run, SubsetMove::Into, kv::IntStore{v.data(), 2, "DIWA"}, a.data(),
             kv::Section7{m.bd, m.bs, m.n}, maps, kv::SubsetSteps{m.nstep, 60, m.step.data()}, st);
  ASSERT_FALSE(st.error());
  EXPECT_EQ(a, (std::vector<int32_t>{0, 0, 0, 11, 0, 0, 12}));
}

}  // namespace
