// The executor's frame: which statements run on which pass, the records a
// statement consumes whether it runs or not, and damaged statement records.
#include "executor_fixture.hpp"

namespace {

using exectest::Executor;
using exectest::kStmtUnit;
using exectest::Rec;
using kv::StatementKind;

// Checks the decision whether a statement runs apart from the reading of its records. The first
// test calls statement_runs directly on a table of rules, with no file involved. The Frame tests
// write statement records to a file and call the executor through next(), one statement at a time,
// looking at the status, the terminal lines and the first value of V. Since the records follow one
// another in a single file, a statement that is skipped must still be read to its end, or the next
// call would start in the wrong place.
TEST(StatementRuns, PassRules) {
  // The inputs of statement_runs in one row: kind to updmod and cspostsim go into the rule or the
  // call, prelim and postsim are passed as they are, and runs is the expected answer.
  struct Case {
    const char* what;
    StatementKind kind;
    bool prelim;
    int postsim;
    bool firstp;
    int passno, subno, subno2;
    char prepas, updflg, doig;
    int flno;
    char cstp;
    int updmod;
    bool dowr;
    char cspostsim;
    bool runs;
  };
  using K = StatementKind;
  // Many rows differ from a neighbour in one field, which shows what that field decides. The
  // update-mode write runs with DOWR true and CSPOSTSIM 'n', and stops when either one is changed.
  // On the preliminary pass a write to file 2 does not run but one to -1, the terminal, does. A
  // write with CSTP 'S' runs on the first pass even with its action off.
  const Case cases[] = {
      {"read, preliminary pass", K::Read, true, 0, false, 0, 1, 1, 'y', 'n', 'y', 1, 'r', 0, false,
       'n', true},
      {"read, preliminary pass, action off", K::Read, true, 0, false, 0, 1, 1, 'y', 'n', 'n', 1,
       'r', 0, false, 'n', false},
      {"read not of the preliminary pass there", K::Read, true, 0, false, 0, 1, 1, 'n', 'n', 'y', 1,
       'r', 0, false, 'n', false},
      {"read again on pass 1", K::Read, false, 0, true, 1, 1, 1, 'y', 'n', 'y', 1, 'r', 0, false,
       'n', true},
      {"read not of the preliminary pass on pass 1", K::Read, false, 0, true, 1, 1, 1, 'n', 'n',
       'y', 1, 'r', 0, false, 'n', false},
      {"read on pass 1 of a later subinterval", K::Read, false, 0, true, 1, 2, 2, 'n', 'n', 'y', 1,
       'r', 0, false, 'n', true},
      {"read on pass 1, action off", K::Read, false, 0, true, 1, 1, 1, 'y', 'n', 'n', 1, 'r', 0,
       false, 'n', false},
      {"read outside the first solution", K::Read, false, 0, false, 2, 1, 1, 'y', 'n', 'y', 1, 'r',
       0, false, 'n', false},
      {"read of updated values there", K::Read, false, 0, false, 2, 1, 1, 'y', 'y', 'y', 1, 'r', 0,
       false, 'n', true},
      {"read in post-simulation pass 1", K::Read, false, 1, false, 1, 1, 1, 'n', 'n', 'y', 1, 'r',
       0, false, 'n', true},
      {"display, preliminary pass", K::Display, true, 0, false, 0, 1, 1, 'n', 'n', 'y', 0, 'r', 0,
       false, 'n', false},
      {"display on pass 1", K::Display, false, 0, true, 1, 1, 1, 'n', 'n', 'y', 0, 'r', 0, false,
       'n', true},
      {"display, action off", K::Display, false, 0, true, 1, 1, 1, 'n', 'n', 'n', 0, 'r', 0, false,
       'n', false},
      {"write on pass 1", K::Write, false, 0, true, 1, 1, 1, 'n', 'n', 'y', 2, 'r', 0, false, 'n',
       true},
      {"write, action off", K::Write, false, 0, true, 1, 1, 1, 'n', 'n', 'n', 2, 'r', 0, false, 'n',
       false},
      {"write to a file, preliminary pass", K::Write, true, 0, false, 0, 1, 1, 'n', 'n', 'y', 2,
       'r', 0, false, 'n', false},
      {"write to the terminal, preliminary pass", K::Write, true, 0, false, 0, 1, 1, 'n', 'n', 'y',
       -1, 'r', 0, false, 'n', true},
      {"write to the terminal, preliminary pass, off", K::Write, true, 0, false, 0, 1, 1, 'n', 'n',
       'n', -1, 'r', 0, false, 'n', false},
      {"write to the terminal, post-simulation pass 2", K::Write, false, 2, false, 1, 1, 1, 'n',
       'n', 'y', -1, 'r', 0, false, 'n', true},
      {"write to the terminal, post-simulation pass 1", K::Write, false, 1, false, 1, 1, 1, 'n',
       'n', 'y', -1, 'r', 0, false, 'n', false},
      {"all sets on the first pass", K::Write, false, 0, true, 1, 1, 1, 'n', 'n', 'n', 2, 'S', 0,
       false, 'n', true},
      {"all sets on a later subinterval", K::Write, false, 0, true, 1, 2, 2, 'n', 'n', 'y', 2, 'S',
       0, false, 'n', false},
      {"all sets in post-simulation pass 3", K::Write, false, 3, false, 1, 1, 1, 'n', 'n', 'y', 2,
       'S', 0, false, 'n', true},
      {"update-mode write", K::Write, false, 0, false, 2, 1, 1, 'n', 'n', 'y', 2, 'r', 1, true, 'n',
       true},
      {"update-mode write, post-simulation coefficient", K::Write, false, 0, false, 2, 1, 1, 'n',
       'n', 'y', 2, 'r', 1, true, 'y', false},
      {"update-mode write without writes", K::Write, false, 0, false, 2, 1, 1, 'n', 'n', 'y', 2,
       'r', 1, false, 'n', false},
  };
  for (const Case& c : cases) {
    // A new rule and call for each row, so that nothing carries over from the row before.
    kv::StatementRule r;
    r.kind = c.kind;
    r.PREPAS = c.prepas;
    r.UPDFLG = c.updflg;
    r.DOIG = c.doig;
    r.FLNO = c.flno;
    r.CSTP = c.cstp;
    r.UPDMOD = c.updmod;
    r.CSPOSTSIM = c.cspostsim;
    kv::StatementCall call;
    call.FIRSTP = c.firstp;
    call.PASSNO = c.passno;
    call.SUBNO = c.subno;
    call.SUBNO2 = c.subno2;
    call.DOWR = c.dowr;
    EXPECT_EQ(kv::statement_runs(r, call, c.prelim, c.postsim), c.runs) << c.what;
  }
}

class Frame : public Executor {
 protected:
  // One statement of every kind of record.
  std::vector<Rec> every_kind() {
    // Together these make 24 records: 2 for statement 1, 4 for the "wm" statement with its mapping
    // record, and 3 for each of the other six. The third record is an element or subset record for
    // a read or display and a long name for a write, even an empty one. The action numbers 1 to 8
    // follow the order of the statements.
    return {
        {.kind = "rd", .ignum = 1, .csno = 1, .argset = {1, 2}, .csname = "V"},
        {.kind = "rd",
         .ignum = 2,
         .actp = 'c',
         .csno = 1,
         .argset = {1, 2},
         .csname = "V",
         .ieint = {0, 2}},
        {.kind = "rd",
         .ignum = 3,
         .actp = 'S',
         .csno = 1,
         .argset = {1, 2},
         .csname = "V",
         .argsub = {3, 2},
         .nssmap = {1, 0},
         .mpsk = {1}},
        {.kind = "wr",
         .ignum = 4,
         .csno = 1,
         .argset = {1, 2},
         .flno = 2,
         .csname = "V",
         .longname = "some long name"},
        {.kind = "wm",
         .ignum = 5,
         .wmkind = 'c',
         .mpcsno = 4,
         .mpname = "MAP",
         .mpdom = 1,
         .mprng = 2,
         .csno = 4,
         .argset = {1},
         .flno = 2,
         .cstp = 'i',
         .csname = "M"},
        {.kind = "ds",
         .ignum = 6,
         .actp = 'c',
         .csno = 1,
         .argset = {1, 2},
         .csname = "V",
         .ieint = {1, 0}},
        {.kind = "wr",
         .ignum = 7,
         .csno = -1,
         .flno = 2,
         .flkind = 't',
         .cstp = 's',
         .csname = "COM"},
        {.kind = "wr", .ignum = 8, .csno = -1, .flno = 2, .cstp = 'S'},
    };
  }
};

// Nothing may be carried out here, so the proof of correct reading lies in the sequence: a record
// too many or too few would upset the kind, the status or the end of file found by a later call.
TEST_F(Frame, StatementsNotCarriedOutConsumeExactlyTheirRecords) {
  struct Pass {
    const char* what;
    bool prelim;
    int postsim;
    int subno2;
  };
  // Pass 1 of the first subinterval is left out on purpose: statement 8 has CSTP 'S' and would run
  // there even with its action off.
  const Pass passes[] = {{"preliminary pass", true, 0, 1},
                         {"pass 1 of a later subinterval", false, 0, 2},
                         {"post-simulation pass 1", false, 1, 1},
                         {"post-simulation pass 2", false, 2, 1}};
  auto& m5 = run.mod<kv::RVINC5>();
  // DOIG is indexed by action number, so this switches off all eight statements.
  for (int i = 1; i <= 8; ++i) m5.DOIG(i) = 'n';
  for (const Pass& p : passes) {
    // Writes the file afresh and reopens it, so every pass starts at the first record.
    statements(every_kind());
    preliminary(p.prelim);
    // preliminary() leaves POSTSIMPASS alone, so it is set for each pass, 0 included, to replace
    // the value of the pass before.
    run.mod<kv::QGPROGM>().POSTSIMPASS = p.postsim;
    call.SUBNO = call.SUBNO2 = p.subno2;
    // With echo on, an empty result from next() shows that a skipped statement prints nothing, and
    // not merely that echo was off.
    call.ECHO1 = true;
    // True for the "wr" and "wm" statements, which are numbers 4, 5, 7 and 8. ISWR has to be right
    // even though the statement is not carried out.
    const std::vector<bool> write = {false, false, false, true, true, false, true, true};
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(next(), "") << p.what << ", statement " << k + 1;  // nothing echoed
      ASSERT_FALSE(st.error()) << p.what << out.str();
      EXPECT_EQ(call.ISWR, write[static_cast<size_t>(k)]) << p.what << k + 1;
    }
    // The action number of the last write, which is also the last statement.
    EXPECT_EQ(call.WRIGNO, 8);
    // V still holds its initial zero, so no read has stored a value.
    EXPECT_EQ(real(1)(1, 1), 0.0f) << p.what;
    // The next call finds the end of the file where a statement should be.
    const std::string t = next();
    EXPECT_EQ(st.trim(), "E--END OF FILE DURING READ") << p.what;
    EXPECT_NE(t.find("(ERROR RETURN FROM ROUTINE: QGSCRS)"), std::string::npos);
    // The end-of-file error is expected; left in place it would fail the status check of the next
    // pass.
    st.clear();
  }
}

// With NSTMT at 0 the executor must not touch the file. The file is empty, so an attempt to read
// it would end in an error instead of keeping the earlier warning.
TEST_F(Frame, NoStatementsAsked) {
  statements({});
  call.NSTMT = 0;
  st.set("W-kept");
  EXPECT_EQ(next(), "");
  EXPECT_EQ(st.trim(), "W-kept");
}

// A refused statement must give its exact status and leave V unchanged. Most of the damage is a
// number out of range in a record that is otherwise complete.
TEST_F(Frame, DamagedRecordsAreRefused) {
  struct Case {
    const char* what;
    Rec rec;
    const char* status;
  };
  // The limits come from the test model. Set 9 does not exist among three sets, element 4 is
  // beyond COM's 3, and map 7 is beyond the single subset. COM with 3 elements cannot be a subset
  // of REG with 2. In the 61-step case NSSMAP agrees with the number of steps, so just the size is
  // at fault; in the step-count case NSSMAP adds up to 1 while two steps are stored.
  const Case cases[] = {
      {"ten arguments", {.argset = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, "E-Bad statement record"},
      {"long name of 71 characters",
       {.kind = "wr", .argset = {1, 2}, .flno = 2, .longname = std::string(71, 'x')},
       "E-Bad statement record"},
      {"action number 0", {.ignum = 0, .argset = {1, 2}}, "E-Bad statement record"},
      {"action number beyond the list", {.ignum = 41, .argset = {1, 2}}, "E-Bad statement record"},
      {"set number of no set", {.argset = {1, 9}}, "E-Bad statement record"},
      {"element beyond its set",
       {.actp = 'c', .argset = {1, 2}, .ieint = {4, 0}},
       "E-Bad statement record"},
      {"negative element",
       {.actp = 'c', .argset = {1, 2}, .ieint = {-1, 0}},
       "E-Bad statement record"},
      {"map of no subset",
       {.actp = 'S', .argset = {1, 2}, .argsub = {3, 2}, .nssmap = {1, 0}, .mpsk = {7}},
       "E-Bad statement record"},
      {"subset larger than its set",
       {.actp = 'S', .argset = {2, 2}, .argsub = {1, 2}, .nssmap = {0, 0}},
       "E-Bad statement record"},
      {"61 map steps",
       {.actp = 'S',
        .argset = {1, 2},
        .argsub = {3, 2},
        .nssmap = {61, 0},
        .mpsk = std::vector<int>(61, 1)},
       "E-MXMPSK too small"},
      {"element with maps",
       {.actp = 'S',
        .argset = {1, 2},
        .ieint = {1, 0},
        .argsub = {3, 2},
        .nssmap = {1, 0},
        .mpsk = {1}},
       "E-IEINT,NSSMAP error"},
      {"step count not the sum",
       {.actp = 'S', .argset = {1, 2}, .argsub = {3, 2}, .nssmap = {1, 0}, .mpsk = {1, 1}},
       "E--TYPE: 1  POSITION: 123"},
      {"unknown kind", {.kind = "xx", .argset = {1, 2}}, "E-Unexpected IGTYPE"},
      {"unknown part", {.actp = 'q', .argset = {1, 2}}, "E-Unexpected ACTP"},
  };
  run.mod<kv::QGPROGM>().OPTS.checkOnRead = "nnnn";
  for (const Case& c : cases) {
    // A copy, because the table is constant and the coefficient name still has to be filled in.
    Rec r = c.rec;
    r.csname = "V";
    statements({r});
    // Cleared so that the status checked below belongs to this case.
    st.clear();
    next();
    EXPECT_EQ(st.trim(), c.status) << c.what;
    EXPECT_EQ(real(1)(1, 1), 0.0f) << c.what;
  }
}

// The records are built by hand because write_rec writes complete ones. The status differs both
// from that of a bad value and from that of a file that ends between statements.
TEST_F(Frame, ShortRecordIsAReadError) {
  kv::fl_close(run, kStmtUnit);
  open_new(kStmtUnit, "stmts.axs");
  kv::PayloadOut o;
  o.blanks(4);
  o.text("rd", 2);
  o.int4(1);
  exectest::put_rec(run, kStmtUnit, o);
  o.clear();
  o.blanks(4);
  o.text("s", 1);
  o.int4(1);
  // The record stops after 4 + 1 + 4 + 4 = 13 bytes, while a count of 2 calls for two more 4-byte
  // set numbers.
  o.int4(2);  // two arguments announced, the record ends here
  exectest::put_rec(run, kStmtUnit, o);
  kv::fl_close(run, kStmtUnit);
  // Reopened so that reading starts at the intact first record and meets the short one second.
  open_old(kStmtUnit, "stmts.axs");
  next();
  EXPECT_EQ(st.trim(), "E-Read error");
}

}  // namespace
