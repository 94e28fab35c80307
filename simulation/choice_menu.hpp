// The choice menu: the user chooses, at the terminal or from a Stored-input
// file, a set of components of a list of variables (for example which
// endogenous components are to be cumulatively retained) by one of the
// menu letters: "L" lists (the command-style dialogue), "a" all, "m" the
// macro variables, "n" none, "1" one variable, "f" a few, "s" some
// components of some variables, "w" which are eligible. Every turn starts
// again from the eligible list, so a failed attempt leaves nothing behind.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "simulation/argument_lists.hpp"
#include "simulation/choice_views.hpp"

namespace kv {

// What the command-style choice may use besides the variables: their
// argument tables (the model's sets give the set names) and the subset
// tables.
struct ChoiceTables {
  int arginfo = 0;     // the argument tables and the set names are available
  VarArgs args;        // the variables' argument tables
  int subsetinfo = 0;  // the subset tables are available
};

// The menu over the variables names[1..N] (ncomp components each): the
// chosen list (out; its entries hold the offsets while a choice runs, so
// it needs room for N at least) is made from the eligible list (same
// capacity). total: the components chosen. elig and choice: work marks of
// one character per component.
void CHSS(Run& run, Text stateword, Text description, Text letters, int N, CStrs names,
          const int32_t* ncomp, const PointerList& eligible, const PointerList& chosen, int& total,
          int width, Marks elig, Marks choice, const ChoiceTables& tables, const OrderList& order,
          Status& st);

// The start of a choice made variable by variable: the eligibility marks
// from the eligible list, every choice mark "n", every chosen count 0, and
// the offsets of the variables in the first N entries of the chosen list.
void start_choice(Run& run, Trace& tr, int N, const int32_t* ncomp, const PointerList& eligible,
                  Marks elig, const PointerList& chosen, Marks choice, Status& st);

// All components of one (numcho 1) or of a few (numcho 0: the number is
// asked) whole variables, by name.
void CHFEW(Run& run, const ChoiceSpace& sp, Text stateword, Text description, int numcho,
           const OrderList& order, int width, int& success, Status& st);

// Variable by variable: all, some, none, or which are eligible. The
// components nominated for a variable go to nom from entry NUM + 1.
void CHSOME(Run& run, const ChoiceSpace& sp, Text stateword, Text description,
            const PointerList& eligible, int width, NumberStore nom, int& success, Status& st);

// The macro variables (one component, eligible) as chosen counts.
void MCPTR(int N, const int32_t* ncomp, const int32_t* eligible, int32_t* chosen,
           int32_t& chosentotal, int& nchosen);

// No component at all.
void ZROPTR(int N, int32_t* counts, int32_t& total);

// Marks from a pointer list: the total components of the N variables from
// position start of marks (size places) get the no character, the listed
// ones the yes character.
void SSLTC(Run& run, char yes, char no, const PointerList& list, const int32_t* ncomp, int total,
           int N, char* marks, int size, int start, Status& st);

// The components of a pointer list, variable by variable, on the unit.
void WHICHC(Run& run, int unit, int N, CStrs names, const int32_t* ncomp, const PointerList& list,
            Text stateword, int width, Status& st);

}  // namespace kv
