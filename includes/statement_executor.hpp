// The executor of the model's READ, WRITE and DISPLAY statements (QGSCRS):
// each call takes the next statement's records from the statement file
// (the Auxiliary Statement file or the extra-statements file), decides
// whether the statement runs on this pass, and carries it out between the
// coefficient (through the model's copy procedures and the generic
// memory) and a header-array file, a text or GAMS file, the terminal or
// the Display file.
//
// A statement that does not run on a pass still consumes exactly its
// records, so that the statement file stays in step with the statement
// routines.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Looks through the statement records that follow the current position of
// unit axsun, which is then put back there, and notes in SSALCK the READs
// that must find their header: every READ that is not optional. Nothing is
// noted when the records cannot be read.
void note_required_reads(Run& run, int axsun);

// What the caller hands the executor: the arguments of the original's
// call (their positions in a comment) and the main program's pass state it
// reads. Fields marked in/out are written back; the caller keeps them
// between calls. The data files' units, the files open on them and the
// versions read and written are the open-file state QGLFST.
struct StatementCall {
  FixedStr<2> CALLER{"qg"};  // 1: "qg" or "rv"
  int NSTMT = 1;             // 2: statements to carry out
  bool FIRSTP = false;       // 3: pass 1 of the first multi-step solution
  bool DOWR = false;         // 5: WRITEs carried out (update-mode writes)
  bool XHFLAG = false;       // 6: text READs take their data from XHEADR
  bool ECHO1 = false;        // 7: echo lines
  int STMTUN = 0;            // 8: statement file
  int DSPUN = 0;             // 11: Display file
  int CWKUN = 0;             // 12: direct-access copy work file
  int DSPWID = 80;           // 26: Display-file width
  int DSPLEN = 58;           // 27: Display-file page length
  int DSPDEC = 6;            // 28: Display-file decimals
  int MMRLR = 8000;          // 29: real values per header-array data record
  int CPRECL = 0;            // 30: record length of the copy work file
  int PASSNO = 0;            // 31: current pass (0 the preliminary pass)
  int LASTPS = 1;            // 32: last pass
  int SUBNO = 1;             // 33: current subinterval
  int SUBNO2 = 1;            // 34: the same, as the outer loop keeps it
  int NSUBS = 1;             // 35: subintervals
  FixedStr<3> TRMOO{"row"};  // 38: text order of terminal writes
  bool UCSHM = false;        // 42: must be false
  bool DSPNEWPAGE = false;   // 52: new Display page for each coefficient
  bool DSPNOIDENT = false;   // 53: no messages on identical rows
  bool DSPROWS1 = true;      // 54: one-dimensional arrays as rows
  bool TXOPTN = false;       // 57: no element labels on text files
  bool UPDOPT = false;       // 65: option of update-mode writes
  bool ISWR = false;         // 66 out: the statement just read is a WRITE
  int WRIGNO = 0;            // 67 out: its action number
  // Not of the original call: for the statements of the model's own
  // routines, which slice of its slice families coefficient csno is (set:
  // the sliced set, k: the slice; false for no slice). A WRITE of a slice
  // names there the element its slice holds in place of the "%e" of its
  // long name. Unset for every other caller: the long name stands.
  bool (*SLICEOF)(int csno, int& set, int& k) = nullptr;

  // Pass state of the main program beyond what the executor reads itself
  // (the preliminary pass and the post-simulation pass from QGPROGM, the
  // argument sizes flag and the used places of RCMEM and ICMEM from QGPASS,
  // the run's check-on-read setting from its options).
  int RDTUN = 0;         // RDT file of terminal READs
  int RVUSEDPS[2] = {};  // caller "rv": used places of RCMEMPS, ICMEMPS
};

void QGSCRS(Run& run, StatementCall& call, Status& st);

// The model's hook that copies coefficient csno into the updated-values
// memory (UCMEM of RVINC7) when a READ or WRITE keeps its updated values.
// The models of this project keep none of their own: the hook is unset and
// SSCTU changes nothing and never fails.
struct SSCTUM {
  void (*copy)(Run& run, int csno, Status& st) = nullptr;
};
void SSCTU(Run& run, int csno, Status& st);

// The Display file's page number and the lines used on its page, carried
// from one DISPLAY to the next.
struct QGDSPM {
  int PAGENO = 0;
  int NUSED = 0;
};

// Whether a statement runs on the current pass, from its records and the
// pass state (prelim: the preliminary pass is under way; postsim: the
// post-simulation pass, 0 none, 1, 2 or 3).
enum class StatementKind { Read, Write, Display };
struct StatementRule {
  StatementKind kind = StatementKind::Read;
  char PREPAS = 'y';     // READ also on the preliminary pass
  char UPDFLG = 'n';     // the coefficient has updated values
  int UPDMOD = 0;        // a write of updated values
  char CSTP = 'r';       // "S": a write of all sets' elements
  int FLNO = 1;          // -1: the terminal
  char DOIG = 'y';       // this pass's entry of the action list
  char CSPOSTSIM = 'n';  // the coefficient belongs to the post-simulation part
};
bool statement_runs(const StatementRule& r, const StatementCall& call, bool prelim, int postsim);

}  // namespace kv
