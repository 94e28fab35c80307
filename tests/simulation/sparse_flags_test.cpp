// VOIFLG: the lines and status of each flag of the sparse-matrix routines,
// word for word, and the refusal of unknown routine, calculation and caller
// codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/warning_counter.hpp"
#include "simulation/sparse_flags.hpp"
#include "tests/hafile/ha_fixture.hpp"

namespace {

// Terminal lines as written: each after the one-blank terminal margin.
std::string lines(std::initializer_list<const char*> ls) {
  // Each argument becomes one output line: a blank in front, a newline behind. An argument of " "
  // therefore stands for a line of two blanks, not an empty one, and an empty list gives "", the
  // text expected where no flag is set.
  std::string s;
  for (const char* l : ls) s += std::string(" ") + l + "\n";
  return s;
}

// One call of VOIFLG with the text and status it must give. The rows fill the fields by position,
// so a field added or moved here has to be added or moved in every row of cases().
struct FlagCase {
  const char* name;
  // Decides the advice after a shortage of space: the qg rows for such a flag end with the lines
  // on editing or rerunning QORDA, the rv and vo rows do not.
  const char* caller;
  const char* whichr;
  // The flag of the ma28a rows. The ma48 rows leave it 0 and carry their flag in info[0].
  int iflag;
  // INFO(k) is info[k - 1], and the figures in the text are taken from it: 7 in INFO(10) is the
  // structural rank, 41 in INFO(5) the numerical rank, 5000 in INFO(4) the size ma48b needs and
  // 777 in INFO(3) the size ma48a needs. A rank of -1 leaves the rank's line out. The ma28a rows
  // pass an empty vector.
  std::vector<int> info;
  // "m" adds the sentence on later steps of a multi-step calculation when ma48b is short of space.
  const char* calctp;
  // Compared in pairs for ma28a, size1 with need1 and size2 with need2, and only a size below its
  // need is named. With 900 and 50 held against 100 and 60 needed, the text speaks of the second
  // alone, "from its present value of 50 to 60"; with 900 and 800 against 100 and 100 it names
  // neither.
  int size1, size2, need1, need2;
  std::string out;
  // The status without surrounding blanks, "" when no flag is set. In the flagged rows the same
  // words close the expected text in parentheses, so a change of wording has to be made in both
  // places.
  const char* status;
};

// Stands just before the closing status line in the text of each error. Its two leading blanks are
// its own; lines() puts the margin's blank before them.
const char* kTrace = "  (ERROR RETURN FROM ROUTINE: VOIFLG)";

std::vector<FlagCase> cases() {
  const std::vector<int> none;
  return {
      {"ma48a structurally singular",
       "qg",
       "ma48a",
       0,
       {-4, 0, 0, 0, 0, 0, 0, 0, 0, 7},
       "1",
       0,
       0,
       0,
       0,
       lines({" ", "  %% Left-hand-side matrix is STRUCTURALLY singular.",
              "   This indicates that either the exogenous/endogenous split is not",
              "    appropriate or else there is an error in the model implementation.",
              "   (Structural rank is 7.)", " ", kTrace, "  (E-LHS structurally singular)"}),
       "E-LHS structurally singular"},
      {"ma28a structurally singular", "vo", "ma28a", -1, none, "m", 0, 0, 0, 0,
       lines({" ", "  %% Left-hand-side matrix is STRUCTURALLY singular.",
              "   This indicates that either the exogenous/endogenous split is not",
              "    appropriate or else there is an error in the model implementation.", " ", kTrace,
              "  (E-LHS structurally singular)"}),
       "E-LHS structurally singular"},
      {"ma48b numerically singular",
       "qg",
       "ma48b",
       0,
       {2, 0, 0, 0, 41},
       "1",
       0,
       0,
       0,
       0,
       lines({" ", "  %% Left-hand-side matrix is NUMERICALLY singular.",
              "  (Numerical rank seems to be 41.)", " ", kTrace, "  (E-LHS numerically singular)"}),
       "E-LHS numerically singular"},
      {"ma48b numerically singular, rank not known",
       "qg",
       "ma48b",
       0,
       {2, 0, 0, 0, -1},
       "1",
       0,
       0,
       0,
       0,
       lines({" ", "  %% Left-hand-side matrix is NUMERICALLY singular.", " ", kTrace,
              "  (E-LHS numerically singular)"}),
       "E-LHS numerically singular"},
      {"ma28a numerically singular", "rv", "ma28a", -2, none, "1", 0, 0, 0, 0,
       lines({" ", "  %% Left-hand-side matrix is NUMERICALLY singular.", " ", kTrace,
              "  (E-LHS numerically singular)"}),
       "E-LHS numerically singular"},
      {"ma48b too little space, multi-step, qg",
       "qg",
       "ma48b",
       0,
       {-3, 0, 0, 5000},
       "m",
       0,
       0,
       0,
       0,
       lines({" ", "  %% Not enough memory has been allocated to carry out",
              "    the LU decomposition of the left-hand-side matrix.",
              "    (INFO(1) returned from MA48B has the value -3.)", " ",
              "  The parameters LIRN and LICN",
              "   must be increased from their present value to 5000.",
              "  (Increasing to this value will ensure completion of the LU decomposition",
              "   for the current step of your multi-step calculation, but it may need to",
              "   be more for subsequent steps.)", " ",
              "  You should edit this QORDA-generated program to make this change or",
              "   rerun QORDA and choose Code option CDM to set the desired values.",
              "  In either case you must then recompile and relink",
              "   the program before running it again.", " ", kTrace, "  (E-Must increase LICN)"}),
       "E-Must increase LICN"},
      {"ma28a too little space, one step, rv", "rv", "ma28a", -5, none, "1", 900, 0, 1200, 0,
       lines({" ", "  %% Not enough memory has been allocated to carry out",
              "    the LU decomposition of the left-hand-side matrix.",
              "    (IFLAG returned from MA28A has the value -5.)", " ",
              "  The parameter LICN must be increased", "   from its present value of 900 to 1200.",
              " ", kTrace, "  (E-Must increase LICN)"}),
       "E-Must increase LICN"},
      {"ma48a too little space for the indices, vo",
       "vo",
       "ma48a",
       0,
       {-3, 0, 777},
       "1",
       0,
       0,
       0,
       0,
       lines({" ", "  %% Not enough memory has been allocated to carry out",
              "    the LU decomposition of the left-hand-side matrix.",
              "   (INFO(1) returned from MA48A has the value -3.)", " ",
              "  The parameters LIRN and LICN",
              "   must be increased from their present value to 777.",
              "  However the value 777 may not be large enough to ensure completion of",
              "   the LU decomposition, so we suggest using a larger value if possible.", " ",
              kTrace, "  (E-Must increase LICN and/or LIRN)"}),
       "E-Must increase LICN and/or LIRN"},
      {"ma28a -4, both sizes large enough, qg", "qg", "ma28a", -4, none, "1", 900, 800, 100, 100,
       lines({" ", "  You should edit this QORDA-generated program to make this change or",
              "   rerun QORDA and choose Code option CDM to set the desired values.",
              "  In either case you must then recompile and relink",
              "   the program before running it again.", " ", kTrace,
              "  (E-Must increase LICN and/or LIRN)"}),
       "E-Must increase LICN and/or LIRN"},
      {"ma28a -3, second size too small", "vo", "ma28a", -3, none, "1", 900, 50, 100, 60,
       lines({" ", "  %% Not enough memory has been allocated to carry out",
              "    the LU decomposition of the left-hand-side matrix.",
              "   (IFLAG returned from MA28A has the value -3.)", " ",
              "  The parameter LIRN must be increased", "   from its present value of 50 to 60.",
              "  However the value 60 may not be large enough to ensure completion of",
              "   the LU decomposition, so we suggest using a larger value if possible.", " ",
              kTrace, "  (E-Must increase LICN and/or LIRN)"}),
       "E-Must increase LICN and/or LIRN"},
      {"other MA28A flag", "qg", "ma28a", -7, none, "1", 0, 0, 0, 0,
       lines({" ", "  After call to MA28A, IFLAG = -7.", " ", kTrace,
              "  (E--Problem detected in MA28A)"}),
       "E--Problem detected in MA28A"},
      // A value that is not finite, in the matrix or in the solution.
      {"ma28a entry not finite", "qg", "ma28a", -9, none, "1", 0, 0, 0, 0,
       lines({" ", "  %% Left-hand-side matrix holds a value that is not finite.", " ", kTrace,
              "  (E-LHS matrix value not finite)"}),
       "E-LHS matrix value not finite"},
      {"ma48b entry not finite",
       "vo",
       "ma48b",
       0,
       {-9},
       "m",
       0,
       0,
       0,
       0,
       lines({" ", "  %% Left-hand-side matrix holds a value that is not finite.", " ", kTrace,
              "  (E-LHS matrix value not finite)"}),
       "E-LHS matrix value not finite"},
      {"ma48c solution not finite",
       " ",
       "ma48c",
       0,
       {-9},
       " ",
       0,
       0,
       0,
       0,
       lines({" ", "  After call to MA48C, the solution is not finite.", " ", kTrace,
              "  (E--Problem detected in MA48C)"}),
       "E--Problem detected in MA48C"},
      {"other MA48B flag",
       "qg",
       "ma48b",
       0,
       {-7},
       "1",
       0,
       0,
       0,
       0,
       lines({" ", "  After call to ma48b, INFO(1) = -7.", " ", kTrace,
              "  (E--Problem detected in MA48A/MA48B)"}),
       "E--Problem detected in MA48A/MA48B"},
      {"MA48A without a flag", "qg", "ma48a", 0, {0}, "1", 0, 0, 0, 0, "", ""},
      {"MA28A without a flag", "qg", "ma28a", 0, none, "m", 0, 0, 0, 0, "", ""},
      {"MA48C without a flag", "??", "ma48c", 0, {0}, "?", 0, 0, 0, 0, "", ""},
      {"other MA48C flag, codes not checked",
       "xx",
       "ma48c",
       0,
       {-1},
       "z",
       0,
       0,
       0,
       0,
       lines({" ", "  After call to MA48C, INFO(1) = -1.", " ", kTrace,
              "  (E--Problem detected in MA48C)"}),
       "E--Problem detected in MA48C"},
  };
}

// Adds nothing to the base, which brings the run and the captured output the tests use; it gives
// them a suite of their own. GoogleTest builds a new fixture object for each test.
class Flags : public hatest::HaFile {};

TEST_F(Flags, LinesAndStatusOfEachFlag) {
  for (const FlagCase& k : cases()) {
    SCOPED_TRACE(k.name);
    // Emptied for each row, since the whole text is compared and the lines of earlier rows would
    // otherwise stand in front.
    out.str("");
    // A new status for each row, so that the rows expecting "" are not handed the message of the
    // row before.
    kv::Status s;
    kv::VOIFLG(run, k.caller, k.whichr, k.iflag, k.info, k.calctp, k.size1, "LICN", k.size2, "LIRN",
               k.need1, k.need2, s);
    // Compares the complete text, so a missing blank, an extra line or a changed order fails as
    // well as a wrong word.
    EXPECT_EQ(out.str(), k.out);
    EXPECT_EQ(s.trim(), k.status);
  }
  // Starts at a value no count can have: the 0 expected below must have been written by KVWRN. It
  // covers all the rows together, as they share one run, and shows that errors are not counted as
  // warnings.
  int warnings = -1;
  kv::KVWRN(run, "hm", warnings);
  EXPECT_EQ(warnings, 0);
}

TEST_F(Flags, NonConvergenceOfMa48cIsAWarningCountedEachTime) {
  // A single element is enough here: the expected text and status draw on no figure beyond
  // INFO(1).
  const int info[] = {-8};
  // Unlike the errors' text, a warning's has neither the trace line nor the status in parentheses
  // at its end.
  const std::string block =
      lines({" ", " %%WARNING. Iterative refinement in MA48C has not converged.",
             "   The LHS matrix may be very ill-conditioned."});
  // The output is deliberately not emptied between the two calls, so that the text expected after
  // them is the block twice: a warning printed only the first time would fail.
  for (int k = 1; k <= 2; ++k) {
    // Blank caller and calculation codes are accepted, as ma48c has neither of them checked.
    kv::VOIFLG(run, " ", "ma48c", 0, info, " ", 0, " ", 0, " ", 0, 0, st);
    EXPECT_EQ(st.trim(), "W-Iterative refinement in MA48C did not converge");
  }
  EXPECT_EQ(out.str(), block + block);
  int warnings = 0;
  kv::KVWRN(run, "hm", warnings);
  EXPECT_EQ(warnings, 2);
}

TEST_F(Flags, UnknownCodesAreInternalErrors) {
  // Each refused row has exactly one wrong code, so its status tells which check caught it. An
  // empty status marks a row that must be accepted.
  struct Bad {
    const char *caller, *whichr, *calctp, *status;
  } bad[] = {
      {"qg", "ma99x", "1", "E-Unexpected WHICHR"},
      {"qg", "ma48c ", "1", ""},  // the name's trailing blanks do not count
      {"qg", "ma48a", "x", "E-Unexpected CALCTP"},
      {"zz", "ma28a", "m", "E-Unexpected CALLER"},
  };
  // No flag is set, so a status other than "" can come only from the check of the codes.
  const int info[] = {0};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.whichr);
    out.str("");
    kv::Status s;
    kv::VOIFLG(run, b.caller, b.whichr, 0, info, b.calctp, 0, " ", 0, " ", 0, 0, s);
    EXPECT_EQ(s.trim(), b.status);
    // Both sides are truth values: the fatal-error text must appear exactly when a status is
    // expected. *b.status is the first character, which is 0 for "", so the accepted row also
    // fails if that text is printed.
    EXPECT_EQ(out.str().find("A fatal error has occurred") != std::string::npos, *b.status != 0);
  }
}

}  // namespace
