// Guards of the solution-method settings of a simulation:
//
//   QGCAA   refuses automatic accuracy together with a setting it cannot
//           work with (Newton's method, a low-memory option, no final
//           updates, the SUP or SSL switch); nothing is changed
//   QGNEWT  decides, once per pass, whether Newton corrections follow the
//           current Euler step (asking at the terminal when the Command
//           file did not settle it) and lengthens the pass count by them
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// lowmem: the four low-memory options (LMC, ECS, SCS, UCS) in any order.
// ssl, sup: first letters of those settings ('n' when not selected).
void QGCAA(Run& run, bool newton, const bool lowmem[4], bool finalupdates, char ssl, char sup,
           Status& st);

// The Newton settings of the solution-method statements.
struct NewtonSettings {
  char answer = 'c';  // "newton shock =": 'c' correction added, 'u' usual shocks
  int perstep = 2;    // "newton steps-per-euler ="
  int extra = 4;      // "newton extra-steps-at-end ="
  bool ask = false;   // ask at the terminal (Newton chosen at the options menu)
};

// The pass the main program is about to make.
struct NewtonPass {
  bool extrap = false;     // ISEXTP: the extra solution after the multi-step solutions
  bool equations = false;  // the model has variables and equations
  bool prelim = false;     // the preliminary pass
  bool simulates = false;  // PGDSIM
  int pass = 0;            // current pass number
  int solution = 1;        // current multi-step solution
  int nsolutions = 1;      // number of multi-step solutions
};

// possible: false when this solution cannot take corrections; answer: 'u'
// usual shocks, 'c' a correction added, 'n' none possible; corrections:
// the number that follow the step; passcount grows by it.
void QGNEWT(Run& run, const NewtonPass& p, bool newton, Text method, const NewtonSettings& ns,
            bool& possible, char& answer, int& corrections, int& passcount, Status& st);

}  // namespace kv
