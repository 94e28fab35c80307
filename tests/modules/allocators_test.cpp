// Allocators and growing stores: actions, capacities, fill and kept contents.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <vector>

#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_coefficients.hpp"
#include "modules/model_tables.hpp"
#include "modules/post_sim_flags.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/store_growth.hpp"
#include "modules/store_placement.hpp"
#include "modules/table_groups.hpp"
#include "tables_fixture.hpp"

namespace {

using tablestest::Quiet;

// Runs the allocators, store growth and placement routines against a Run whose modules hold the
// arrays, then checks sizes, contents, capacity fields and status texts. An action letter picks
// what an allocator does: 'p' creates, 'd' works on a store that must already exist, and '?' only
// makes sure there is enough room. Growth and placement work on stores made earlier in the same
// test, so creation comes first. The Status is handed from call to call, so one check can follow
// several calls, and a test of errors clears it before the next one.
TEST(Allocators, CapacitiesAndExtents) {
  Quiet q;
  kv::Status st;
  kv::ALLCS(q.run, 3, st);
  kv::ALLVC(q.run, 2, st);
  kv::ALLST(q.run, 'p', 0, st);
  kv::ALLSS(q.run, 'p', 0, st);
  // A negative request is not an error: -4 ends as a capacity of one, just as 0 sets do.
  kv::ALLEL(q.run, 'p', -4, st);
  kv::ALLFL(q.run, 2, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  const auto& c = q.run.mod<kv::RVINC1>();
  EXPECT_EQ(c.MMNCS, 3);
  EXPECT_EQ(c.CSDIM.extent(1), 3);
  EXPECT_EQ(c.CSDIM.extent(2), 7);
  // Some arrays get one place more than the count: 3 coefficients give 4 places here, and 2
  // variables give 3 in VCNIND and VCWKST.
  EXPECT_EQ(c.UCWKST.size(), 4);
  EXPECT_EQ(c.VCNIND.size(), 3);
  EXPECT_EQ(c.VCWKST.size(), 3);
  const auto& s = q.run.mod<kv::RVINC5>();
  EXPECT_EQ(s.MMNST, 1);  // sets: at least one place
  EXPECT_EQ(s.SSZ.size(), 1);
  EXPECT_EQ(s.MMNSS, 0);  // subsets: exactly what was asked
  EXPECT_EQ(s.SSLTSN.size(), 0);
  // SSMPST also has the extra place, so with no subsets it still holds one while its neighbours
  // are empty.
  EXPECT_EQ(s.SSMPST.size(), 1);
  EXPECT_EQ(q.run.mod<kv::RVINC3>().MMEL, 1);
  EXPECT_EQ(s.AFN.extent(2), 9);
}

TEST(Allocators, ActionErrors) {
  Quiet q;
  kv::Status st;
  // An unknown letter is refused before anything is made, which is why SSZ must still be
  // unallocated afterwards.
  kv::ALLST(q.run, 'x', 5, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION");
  EXPECT_FALSE(q.run.mod<kv::RVINC5>().SSZ.allocated());
  st.clear();
  kv::ALLSSM(q.run, 'd', 5, st);  // release of an absent group
  EXPECT_EQ(st.trim(), "E-Deallocation error");
  st.clear();
  kv::ALLCS(q.run, 2, st);
  ASSERT_TRUE(st.ok());
  kv::ALLCS(q.run, 2, st);  // a second creation fails
  EXPECT_EQ(st.trim(), "E-Insufficient memory");
  st.clear();
  // The pair is made and released once without error; the second release finds nothing to free and
  // must report it.
  kv::KVARW(q.run, 4, st);
  kv::KVDRW(q.run, st);
  ASSERT_TRUE(st.ok());
  kv::KVDRW(q.run, st);
  EXPECT_EQ(st.trim(), "E-Deallocation error");
  // The status holds only the message. The name of the failing routine goes to the run's output,
  // so both places are checked.
  EXPECT_NE(q.out.str().find("ERROR RETURN FROM ROUTINE: KVDRW"), std::string::npos);
}

// The size is 3 both times, so this shows that 'd' renews the array even when its size does not
// change.
TEST(Allocators, ReleaseAndCreateLosesContents) {
  Quiet q;
  kv::Status st;
  kv::ALLST(q.run, 'p', 3, st);
  q.run.mod<kv::RVINC5>().SSZ(2) = 9;
  kv::ALLST(q.run, 'd', 3, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(q.run.mod<kv::RVINC5>().SSZ(2), 0);
}

// What a fresh array holds (flags and texts blank, numbers 0), and a mark
// that differs from it.
template <class T>
T fresh() {
  // A fresh char is a blank, whereas T{} would give the zero character and make every flag array
  // look wrong.
  if constexpr (std::is_same_v<T, char>) {
    return ' ';
  } else {
    return T{};
  }
}
template <class T>
T mark() {
  // char is an arithmetic type too, so flags become 'x' and numbers its character code, neither of
  // which a fresh array holds; texts are built from "x" instead.
  if constexpr (std::is_arithmetic_v<T>) {
    return static_cast<T>('x');
  } else {
    return T("x");
  }
}

// Every array of a group: all made with their places, all marked.
template <class M, class G>
bool all_made_and_marked(M& m, G g) {
  bool made = true;
  // The visitor may pass more than the array itself; the trailing auto... takes those arguments
  // and ignores them, so one lambda serves every group.
  kv::for_each_array(m, g, 0, [&](auto& a, auto...) {
    using T = std::decay_t<decltype(a.flat(0))>;
    // The size counts as well as the allocation: an array with no places would take no mark, and a
    // later all_fresh would pass on it without testing anything.
    made = made && a.allocated() && a.size() > 0;
    // An array that was not made is skipped here but has already turned the result false, so the
    // remaining arrays are still marked.
    if (a.allocated()) a.fill(mark<T>());
  });
  return made;
}
// Every array of a group holds only what a fresh one holds.
template <class M, class G>
bool all_fresh(M& m, G g) {
  bool ok = true;
  kv::for_each_array(m, g, 0, [&](auto& a, auto...) {
    using T = std::decay_t<decltype(a.flat(0))>;
    // flat counts from 0, unlike the element access with (k), which counts from 1. An array
    // without places passes, so callers check sizes separately.
    for (int64_t k = 0; k < a.size(); ++k) ok = ok && a.flat(k) == fresh<T>();
  });
  return ok;
}

// Marks every array at size 2, then renews the groups at size 3. An array that the 'd' action left
// out would still hold its marks and fail all_fresh.
TEST(Allocators, ReleaseAndCreateRenewsEveryArrayOfTheGroup) {
  Quiet q;
  kv::Status st;
  auto& s = q.run.mod<kv::RVINC5>();
  kv::ALLST(q.run, 'p', 2, st);
  kv::ALLSS(q.run, 'p', 2, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_TRUE(all_made_and_marked(s, kv::SetGroup{}));
  EXPECT_TRUE(all_made_and_marked(s, kv::SubsetGroup{}));
  kv::ALLST(q.run, 'd', 3, st);
  kv::ALLSS(q.run, 'd', 3, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_TRUE(all_fresh(s, kv::SetGroup{}));
  EXPECT_TRUE(all_fresh(s, kv::SubsetGroup{}));
  // These sizes show that the arrays were really made again at 3, since all_fresh alone would
  // accept empty ones.
  EXPECT_EQ(s.STLB.size(), 3);
  EXPECT_EQ(s.SSMPST.size(), 4);
}

// Walks the group lists rather than naming arrays, so an array added to a group but not to its
// allocator turns up here as unallocated or without places.
TEST(Allocators, EveryArrayOfAGroupIsMadeByItsAllocator) {
  Quiet q;
  kv::Status st;
  kv::ALLCS(q.run, 2, st);
  kv::ALLRD(q.run, 2, st);
  kv::ALLVC(q.run, 2, st);
  kv::ALLEQ(q.run, 2, st);
  kv::ALLCVC(q.run, 2, st);
  kv::ALLBVC(q.run, 2, st);
  kv::ALLFL(q.run, 2, st);
  kv::ALLWR(q.run, 2, st);
  kv::ALLTR(q.run, 2, st);
  kv::ALLIG(q.run, 2, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  auto& c = q.run.mod<kv::RVINC1>();
  auto& s = q.run.mod<kv::RVINC5>();
  EXPECT_TRUE(all_made_and_marked(c, kv::CoefficientGroup{}));
  EXPECT_TRUE(all_made_and_marked(c, kv::ReadGroup{}));
  EXPECT_TRUE(all_made_and_marked(c, kv::VariableGroup{}));
  EXPECT_TRUE(all_made_and_marked(c, kv::EquationGroup{}));
  EXPECT_TRUE(all_made_and_marked(c, kv::CondensedGroup{}));
  EXPECT_TRUE(all_made_and_marked(c, kv::BacksolvedGroup{}));
  EXPECT_TRUE(all_made_and_marked(s, kv::FileGroup{}));
  EXPECT_TRUE(all_made_and_marked(s, kv::WriteGroup{}));
  EXPECT_TRUE(all_made_and_marked(s, kv::TransferGroup{}));
  EXPECT_TRUE(all_made_and_marked(s, kv::ActionGroup{}));
  // A second creation is refused and leaves the group as it was.
  kv::ALLFL(q.run, 5, st);
  EXPECT_EQ(st.trim(), "E-Insufficient memory");
  // Still 2 places and not 5: the refused call neither freed nor resized the array.
  EXPECT_EQ(s.FLTEMPCOPY.size(), 2);
}

TEST(Allocators, GenericMemoryKeepAndFill) {
  Quiet q;
  kv::Status st;
  auto& m = q.run.mod<kv::RVINC4>();
  kv::ALLRCM(q.run, 'p', 4, st);
  m.RCMEM(2) = 3.5f;
  kv::ALLRCM(q.run, '?', 4, st);  // large enough: kept, not refilled
  EXPECT_EQ(m.RCMEM(2), 3.5f);
  EXPECT_EQ(m.DRCMEM, 4);
  kv::ALLRCM(q.run, '?', 6, st);  // too small: exactly 6 new places
  EXPECT_EQ(m.RCMEM.size(), 6);
  // The 3.5 stored earlier is gone, because '?' makes new memory when the old is too small. QGINCP
  // is the routine that grows a store and keeps its values.
  EXPECT_EQ(m.RCMEM(2), 0.0f);
  kv::ALLICM(q.run, '?', 3, st);  // absent: created
  EXPECT_EQ(m.DICMEM, 3);
  struct Case {
    float v;
    int32_t want;
  };
  // Truncation goes towards zero, so -2.7 gives -2; rounding down would give -3.
  for (const Case c : {Case{2.7f, 2}, Case{-2.7f, -2}}) {
    // The value is read when the memory is made, so it has to be set before the call. The size
    // stays 3, and 'd' still refills every place.
    m.CSINVL = c.v;
    kv::ALLICM(q.run, 'd', 3, st);
    EXPECT_EQ(m.ICMEM(3), c.want);
  }
  ASSERT_TRUE(st.ok());
}

// The coefficient-initialisation value fills the generic and post-simulation
// memories as made (reals exactly, integers truncated), only while the
// setting is on; the updated-coefficient memory and RCOW start at zero.
TEST(Allocators, InitialisationValueFillsOnlyTheCoefficientMemories) {
  struct Case {
    bool on;
    float rc;
    int32_t ic;
  };
  // CSINVL is 2.5 in both cases, so the zeros of the second case can come only from the setting
  // being off.
  for (const Case c : {Case{true, 2.5f, 2}, Case{false, 0.0f, 0}}) {
    Quiet q;
    kv::Status st;
    auto& m = q.run.mod<kv::RVINC4>();
    m.CSINIT = c.on;
    m.CSINVL = 2.5f;
    kv::ALLRCM(q.run, 'p', 2, st);
    kv::ALLICM(q.run, 'p', 2, st);
    kv::ALLRCMPS(q.run, 'p', 2, st);
    kv::ALLICMPS(q.run, 'p', 2, st);
    kv::ALLUCM(q.run, 'p', 2, st);
    kv::ALLCOW(q.run, 'p', 2, st);
    ASSERT_TRUE(st.ok()) << st.trim();
    const auto& ps = q.run.mod<kv::PSIMMOD2>();
    EXPECT_EQ(m.RCMEM(2), c.rc);
    EXPECT_EQ(m.ICMEM(2), c.ic);
    EXPECT_EQ(ps.RCMEMPS(2), c.rc);
    EXPECT_EQ(ps.ICMEMPS(2), c.ic);
    EXPECT_EQ(ps.DRCMEMPS, 2);
    EXPECT_EQ(q.run.mod<kv::RVINC7>().UCMEM(2), 0.0f);
    EXPECT_EQ(q.run.mod<kv::RVINC8>().RCOW(2), 0.0f);
  }
}

// A store that is too small grows to the larger of what is needed and one and a half times its
// size: 10 places with 11 needed become 15, with 40 needed become 40. If it is large enough it
// stays at 10.
TEST(StoreGrowth, NewCapacities) {
  struct Case {
    int current, needed, want;
  };
  for (const Case c : {Case{10, 10, 10}, Case{10, 11, 15}, Case{10, 40, 40}, Case{1, 2, 2}}) {
    Quiet q;
    kv::Status st;
    kv::ALLSSM(q.run, 'p', c.current, st);
    auto& m = q.run.mod<kv::RVINC6>();
    // Each place gets its own value (101, 102 and so on), so a copy that is shifted or cut short
    // shows up, not only one that is lost.
    for (int k = 1; k <= c.current; ++k) m.SSMP(k) = 100 + k;
    // The last name picks the store to grow, and the current capacity is passed beside it and must
    // agree with the store's own.
    kv::QGINCP(q.run, c.needed, c.current, "DSSMP", st);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(m.DSSMP, c.want);
    EXPECT_EQ(m.SSMP.size(), c.want);
    for (int k = 1; k <= c.current; ++k) EXPECT_EQ(m.SSMP(k), 100 + k);
  }
}

TEST(StoreGrowth, GrownMemoryKeepsValuesAndFillsNewPlaces) {
  Quiet q;
  kv::Status st;
  auto& m = q.run.mod<kv::RVINC4>();
  // New places are filled with this value, so setting it to zero fixes what RCMEM(5) holds after
  // the growth.
  m.CSINVL = 0.0f;
  kv::ALLRCM(q.run, 'p', 2, st);
  m.RCMEM(1) = 1.5f;
  m.RCMEM(2) = -2.0f;
  kv::QGINCP(q.run, 5, 2, "DRCMEM  ", st);  // trailing blanks ignored
  ASSERT_TRUE(st.ok());
  // Stops the test unless there are 5 places, because RCMEM(5) is read below.
  ASSERT_EQ(m.DRCMEM, 5);
  EXPECT_EQ(m.RCMEM(1), 1.5f);
  EXPECT_EQ(m.RCMEM(2), -2.0f);
  EXPECT_EQ(m.RCMEM(5), 0.0f);
  kv::ALLEL(q.run, 'p', 1, st);
  q.run.mod<kv::RVINC3>().STEL(1) = "abc";
  // The same routine grows a store of texts: 1 place with 3 needed gives 3, and the first name is
  // kept.
  kv::QGINCP(q.run, 3, 1, "MMEL", st);
  EXPECT_EQ(q.run.mod<kv::RVINC3>().STEL(1), "abc");
  EXPECT_EQ(q.run.mod<kv::RVINC3>().MMEL, 3);
}

TEST(StoreGrowth, Errors) {
  Quiet q;
  kv::Status st;
  kv::ALLRCM(q.run, 'p', 10, st);
  // The store has 10 places but 9 is passed. A caller that kept an old capacity is refused before
  // anything is copied.
  kv::QGINCP(q.run, 11, 9, "DRCMEM", st);  // stale capacity
  EXPECT_EQ(st.trim(), "E-curval/DRCMEM problem");
  st.clear();
  // The capacity of 10 is right this time, so only the name can be at fault. The message quotes it
  // as given, with its trailing blank.
  kv::QGINCP(q.run, 11, 10, "drcmem ", st);  // letter case counts
  EXPECT_EQ(st.trim(), "E-Unexpected DNAME 'drcmem '");
}

TEST(PostSimFlags, NumberBelowOneIsNo) {
  Quiet q;
  kv::Status st;
  kv::ALLST(q.run, 'p', 2, st);
  q.run.mod<kv::RVINC5>().STPOSTSIM(1) = 'y';
  // Filled with other letters first, so the checks also show that the answer overwrites all three
  // characters and pads with blanks.
  kv::FixedStr<3> f("zzz");
  kv::QBSSTP(q.run, 1, f, st);
  EXPECT_EQ(f.str(), "y  ");
  kv::QBSSTP(q.run, 0, f, st);
  EXPECT_EQ(f.str(), "n  ");
  kv::QBSCSP(q.run, -3, f, st);  // no table exists: nothing is read
  EXPECT_EQ(f.str(), "n  ");
}

TEST(SimulationAllocators, ContentsAndSizes) {
  Quiet q;
  kv::Status st;
  auto& m = q.run.mod<kv::RVINC5>();
  // Has to be set before the call: RHS takes its 3 places from it, while the 5 passed on governs
  // the work arrays.
  m.MMNROW = 3;
  kv::ALL_SIM1(q.run, 5, st);
  EXPECT_EQ(m.RHS.size(), 3);
  EXPECT_EQ(m.IWW.size(), 45);
  EXPECT_EQ(m.IKEEP1.size(), 57);
  EXPECT_EQ(m.DKEEP1, 57);
  kv::ALL_SMVLST(q.run, 3, st);
  // This list starts at -1 rather than at the 0 that number arrays usually start with.
  EXPECT_EQ(q.run.mod<kv::SMVLST0>().SMVLST.vec(), (std::vector<int32_t>{-1, -1, -1}));
  kv::ALLMNC(q.run, 2, st);
  EXPECT_EQ(m.CPXNAP(2), ' ');
  EXPECT_EQ(m.LHSMAP(2), 0);
  auto& v = q.run.mod<kv::QGSMVL>();
  kv::ALLSMV(q.run, 'p', 2, st);
  v.STMVAL(1) = 7;
  v.STMVAL(2) = 8;
  v.TPSMVL = 2;
  kv::ALLSMV(q.run, 'd', 2, st);  // not larger: untouched
  EXPECT_EQ(v.STMVAL.size(), 2);
  // Here 'd' grows the array and keeps what it holds, where 'd' in ALLST loses the contents.
  kv::ALLSMV(q.run, 'd', 5, st);
  EXPECT_EQ(v.STMVAL.size(), 5);
  EXPECT_EQ(v.STMVAL(2), 8);
  ASSERT_TRUE(st.ok());
}

TEST(SimulationAllocators, NonzeroArrays) {
  Quiet q;
  kv::Status st;
  kv::ALLMNZ2(q.run, 'p', 100, 200, 300, st);
  ASSERT_TRUE(st.ok());
  const auto& z = q.run.mod<kv::QGMNZ>();
  EXPECT_EQ(z.MMNZ, 100);
  EXPECT_EQ(z.MMNZ2, 300);
  EXPECT_EQ(z.MINMMNZ, 100);
  EXPECT_EQ(q.out.str().find("Reallocated"), std::string::npos);
  // With 'e' the 100 places grow to 1100. The output also names 1200 as a size that was tried, so
  // only the "Reallocated" line agrees with MMNZ.
  kv::ALLMNZ2(q.run, 'e', 1000, 1000, 1000, st);
  EXPECT_EQ(z.MMNZ, 1100);
  EXPECT_NE(q.out.str().find("Trying MMNZ=1200"), std::string::npos);
  EXPECT_NE(q.out.str().find("Reallocated MMNZ=1100"), std::string::npos);
  // The first count may not exceed the second: 5 over 4 is refused, while the equal counts of the
  // call before are accepted.
  kv::ALLMNZ2(q.run, 'p', 5, 4, 4, st);
  EXPECT_EQ(st.trim(), "E-MMNZ/MMNZ1 problem");
}

}  // namespace

namespace {

// Traces the running counter: subset 1 takes places 1 to 4, the empty subset 2 is given 5 and uses
// nothing, so subset 3 also starts at 5 and ends at 6. The repeated call for subset 1 adds
// nothing.
TEST(StorePlacement, SubsetMapsPlacedOnce) {
  tablestest::Quiet q;
  kv::Status st;
  kv::ALLSS(q.run, 'p', 3, st);
  // Only one place at first, so placing the maps has to grow the memory on the way.
  kv::ALLSSM(q.run, 'p', 1, st);
  auto& t = q.run.mod<kv::RVINC5>();
  t.NUMSS = 3;
  kv::place_subset_map(q.run, 1, 4, st);
  kv::place_subset_map(q.run, 2, 0, st);  // empty: room for one, count unchanged
  kv::place_subset_map(q.run, 3, 2, st);
  kv::place_subset_map(q.run, 1, 9, st);  // already placed
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(t.SSMPST(1), 1);
  EXPECT_EQ(t.SSMPST(2), 5);
  EXPECT_EQ(t.SSMPST(3), 5);
  EXPECT_EQ(q.run.mod<kv::QGPASS>().TPSSMP, 6);
  // At least 6 rather than exactly 6, since growth by half may give more than was needed.
  EXPECT_GE(q.run.mod<kv::RVINC6>().DSSMP, 6);
}

// Reals and integers have separate counters. The empty coefficient 1 leaves the real counter at 0,
// so coefficient 2 also starts at 1 and ends at 6, and the integer one starts at 1 in its own
// memory.
TEST(StorePlacement, CoefficientsByType) {
  tablestest::Quiet q;
  kv::Status st;
  kv::ALLCS(q.run, 3, st);
  kv::ALLCSPOS(q.run, 3, st);
  kv::ALLRCM(q.run, 'p', 1, st);
  kv::ALLICM(q.run, 'p', 1, st);
  auto& c = q.run.mod<kv::RVINC1>();
  c.NUMCS = 3;
  // The types must be in place before the calls, as they decide which memory a coefficient goes
  // to.
  c.CSTP(1) = 'r';
  c.CSTP(2) = 'r';
  c.CSTP(3) = 'i';
  kv::place_coefficient(q.run, 1, 0, false, st);
  kv::place_coefficient(q.run, 2, 6, false, st);
  kv::place_coefficient(q.run, 3, 2, false, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(c.CSPOS(1), 1);
  EXPECT_EQ(c.CSPOS(2), 1);
  EXPECT_EQ(c.CSPOS(3), 1);
  EXPECT_EQ(q.run.mod<kv::QGPASS>().TPRCM, 6);
  EXPECT_EQ(q.run.mod<kv::RVINC4>().DRCMEM, 6);
  EXPECT_EQ(q.run.mod<kv::QGPASS>().TPICM, 2);
}

}  // namespace

namespace {

// Describes the two coefficients by number: A is real over sets 1 and 2, B is integer over set 2
// alone. B therefore needs only 4 bytes for each element of set 2.
kv::CoefficientShape two_coefficients(int n) {
  if (n == 1) return {"A", 'r', 2, {1, 2}, {}};
  return {"B", 'i', 1, {2}, {}};
}

}  // namespace

// The memory check counts 4 bytes a value over every coefficient's sets
// (here 4 * 3 * 5 + 4 * 5 = 80): a limit of exactly that lets an array be
// made, one byte less refuses it, and sizes whose product passes the
// integers are refused rather than wrapped.
TEST(Allocators, CoefficientsFitTheMemoryToTheByte) {
  struct Case {
    int32_t size1, size2;
    int64_t limit;
    bool made;
  };
  // In the case of the two large sizes the product is 4 * 10^18, which still fits 64 bits, but
  // four bytes a value make 1.6 * 10^19, which does not.
  const Case cases[] = {
      {3, 5, 80, true},
      {3, 5, 79, false},
      {1, 1, 8, true},
      {1, 1, 7, false},
      {2000000000, 2000000000, std::numeric_limits<int64_t>::max() / 2, false},
      {3, 0, 12, true},
  };
  for (const Case& c : cases) {
    Quiet q;
    kv::Status st;
    kv::ALLST(q.run, 'p', 2, st);
    ASSERT_TRUE(st.ok()) << st.trim();
    auto& sets = q.run.mod<kv::RVINC5>();
    // Guards the two writes below, which need places 1 and 2 to exist.
    ASSERT_GE(sets.SSZ.size(), 2);
    sets.SSZ(1) = c.size1;
    sets.SSZ(2) = c.size2;
    q.run.mod<kv::SSALCK>().limit = c.limit;
    // Three places for two coefficients: the arrays are indexed by coefficient number, so place 0
    // stays unused.
    std::vector<kv::RArray> r(3);
    std::vector<kv::IArray> i(3);
    const kv::CoefficientArrays m{r, i, 2, two_coefficients};
    // Only coefficient 2 is made, yet the check covers both. With sizes 3 and 5 it needs just 20
    // bytes itself and is still refused at a limit of 79.
    kv::allocate_coefficient(q.run, m, 2, st);
    EXPECT_EQ(st.ok(), c.made) << c.size1 << " " << c.size2 << " " << c.limit << ": " << st.trim();
    EXPECT_EQ(i[2].allocated(), c.made) << c.limit;
    if (!c.made) {
      EXPECT_EQ(st.trim(), "E-Insufficient memory");
    }
  }
}
