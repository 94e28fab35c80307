// The steps of QGONDF, one file each, and what they share.
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"

namespace kv {

// What QGONDF works out once and its steps read.
struct RunFileWork {
  bool cmf = false;
  bool recovery = false;
  bool rootknown = false;
  FixedStr<512> CMROOT;
  // Suffixes by codeword, with their lengths.
  FixedStr<20> EQSUF, SMDSUF, STPSUF, BCVSUF, SLNSUF, XACSUF, CWKSUF, EWKSUF, UWKSUF, SWKSUF,
      PWKSUF, DWKSUF, IWKSUF;
  int LEQSUF = 0, LSMDSUF = 0, LSTPSUF = 0, LBCVSUF = 0, LSLNSUF = 0, LXACSUF = 0, LCWKSUF = 0,
      LEWKSUF = 0, LUWKSUF = 0, LSWKSUF = 0, LPWKSUF = 0, LDWKSUF = 0, LIWKSUF = 0;
  // The names of the original data files, for the checks made before an
  // output file is created.
  std::vector<InputName> inputs;

  // The Solution root: the Solution name less its suffix.
  std::string solution_root(const QGRUNF& f) const;
};

void solution_method_statements(Run& run, bool cmf, Trace& tr, Status& st);
void range_test_initial_statement(Run& run, Trace& tr, Status& st);
void equations_and_bcv_files(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr,
                             Status& st);
void solution_file(Run& run, RunFileWork& w, Text idline, Trace& tr, Status& st);
void coefficient_value_files(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr,
                             Status& st);
void extrapolation_and_work_files(Run& run, RunFileWork& w, Trace& tr, Status& st);
void display_file(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr, Status& st);

// The file name given by the single statement beginning with key (the
// value at word number word), "<cmf>" replaced; false when there is none.
bool statement_file_name(Run& run, const RunFileWork& w, Text key, int word, FixedStr<512>& name,
                         Status& st);
// A y/n answer typed at the terminal (blank: no).
bool typed_yes(Run& run, Status& st);

}  // namespace kv
