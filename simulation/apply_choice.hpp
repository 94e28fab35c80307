// Applying a choice (all components, or some given ones) to one named
// variable of a list: the chosen components are marked in the choice marks,
// the variable's chosen count kept, and the user told what was chosen or
// why nothing was. In shock mode (the description "shocked", temporary
// mark "?" and final mark "a" or "t") the marks record whether each
// component was newly shocked ("N") or shocked before ("A" or "T").
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"
#include "simulation/choice_views.hpp"

namespace kv {

// All components of a variable or the nominated ones.
enum class Which { All, Some };

// How a choice made from a Command-file statement is also reported: as a
// semantic error of statement stmt at the word that starts wordpos
// characters after the statement's first.
struct CmfReport {
  int on = 0;
  int stmt = 0;
  int wordpos = 0;
};

// The choice of namegiven (looked up in sp.names, then in second when its
// array is given). final: the mark of a chosen component; temp: the mark
// while the call runs. eligtest 1 lets only components marked eligchar in
// sp.elig be chosen. fullnames (null: numbers) names a refused component by
// its full name. Results: varno, newly (components newly chosen), already
// (chosen before), success 1 when applied. A refusal is reported; in batch
// mode it is the error "E-Unexpected input in non-recovery mode".
void CAI1V2(Run& run, const ChoiceSpace& sp, Text stateword, Text description, Text namegiven,
            Which which, char final, char temp, int& varno, const Nominated& nom, int eligtest,
            char eligchar, int width, int& newly, int& already, CStrs second,
            const VarArgs* fullnames, const CmfReport& cmf, int& success, Status& st);

// CAI1V2 for the dialogues: no second names, component numbers, no
// Command-file report.
void CHAI1V(Run& run, const ChoiceSpace& sp, Text stateword, Text description, Text namegiven,
            Which which, char final, char temp, int& varno, const Nominated& nom, int eligtest,
            char eligchar, int width, int& newly, int& already, int& success, Status& st);

// How many and which components of variable v are in the pointer list;
// its entries follow list entry start.
void AVLC(Run& run, Text stateword, int n, int v, CStrs names, const int32_t* ncomp,
          const PointerList& list, int start, int width, Status& st);

}  // namespace kv
