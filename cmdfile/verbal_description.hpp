// The verbal description of a simulation: from the Command file's
// "verbal description = ... ;" statement or typed at the terminal, then a
// line naming the solution method and lines naming the Command file.
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

struct VERBAL_DESCRIPTION {
  std::vector<FixedStr<79>> DESC;  // DESC[0] is line 1
  int MMDESC = 0;
  int NUMDES = 0;
};

// The description from the Command file (statement taken from the store).
void VOVDCF(Run& run, KVCM& cm, Text method, int nsteps, const int* steps, int nsubint, int autoacc,
            Status& st);

// The description typed at the terminal (or read from a Stored-input file)
// up to a line "**end".
void VBDSC(Run& run, Text method, int nsteps, const int* steps, int nsubint, int autoacc,
           Status& st);

// Appends the method line and the Command-file lines while room remains.
void VBDSCE(Run& run, VERBAL_DESCRIPTION& vd, Text method, int nsteps, const int* steps,
            int nsubint, int autoacc, Status& st);

}  // namespace kv
