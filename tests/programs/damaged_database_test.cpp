// Both programs on damaged copies of the small database: a record written
// twice, a length marker changed, a count overwritten, and each reader's
// check of a record that contradicts its array. Each run ends with the
// reader's report naming the file, the header and what is wrong, exit code
// 1 and the error close-down, never the internal-error banner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"
#include "tools/damagedb/damage.hpp"

namespace {

namespace fs = std::filesystem;
using damagedb::Damage;
using damagedb::Kind;

// The records of the small database from the header record of FDMK on,
// an "RE" array of 4 x 5 x 3 over three sets:
//   +0 header, +1 definition, +2 set and element information (the status
//   letters of the arguments at payload bytes 68..70), +3..+5 the element
//   names of the three sets (counted records: blanks, to-come, total,
//   count, names), +6 sizes (blanks, records to come, dimensions, seven
//   sizes), +7 bounds, +8 values.
size_t fdmk(const damagedb::Bytes& f, const std::vector<damagedb::Record>& rs) {
  for (size_t i = 0; i < rs.size(); ++i)
    if (rs[i].len == 4 && std::string(f.begin() + long(rs[i].payload()),
                                      f.begin() + long(rs[i].payload() + 4)) == "FDMK")
      return i;
  return rs.size();
}

// The small database's bytes, its records and the place of FDMK's header
// record among them.
struct SmallRecords {
  SmallRecords() {
    const std::string text = support::read_file(runtest::database("small", "").string());
    bytes.assign(text.begin(), text.end());
    records = damagedb::records(bytes);
    fdmk_at = fdmk(bytes, records);
  }
  damagedb::Bytes bytes;
  std::vector<damagedb::Record> records;
  size_t fdmk_at = 0;
};

// The program's sample run on a copy of the database with the damage done.
hatest::Outcome run_on(const char* program, const damagedb::Bytes& g, fs::path& file) {
  support::Folder made("damaged");
  made.write("base.har", std::string(g.begin(), g.end()));
  runtest::ProgramRun run(program, made.at("base.har"));
  std::string cmf =
      support::read_file(std::string(MK_SOURCE_DIR) + "/tools/sample/" + program + ".cmf");
  const size_t at = cmf.find("file BASEDATA = ");
  cmf.replace(at, cmf.find('\n', at) - at, "file BASEDATA = base.har;");
  file = run.at("base.har");
  return run.go(cmf);
}

TEST(DamagedDatabase, EachDamageGetsItsReadersReportWithoutTheBanner) {
  const SmallRecords small;
  const damagedb::Bytes& f = small.bytes;
  const std::vector<damagedb::Record>& rs = small.records;
  const size_t h = small.fdmk_at;
  ASSERT_LT(h + 8, rs.size());
  struct Case {
    const char* name;
    Damage d;  // record given from FDMK's header record
    const char* status;
    const char* what;  // what the report says is wrong ("" for the record layer's report)
  } cases[] = {
      {"the sizes record written twice",
       {Kind::Twice, 6, 0, 0},
       "E-NREC not as expected",
       "a record counts 3 records to come where 2 are due."},
      {"the values record's length marker changed", {Kind::Lead, 8, 0, 4}, "E-Read error", ""},
      {"the bounds record's count overwritten",
       {Kind::Item, 7, 4, 5},
       "E-NREC not as expected",
       "a record counts 5 records to come where 2 are due."},
      {"nine dimensions",
       {Kind::Item, 6, 8, 9},
       "E-DIM out of range",
       "the sizes record gives 9 dimensions (1 to 7 are allowed)."},
      {"three dimensions",
       {Kind::Item, 6, 8, 3},
       "E-Unexpected value of DIM",
       "the sizes record gives 3 dimensions where 7 are due."},
      {"a block's bound changed",
       {Kind::Item, 7, 12, 5},
       "E-Block outside the array's sizes",
       "a block's bounds 1 to 5 in dimension 1 lie outside its size 4."},
      {"the blanks of a record",
       {Kind::Byte, 8, 1, 'x'},
       "E-Expected blanks not found",
       "a record does not begin with the blanks due."},
      {"more element names than the store holds",
       {Kind::Item, 3, 8, 1000},
       "E-Parameter value problem",
       "a record asks for 1000 places in 'MMRDEL declared in QGSCRS', which has 16."},
      {"the names of another set",
       {Kind::Replace, 3, 5, 0},
       "E-Size problem",
       "argument 1 has 3 element names where its size is 4."},
      {"a status letter",
       {Kind::Byte, 2, 68, 'K'},
       "E-Unexpected RDELST K",
       "argument 1 has the status letter 'K' where k, e or u is due."},
      {"a negative size in the definition",
       {Kind::Item, 1, 88, -7},
       "E-Unexpected amount of data",
       "its definition gives dimension 2 the size -7."},
  };
  for (const char* program : {"tessarex", "parvose8"}) {
    for (Case c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.name);
      c.d.record += h;
      if (c.d.kind == Kind::Replace) c.d.at += h;
      if (c.d.kind == Kind::Byte) c.d.at += rs[c.d.record].payload();
      const damagedb::Bytes g = damagedb::damaged(f, c.d);
      ASSERT_NE(g, f);
      fs::path file;
      const hatest::Outcome o = run_on(program, g, file);
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_EQ(o.out.find("A fatal error has occurred"), std::string::npos) << o.out;
      EXPECT_NE(o.out.find(std::string("(") + c.status + ")"), std::string::npos) << o.out;
      EXPECT_NE(o.out.find("[File is '" + file.string() + "']"), std::string::npos) << o.out;
      if (*c.what) {
        EXPECT_NE(o.out.find("**STOP since a damaged record at header 'FDMK' was read from unit"),
                  std::string::npos)
            << o.out;
        EXPECT_NE(o.out.find(std::string("\n     ") + c.what + "\n"), std::string::npos) << o.out;
      }
      EXPECT_NE(o.out.find("(The program terminated with an error.)"), std::string::npos) << o.out;
    }
  }
}

// Each kind of damage the damagedb tool does, in FDMK's records (or, cut,
// in its values record): whichever reader finds it, the report names the
// file, the header being read (or searched for) and says what is wrong in
// words, never with a bare check or record-layer status alone; a damage
// the search for the creation information finds does not say the run
// goes on.
TEST(DamagedDatabase, EveryKindOfDamageNamesTheFileTheHeaderAndTheReason) {
  const SmallRecords small;
  const damagedb::Bytes& f = small.bytes;
  const std::vector<damagedb::Record>& rs = small.records;
  const size_t h = small.fdmk_at;
  ASSERT_LT(h + 8, rs.size());
  // The damages to a record's length are found as the file is opened, by
  // the search for its creation information, which reads every record.
  const char* const kAt = "**STOP since a damaged record at header 'FDMK' was read";
  const char* const kSearch = "   [Searching for header 'XXCR']\n";
  struct Case {
    const char* name;
    Damage d;           // record given from FDMK's header record
    const char* place;  // the header line of the report
    const char* why;    // the reason, on the line after the report's first
  } cases[] = {
      {"twice", {Kind::Twice, 6, 0, 0}, kAt, "a record counts 3 records to come where 2 are due."},
      {"drop", {Kind::Drop, 7, 0, 0}, kAt, "a record counts 1 records to come where 2 are due."},
      {"swap", {Kind::Swap, 7, 0, 0}, kAt, "a record counts 1 records to come where 2 are due."},
      {"lead", {Kind::Lead, 8, 0, 4}, kSearch, "Record length marker is damaged."},
      {"item",
       {Kind::Item, 7, 8, 0x7fffffff},
       kAt,
       "a block's bounds 2147483647 to 4 in dimension 1 lie outside its size 4."},
      {"byte", {Kind::Byte, 6, 3, 0}, kAt, "a record does not begin with the blanks due."},
      {"cut", {Kind::Cut, 8, 0, 0}, kSearch, "File ends inside a record."},
  };
  for (const char* program : {"tessarex", "parvose8"}) {
    for (Case c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.name);
      c.d.record += h;
      if (c.d.kind == Kind::Byte) c.d.at += rs[c.d.record].payload();
      if (c.d.kind == Kind::Cut) c.d.at = rs[c.d.record].payload() + rs[c.d.record].len / 2;
      const damagedb::Bytes g = damagedb::damaged(f, c.d);
      ASSERT_NE(g, f);
      fs::path file;
      const hatest::Outcome o = run_on(program, g, file);
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_EQ(o.out.find("A fatal error has occurred"), std::string::npos) << o.out;
      EXPECT_NE(o.out.find("[File is '" + file.string() + "']"), std::string::npos) << o.out;
      EXPECT_NE(o.out.find(c.place), std::string::npos) << o.out;
      EXPECT_NE(o.out.find(std::string("\n     ") + c.why + "\n"), std::string::npos) << o.out;
      if (c.place == kSearch) {
        EXPECT_NE(o.out.find("Creation Information from this file..\n"
                             "     (Is this file really a Header Array file?)\n"
                             "  The file is not used.\n"),
                  std::string::npos)
            << o.out;
      }
      for (const char* bare : {"should not have been greater than", "should have been equal",
                               "Despite that", "Nyrol error message"})
        EXPECT_EQ(o.out.find(bare), std::string::npos) << bare << "\n" << o.out;
    }
  }
}

}  // namespace
