// SUBSET statements: maps by names and by element numbers, the pass rule,
// intertemporal and complement subsets, and the refusals.
#include "includes/subset_statements.hpp"

#include <gtest/gtest.h>

#include "hafile/hafile.hpp"
#include "includes/set_elements.hpp"
#include "model_fixture.hpp"
#include "modules/store_placement.hpp"

namespace {

using Ints = std::vector<int32_t>;

// A test enters a subset with subset(), writes its record with statement() and makes the records
// readable with open_statements(). After that carry_out() runs QGNISS and map() reads the result
// out of the shared map store.
class Subsets : public modeltest::Model {
 protected:
  static constexpr int kData = 82;
  void TearDown() override {
    kv::fl_close(run(), kData);
    Model::TearDown();
  }
  // Subset ss of the tables, its map placed as the statement routines do.
  int subset(int small, int big) {
    // Both sets must exist already. The new subset takes the next number, and the size of the
    // small set is the length asked for its map.
    auto& t = sets();
    const int ss = ++t.NUMSS;
    t.SSLTSN(ss) = small;
    t.SSBGSN(ss) = big;
    t.SSPOSTSIM(ss) = 'n';
    kv::Status st;
    kv::place_subset_map(run(), ss, t.SSZ(small), st);
    EXPECT_FALSE(st.error()) << st.trim();
    return ss;
  }
  void statement(int ss, char kind, const char* header = "") {
    auto& t = sets();
    // The fields have to follow the order in which QGNISS reads them. The header matters for kind
    // 'n', which takes element numbers from the data file; kind 'e' matches names and leaves it
    // blank.
    tag("ss");
    auto& r = record();
    r.int4(ss);
    r.int4(t.SSLTSN(ss));
    r.int4(t.SSBGSN(ss));
    r.text(std::string(1, kind), 1);
    r.int4(1);
    r.text(header, 4);
    r.text(t.STNM(t.SSLTSN(ss)), 12);
    r.text(t.STNM(t.SSBGSN(ss)), 12);
    r.text("n", 1);
  }
  void carry_out(int ss, kv::Status& st) {
    kv::QGNISS(run(), "qg", kStmt, ss, kData, lfnord, 1, false, st);
  }
  Ints map(int ss) {
    auto& t = sets();
    Ints v;
    // SSMPST(ss) is the place of the first entry in the store that all subsets share. Entry i is
    // the position in the big set of the small set's element i, counted from 1.
    for (int i = 0; i < t.SSZ(t.SSLTSN(ss)); ++i) {
      v.push_back(run().mod<kv::RVINC6>().SSMP(t.SSMPST(ss) + i));
    }
    return v;
  }
  // A header-array file on the read unit with an integer array at "NUMS".
  void numbers_file(const Ints& values, int rows, int cols) {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    // MapByElementNumbers calls this once for each case on the same unit, so the file of the case
    // before must be closed first.
    kv::fl_close(run(), kData);
    ASSERT_EQ(kv::fl_open(run(), kData, path("nums.har"), s), 0);
    kv::Status st;
    // data() of an empty vector may be null, so a real zero is passed in its place. The declared
    // extents are raised to at least 1 for the same reason, while rows and cols go out unchanged
    // and may be 0.
    const int32_t none = 0;
    kv::PUTIM(run(), kData, "NUMS", values.empty() ? &none : values.data(), std::max(rows, 1),
              std::max(cols, 1), rows, cols, "Numbers", st);
    ASSERT_FALSE(st.error()) << st.trim();
    ASSERT_EQ(kv::fl_rewind(run(), kData), 0);
    take();
  }
  // The record of an intertemporal subset.
  void intertemporal(int ss, int small, int big, const char* source) {
    // This record is laid out differently from that of statement(): it has no header and no kind,
    // and source tells whether the elements are intertemporal ('i') or fixed names ('f').
    auto& r = record();
    for (int v : {ss, small, big}) r.int4(v);
    r.text(source, 1);
    r.text(sets().STNM(small), 12);
    r.text(sets().STNM(big), 12);
    r.text("n", 1);
  }
  int lfnord = 1;
};

TEST_F(Subsets, MapByNamesIgnoresCase) {
  const int big = set("COM", {"food", "MFG", "svces"});
  const int small = set("TRAD", {"Svces", "mfg"});
  const int ss = subset(small, big);
  statement(ss, 'e');
  open_statements();
  kv::Status st;
  carry_out(ss, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // "Svces" is third in COM and "mfg" second, so the map follows the order of the small set and
  // not that of the big one.
  EXPECT_EQ(map(ss), (Ints{3, 2}));
  EXPECT_EQ(take(), " 'TRAD' as a subset of 'COM'\n");
  EXPECT_TRUE(at_end());
}

TEST_F(Subsets, NameIndexAnswersAsTheLinearSearch) {
  const int big = set("COM", {"food", "MFG", "Food", "a b", "svces"});
  const kv::SetNameIndex index(run(), big);
  // The linear search is the yardstick here. The list has names differing in case, trailing
  // blanks, an inner blank that must count ("ab" is not "a b"), a mere beginning ("svc"), and
  // texts longer than the 12 characters of a stored name, which must not match by their first
  // part.
  for (const char* nm : {"food", "FOOD", "mfg", "Mfg  ", "a b", "A B", "ab", "svc", "svces", "",
                         "oil", "svces          ", "svces       x", "SVCESsvcesSVC"}) {
    EXPECT_EQ(index.position(nm), kv::element_position(run(), big, nm)) << nm;
  }
  EXPECT_EQ(index.position("FOOD"), 1);  // the first of equal names
  EXPECT_EQ(kv::SetNameIndex(run(), set("NONE", {})).position("food"), 0);
  // A set larger than the index's first table, with names met twice.
  std::vector<std::string> many;
  // Entries 25 to 30 repeat e0 to e5. "E3" must therefore answer 4, its first place, and not 28,
  // while E24 to E26 were never entered and answer 0.
  for (int i = 0; i < 30; ++i) many.push_back("e" + std::to_string(i % 24));
  const int wide = set("WIDE", many);
  const kv::SetNameIndex in_wide(run(), wide);
  for (int i = 0; i < 27; ++i) {
    const std::string nm = "E" + std::to_string(i);
    EXPECT_EQ(in_wide.position(nm), i < 24 ? i + 1 : 0) << nm;
  }
}

// Names entered one by one into an index made without room for them: each
// is found among the earlier ones as it is entered, the first of equal
// names answering, as the table grows.
TEST(NameIndex, EachNameIsFoundAmongTheEarlierOnesAsTheTableGrows) {
  kv::NameIndex x;
  // Positions cannot be worked out from i alone, because repeated names use up positions too.
  // After n7 at position 7 the repeat "N1" takes 8, so n8 stands at 9.
  std::vector<int> at(5001, 0);  // the position of name "n<i>"
  for (int i = 1; i <= 5000; ++i) {
    // add() answers 0 for a name not met before, and otherwise the position of the first equal
    // name.
    ASSERT_EQ(x.add(kv::FixedStr<12>("n" + std::to_string(i))), 0) << i;
    at[static_cast<size_t>(i)] = x.size();
    // Equal but for case and trailing blanks: the earlier answers, and the
    // name takes a position that no look-up finds.
    if (i % 7 == 0) {
      ASSERT_EQ(x.add("N" + std::to_string(i / 7) + "   "), at[static_cast<size_t>(i / 7)]) << i;
    }
  }
  // The size counts repeats as well: 5000 names and 714 repeats make 5714.
  EXPECT_EQ(x.size(), 5000 + 5000 / 7);
  for (int i = 1; i <= 5000; ++i)
    ASSERT_EQ(x.position("N" + std::to_string(i)), at[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(x.position("n5001"), 0);
  EXPECT_EQ(x.position("n1           x"), 0);  // longer than a stored name
}

TEST_F(Subsets, NotDueOnLaterPassesAndEmptySmallSet) {
  const int big = set("COM", {"food"});
  const int empty = set("NONE", {});
  const int ss = subset(empty, big);
  // Two equal records are written because each call uses one up, including the call on a pass
  // where the statement is not due.
  statement(ss, 'e');
  statement(ss, 'e');
  open_statements();
  kv::Status st;
  // On pass 1 the record is read past without any message. If it were left unread, the call on
  // pass 0 would take the wrong record and at_end() would fail.
  pass(1);
  carry_out(ss, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(take(), "");
  pass(0);
  carry_out(ss, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(run().mod<kv::RVINC6>().DSSMP, 1);  // one spare place
  EXPECT_TRUE(at_end());
}

TEST_F(Subsets, MissingElementIsReported) {
  const int big = set("COM", {"food", "mfg"});
  // "oil" is missing from COM in both cases. Only the set name S@oil brings the extra note that
  // the name was probably taken for a set, so note says whether that text must be present or
  // absent.
  struct {
    const char* name;
    std::vector<std::string> elements;
    bool note;
  } cases[] = {{"TRAD", {"food", "oil"}, false}, {"S@oil", {"oil"}, true}};
  for (const auto& c : cases) {
    const int small = set(c.name, c.elements);
    const int ss = subset(small, big);
    statement(ss, 'e');
    open_statements();
    kv::Status st;
    carry_out(ss, st);
    EXPECT_EQ(st.trim(), "E-Subset declaration not satisfied");
    // The text is kept because several searches below need it, and take() hands it over once.
    const std::string out = take();
    const std::string el = c.elements.back();
    const std::string lines = "  \n  Must stop because set '" + std::string(c.name) +
                              "' is not\n   a subset of the set 'COM'. This is because\n"
                              "    element '" +
                              el + "' of set '" + c.name +
                              "' is not\n     an element of set 'COM'.\n";
    EXPECT_NE(out.find(lines), std::string::npos) << out;
    EXPECT_EQ(out.find("probably a set") != std::string::npos, c.note) << out;
    if (c.note) {
      EXPECT_NE(out.find("   \"oil\" in a statement in your QORDA Input file.\n"
                         "   [See section 4.2.4 of KVD-2.]"),
                std::string::npos)
          << out;
    }
  }
}

TEST_F(Subsets, MapByElementNumbers) {
  const int big = set("B", {"a", "b", "c", "d", "e"});
  // Values are positions in B, 1 to 5, written as rows by cols; a single row and a single column
  // both pass as a vector. Too many values are refused before the shape is looked at: 2x2 for a
  // small set of 3 lacks room, while for a small set of 4 it fits and is refused as a matrix. An
  // empty set accepts 1x0 but not 0x0.
  struct {
    Ints values;
    int rows, cols;
    int small_size;
    const char* status;
    Ints map;
  } cases[] = {
      {{3, 1, 2}, 1, 3, 3, "", {3, 1, 2}},
      {{1, 2, 4}, 3, 1, 3, "", {1, 2, 4}},
      {{1, 3, 3}, 3, 1, 3, "E-Values not distinct", {}},
      {{0, 1, 2}, 3, 1, 3, "E-Value out of range", {}},
      {{1, 2}, 2, 1, 3, "E-Size mismatch", {}},
      {{1, 2, 3, 4}, 4, 1, 3, "E-INSUFFICIENT MEMORY TO READ DATA", {}},
      {{1, 2, 3, 4}, 2, 2, 3, "E-INSUFFICIENT MEMORY TO READ DATA", {}},
      {{1, 2, 3, 4}, 2, 2, 4, "E-Matrix found when vector expected", {}},
      {{}, 1, 0, 0, "", {}},
      {{}, 0, 0, 0, "E-Matrix found when vector expected", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.small_size; ++i) names.push_back("s" + std::to_string(i));
    const int small = set("S", names);
    const int ss = subset(small, big);
    numbers_file(c.values, c.rows, c.cols);
    statement(ss, 'n', "NUMS");
    open_statements();
    kv::Status st;
    carry_out(ss, st);
    EXPECT_EQ(st.trim(), c.status) << take();
    // An empty status marks a case that succeeds. The map is compared only then, since the refused
    // cases promise nothing about its contents.
    if (*c.status == 0) {
      EXPECT_EQ(map(ss), c.map);
    }
    // The take() in the message above runs only when that check fails, so the output of this case
    // is cleared here before the next one.
    take();
  }
}

TEST_F(Subsets, NumberMessages) {
  const int big = set("B", {"a", "b", "c", "d", "e"});
  const int small = set("S", {"x", "y", "z"});
  const int ss = subset(small, big);
  // The value 3 is in range but comes twice, and the message must name the repeated value itself.
  numbers_file({1, 3, 3}, 1, 3);
  statement(ss, 'n', "NUMS");
  open_statements();
  kv::Status st;
  carry_out(ss, st);
  EXPECT_NE(take().find("  At header 'NUMS' expected numbers to be distinct,but\n"
                        "    found two equal to 3.\n"),
            std::string::npos);
}

TEST_F(Subsets, RecordFaults) {
  const int big = set("B", {"a"});
  const int ss = subset(big, big);
  // Kind 'x' is neither 'e' nor 'n'. B as a subset of itself is enough here, because the record is
  // refused for its kind.
  statement(ss, 'x');
  open_statements();
  kv::Status st;
  carry_out(ss, st);
  EXPECT_EQ(st.trim(), "E-Unexpected SSTP");
  // A statement of another subset than expected.
  statement(ss, 'e');
  open_statements();
  // A new status is used for each fault, so that the error of the one before cannot be mistaken
  // for the result.
  kv::Status s2;
  // The record carries ss while the call expects ss + 1, so the mismatch must show at the first
  // number of the record.
  kv::QGNISS(run(), "qg", kStmt, ss + 1, kData, lfnord, 1, false, s2);
  EXPECT_EQ(s2.trim(), "E-Unexpected N1");
  // The statement file ends.
  tag("ss");
  open_statements();
  kv::Status s3;
  carry_out(ss, s3);
  EXPECT_EQ(s3.trim(), "E--END OF FILE DURING READ");
  EXPECT_NE(take().find("  **STOP since end of file reached during\n"), std::string::npos);
}

TEST_F(Subsets, IntertemporalOffsets) {
  auto& t = sets();
  const int big = sized("T", 11);
  // T runs from 0 to 10. A small set of 5 from 2 covers 2 to 6 and fits with offset 2; from 8 it
  // would end at 12, and from -1 it would begin before T.
  t.STIST(big) = 0;
  struct {
    int stist, size;
    const char* status;
    const char* line;
  } cases[] = {{2, 5, "", ""},
               {8, 5, "E-Not a subset", " The last element of 'TS' is not in 'T'."},
               {-1, 5, "E-Not a subset", " The first element of 'TS' is not in 'T'."}};
  for (const auto& c : cases) {
    const int small = sized("TS", c.size);
    t.STIST(small) = c.stist;
    // The subset is numbered by hand and gets no map: an intertemporal subset is a run of
    // neighbouring elements, so the offset SSIOS describes it fully.
    const int ss = ++t.NUMSS;
    intertemporal(ss, small, big, "i");
    open_statements();
    kv::Status st;
    kv::QGISS(run(), "rv", kStmt, ss, false, st);
    EXPECT_EQ(st.trim(), c.status);
    // The offset is stored in the refused cases too, so callers have to go by the status.
    EXPECT_EQ(t.SSIOS(ss), c.stist);
    // An empty line is found in any text, so this check has force only for the two refusals.
    EXPECT_NE(take().find(c.line), std::string::npos);
  }
  // Fixed names: the first element's place in the big set.
  const int bn = set("BN", {"y1", "y2", "y3"});
  const int sn = set("SN", {"Y2", "y3"});
  const int ss = ++t.NUMSS;
  intertemporal(ss, sn, bn, "f");
  open_statements();
  kv::Status st;
  kv::QGISS(run(), "rv", kStmt, ss, false, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  // The offset counts from 0: "Y2" matches y2, the second element of BN, which gives 1.
  EXPECT_EQ(t.SSIOS(ss), 1);
}

TEST_F(Subsets, ComplementMaps) {
  auto& t = sets();
  const int b = set("B", {"a", "b", "c", "d"});
  const int a = set("A", {"b", "d"});
  const int small = set("C", {"a", "c"});
  const int sa = subset(a, b);  // A as a subset of B
  auto& mp = run().mod<kv::RVINC6>().SSMP;
  // No statement is carried out for A, so its map is filled in by hand: b and d are elements 2 and
  // 4 of B.
  mp(t.SSMPST(sa)) = 2;
  mp(t.SSMPST(sa) + 1) = 4;
  const int sc = subset(small, b);
  const int one = set("ONE", {"a"});
  // Taking A's 2 and 4 from B leaves 1 and 3, the two elements of C. The second case offers a
  // small set with room for one element where two remain, and is refused. The chain lists the
  // subsets that lead from a up to B, here the single step sa.
  struct {
    int a;
    std::vector<int> chain;
    int small;
    const char* status;
    Ints map;
  } cases[] = {
      {a, {sa}, small, "", {1, 3}},
      {a, {sa}, one, "E--TYPE: 1  POSITION: 100", {}},
  };
  for (const auto& c : cases) {
    auto& r = record();
    r.int4(b);
    r.int4(c.a);
    // The number of links comes before the links, so that the reader knows how many to expect.
    r.int4(static_cast<int>(c.chain.size()));
    for (int s : c.chain) r.int4(s);
    r.text("C", 12);
    r.text("B", 12);
    r.text("n", 1);
    open_statements();
    kv::Status st;
    kv::QGSSC(run(), "rv", kStmt, false, sc, c.small, st);
    EXPECT_EQ(st.trim(), c.status);
    if (*c.status == 0) {
      EXPECT_EQ(map(sc), c.map);
    }
    // The work array must be released after a refusal as well as after a success.
    EXPECT_FALSE(run().mod<kv::KVIWK>().IWORK.allocated());
    take();
  }
}

TEST_F(Subsets, ComplementOfTheWholeSetIsEmpty) {
  const int b = set("B", {"a", "b"});
  const int empty = set("E", {});
  const int sc = subset(empty, b);
  auto& r = record();
  // B is taken from itself, so no link is needed and the chain count is 0. Nothing remains, which
  // agrees with the empty small set.
  for (int v : {b, b, 0}) r.int4(v);
  r.text("E", 12);
  r.text("B", 12);
  r.text("n", 1);
  open_statements();
  kv::Status st;
  kv::QGSSC(run(), "rv", kStmt, false, sc, empty, st);
  EXPECT_TRUE(st.blank()) << st.trim();
}

}  // namespace
