// The working state of one READ, WRITE or DISPLAY statement inside the
// executor, and the roads that carry it out. Only the executor's own files
// include this header.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "includes/statement_executor.hpp"
#include "modelfiles/data_files.hpp"
#include "output/subset_transfers.hpp"

namespace kv::scrs {

inline constexpr int kMaxMapSteps = 60;  // MXMPSK

// The statement's records and what the executor derives from them.
struct Stmt {
  // Tag record.
  FixedStr<2> IGTYPE;
  int IGNUM = 0;
  // Mapping record (tag "wm").
  char WMKIND = ' ';
  int MPCSNO = 0;
  FixedStr<12> MPNAME;
  int MPDOM = 0, MPRNG = 0;
  // Data record.
  char ACTP = ' ';
  int CSNO = 0;
  int NARGS = 0;
  int ARGSET[7] = {};
  int FLNO = 0, NWFLNO = 0;
  char FLKIND = ' ';
  FixedStr<4> HEADER, XHEADR;
  int LNGLEN = 0;
  char CSTP = ' ';
  int CSOW = 0;
  FixedStr<15> CSNAME;
  int UPDMOD = 0;
  char PREPAS = ' ';
  FixedStr<3> TXOO;
  char SEPAR = ' ';
  int READNO = 0;
  char UPDFLG = ' ';
  FixedStr<80> STLABL;
  int ISVAR = 0;
  char OPTRD = ' ';
  // Long-name record (WRITEs).
  FixedStr<70> LONGNM;
  bool LNBLANK = false;
  // Element or subset record.
  int IEINT[7] = {};
  int ARGSUB[7] = {};
  int NSSMAP[7] = {};
  int NMPSK = 0;
  int32_t MPSK[kMaxMapSteps] = {};

  // Derived.
  bool READ = false, DISPLAY = false, WRITE = false, MAPWR = false;
  bool NEGCS = false;   // DISPLAY of a variable
  bool TERMRD = false;  // READ from the terminal
  int PRTSET[7] = {};
  FixedStr<12> DNAME;
  char LBLSEP = ',';
  int64_t CSSIZE = 0;
  int64_t NPART = 1;
  int DIMEXT[7] = {1, 1, 1, 1, 1, 1, 1};
  int PRTEXT[7] = {1, 1, 1, 1, 1, 1, 1};
  int PRTFST[7] = {1, 1, 1, 1, 1, 1, 1};
  int ELEMNO[7] = {};
  char FLFORM = 't';
  int TXUNIT = 0;
  char RWMODE = 'r';
  int READUN = 0;       // the read unit of this statement (RDUN or the RDT file)
  int WRCOL = 1;        // the version (column of AFN) a WRITE writes
  int TXRECL = 0;       // record length handed to the text writers
  bool filled = false;  // the READ has filled the memory image
  bool ended = false;   // the road ended the statement early (nothing read)
  bool copied_in = false;
  // The value area is the model's own array (no copy into the generic
  // memory and none back).
  bool inplace = false;
  int64_t VALPOS = 1;
  float* rvals = nullptr;    // the value area of a real coefficient
  int32_t* ivals = nullptr;  // of an integer coefficient
  FixedStr<4> CRSET;
  // Log state kept around a terminal READ.
  bool logswitched = false;
  char logmode = 'n';
  int logunit = 0;

  // The part of the coefficient the statement reads or writes.
  Section7 part() const { return Section7{DIMEXT, PRTFST, PRTEXT}; }
  // The subset map steps of its arguments.
  SubsetSteps map_steps() const { return SubsetSteps{NSSMAP, kMaxMapSteps, MPSK}; }
};

// The open-file state of the logical data files: the read and write units,
// the files open on them, the versions read and written, NUMFL.
inline QGLFST& files(Run& run) { return run.mod<QGLFST>(); }

// The pieces of the frame the roads share.
bool is_variable(const Stmt& s);
bool prelim_pass(Run& run);
// Whether the statement's file road writes to the terminal.
inline bool to_terminal(const Stmt& s) { return s.FLFORM == 't' && s.TXUNIT == 0; }

// The READ road (prepares the file, reads into the value area).
void read_open(Run& run, StatementCall& call, Stmt& s, Status& st);
void read_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);
void read_bookkeeping(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);
// The WRITE and DISPLAY roads.
void write_names(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);
void write_open(Run& run, StatementCall& call, Stmt& s, Status& st);
void write_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);
void set_element_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);
// The later-step READ of simulations (values from the updated memory).
void later_step_read(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);
// Value area of the coefficient for the roads of "r" and "i": the position
// check of the frame; false after an error.
bool fix_value_area(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);

// Calls into the file openers and the text, GAMS and Display writers,
// each in one place.
// QGCFN, then QGCOFL on the read or write unit (type 'r' or 'w').
void reopen_file(Run& run, StatementCall& call, char type, char form, int flno, int version,
                 int reclen, Status& st);
// RWR7TX / RWI2TX on TXUNIT: the real or integer values in place (inplace:
// the coefficient's array with DIMEXT and PRTFST) or as a vector of the
// part (PRTEXT); done is false when the reader or writer gave up.
void text_real(Run& run, StatementCall& call, Stmt& s, float* vals, bool inplace, bool& done,
               Status& st);
void text_int(Run& run, StatementCall& call, Stmt& s, int32_t* vals, bool inplace, bool& done,
              Status& st);
void text_comments(Run& run, StatementCall& call, Stmt& s, Status& st);  // QGHWCT
void display_values(Run& run, StatementCall& call, Stmt& s, const float* rv, const int32_t* iv,
                    bool inplace, Status& st);                                     // QGDSP
void gams_values(Run& run, StatementCall& call, Stmt& s, Status& st);              // QGWRIG
void set_elements(Run& run, StatementCall& call, Stmt& s, int unit, Status& st);   // QGWSE
void all_sets(Run& run, StatementCall& call, Stmt& s, Status& st);                 // QGWASE
void mapping_text(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st);  // WRMPTX
// KVSES2: "(" members ")" with ":" between them, into text.
void element_tuple(Run& run, Stmt& s, FixedStr<70>& text, int& len, Status& st);

}  // namespace kv::scrs
