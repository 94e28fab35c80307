// The model's logical data files: which actual file stands behind each
// logical name in each version, whether it is open, and on which unit.
//
// Tables (module RVINC5): AFN(i,j) the actual name of logical file i in
// version j (1 the file itself, 2 its updated version, 3..9 intermediate
// and temporary versions of a simulation), AFS(i,j) its status:
//   'n' not open, 'r' open for reading on RDUN, 'w' open for writing on
//   WRUN, 'd' written and closed but not final, 'k' closed and kept.
// Row NUMFL+1 holds the extra file of updated terminal and FORMULA(INITIAL)
// data of a simulation.
//
//   QGIAFS(run, st)                 every status 'n', no temporary copies
//   QGOADF(run, settings, idline, st)   names the logical files, checks the
//                                   original files and creates the new ones
//   QGNTDS(run, dispflag, dispname, displen, st)   the Display file must not
//                                   share a name with a data file
//   QGCFN(run, mmnfl, afn, i, j, st)    AFN(i,j) must be set
//   QGCOFL(...)                     reopens version j of file i on a unit
//   reopen_data_file(run, i, j, use, form, recl, st)   QGCFN, then QGCOFL
//                                   unless the file is open there already
//   QGCDF(run, phase, settings, st) closes what is open after the passes
//   QGCDFE(run, ownunits, units, st)    deletes temporary copies; after an
//                                   error keeps the new files with a notice
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/table_types.hpp"

namespace kv {

// The open-file state of the logical data files, kept for the main program
// and passed to every routine that opens or closes a data file.
struct QGLFST {
  int RDUN = 0;          // unit on which data files are read ("RDUN")
  int WRUN = 0;          // unit on which data files are written ("WRUN")
  int LFNORD = 0;        // logical file open on RDUN, 0 for none
  int LFNOWR = 0;        // logical file open on WRUN, 0 for none
  char LFFOWR = ' ';     // form of the file on WRUN: 'h', 't', blank for none
  int RDFSNO = 1;        // version in which files are read in this pass
  int WRFSNO = 1;        // version in which files are written in this pass
  int LFVSRD = 0;        // version of the file open on RDUN (0 for none)
  int LFVSWR = 0;        // version of the file open on WRUN (0 for none)
  int NUMFL = 0;         // the model's own logical files are 1..NUMFL
  int EXTIF = 0;         // nonzero: row NUMFL+1 holds the extra data's versions
  bool NAMED = false;    // QGIAFS has run: the closers may look at the tables
  FixedStr<512> FINAME;  // the updated FORMULA(INITIAL) file (no AFN row)
  // Files listed in the Report file so far ("Lfile n"); QGONDF starts it.
  int NIOU = 0;
};

// What the main program tells QGOADF and QGCDF about the run.
struct DataFileRun {
  int USOEBC = 0;   // the run starts from existing Equations and BCV files
  int DOWR = 1;     // WRITE statements are carried out
  int UPDATE = 0;   // the model's updates are carried out
  int DOUD = 0;     // updated data are written
  int PGDSIM = 0;   // the model can simulate
  int TERMRD = 0;   // the model reads data at the terminal
  int FIMODEL = 0;  // the model has updated FORMULA(INITIAL) data
  int FIUPD = 0;    // those values are updated in this run (in and out)
  FixedStr<6> METHOD;
  int NMSTSL = 1;   // number of multi-step solutions
  int MSTSL1 = 1;   // steps of the first
  int NSUBINT = 1;  // number of subintervals
  int AUTOACC = 0;  // automatic accuracy
  int LOWMEM = 0;   // generated with a low-memory option (versions 3, 4)
  int DOPS1 = 0;    // post-simulation pass 1 will be run
  // QGCDF only.
  int APPROX = 0;  // approximate run of a model with complementarities
  int EFLAG = 0;   // the flag of phase "e"
  int SUBINT = 1;  // the current subinterval
};

// How a logical file is reopened.
enum class DataUse { Read, Write };

void QGIAFS(Run& run, Status& st);
void QGOADF(Run& run, DataFileRun& r, Text idline, Status& st);
void QGNTDS(Run& run, bool dispflag, Text dispname, int displen, Status& st);

void QGCFN(Run& run, int mmnfl, const TArray<512>& afn, int i, int j, Status& st);
// lfno / lfvs: the logical file and version open on the unit (in and out);
// curform: the form of the file open on the write unit (writes only).
void QGCOFL(Run& run, Text name, int unit, int& lfno, int& lfvs, char curform, DataUse use,
            char form, int i, int j, int mmnfl, CArray& afs, int recl, Status& st);
void reopen_data_file(Run& run, int i, int j, DataUse use, char form, int recl, Status& st);

void QGCDF(Run& run, char phase, const DataFileRun& r, Status& st);
// units: the four units of the intermediate versions (simulations only).
void QGCDFE(Run& run, bool ownunits, const int units[4], Status& st);

// The names under which the original files will be read, as the Command
// file and the model give them (nothing is taken or opened). QGONDF checks
// its own outputs against them before it creates anything.
struct InputName {
  int file;          // logical file number
  std::string name;  // the actual name, "<cmf>" replaced
};
void planned_input_names(Run& run, std::vector<InputName>& names, Status& st);
// Fails, naming both, when the output name is that of an input of the run
// (an original data file, or a file the run has opened for reading).
// tr: the caller's trace, which gets the failure.
class Trace;
void refuse_output_over_input(Run& run, Text kind, Text outname,
                              const std::vector<InputName>& inputs, Trace& tr, Status& st);

}  // namespace kv
