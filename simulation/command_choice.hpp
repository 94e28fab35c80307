// The command-style choice of variables and components: one command per
// line ("a" or "s" with a list of variables, set lists and argument lists;
// "m" the macro variables; "w" which are eligible; "c" which are chosen so
// far; "?" help; "f" finish; "q" quit) until "f" or a confirmed "q".
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "simulation/apply_choice.hpp"
#include "simulation/argument_lists.hpp"
#include "simulation/choice_menu.hpp"
#include "simulation/choice_views.hpp"

namespace kv {

// The dialogue over names[1..N]. elig and choice: marks from their base
// on. quit 1 when the user gave up. The chosen list's entries hold the
// offsets and nominations while it runs and the chosen entries at its end;
// total: the components chosen. width: of the command line, at most 200.
void CHSSL(Run& run, int N, const int32_t* ncomp, CStrs names, const PointerList& eligible,
           Marks elig, Text stateword, Text description, int& quit, int& total,
           const PointerList& chosen, Marks choice, int width, const ChoiceTables& tables,
           const OrderList& order, Status& st);

// The command "a" or "s" with the words of line from pos on.
void CHASL(Run& run, Text line, int pos, const ChoiceSpace& sp, Text stateword, Text description,
           Which command, char final, char temp, NumberStore nom, int eligtest, char eligchar,
           int width, const ChoiceTables& tables, int maxargs, const OrderList& order, Status& st);

// Every eligible component of each variable whose argument sets are
// exactly sets[1..nsets] (none: the variables without arguments). nfound:
// the variables taken.
void CHSVS(Run& run, const ChoiceSpace& sp, Text stateword, Text description, int width,
           const VarArgs& args, int nsets, const int* sets, int& nfound, const OrderList& order,
           int eligtest, char final, Status& st);

// Help for the commands named on line from pos on (the general list when
// none is named); letters: the command letters.
void CHHLP(Run& run, Text line, int pos, Text stateword, Text description, Text letters,
           Status& st);

// The components chosen so far (marks equal to chosenchar), on the unit.
void CHWCH(Run& run, int unit, int N, CStrs names, const int32_t* ncomp, const int32_t* chosen,
           Marks choice, Text description, char chosenchar, int width, Status& st);

// Asks how many components of the variable (1 to maximum) and which;
// they go to nom from entry NUM + 1. nnom: how many.
void CHGCN(Run& run, Text name, int maximum, Text description, NumberStore nom, int width,
           int& nnom, int& success, Status& st);

}  // namespace kv
