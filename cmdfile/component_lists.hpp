// Component lists in Command-file statements ("cumulatively-retained
// endogenous ... ;", "XAC-retained ... ;", "subtotal ... = ... ;"): the
// statements of one kind mark the chosen components of the model's
// variables. The choice itself (variable tables, argument lists, component
// numbers, the choice arrays) belongs to the simulation support, which
// hands its services to these routines.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

// The variable-choice services of the simulation support. Every service
// that can fail ends with the status.
class VariableChoice {
 public:
  virtual ~VariableChoice() = default;
  virtual int num_variables() = 0;
  virtual std::string variable_name(int v) = 0;  // 12 characters, trimmed
  virtual bool has_levels_names() = 0;
  virtual std::string levels_name(int v) = 0;
  virtual int variable_size(int v) = 0;  // number of components
  virtual int chosen_count(int v) = 0;
  virtual bool has_set_info() = 0;              // set and argument tables
  virtual bool has_subset_info() = 0;           // set, subset and argument tables
  virtual void clear_choice(Status& st) = 0;    // SSLTC
  virtual void choose_all(Status& st) = 0;      // EQPTR with all components
  virtual void choose_none(Status& st) = 0;     // ZROPTR
  virtual void choose_default(Status& st) = 0;  // EQPTR with the caller's default
  // CHSVS: the variables matching a parenthesised list of sets (read by read_args)
  // or the group "macro" / "scalar"; false when none matched.
  virtual bool choose_matching(Text kind, Text group, Status& st) = 0;
  // CLAS: one word of an argument list (mode 's' first, 'c' later), from its "(".
  virtual void read_args(char mode, Text word, bool& found, bool& complete, Status& st) = 0;
  // CLCMPA: the components of the variable named with the arguments read.
  virtual void components_of(Text name, bool& ok, int& v, Status& st) = 0;
  // CLCMP2: one word of component numbers of variable v (mode 's' first,
  // 'c' later, 'e' the end of the list); complete: the list ended before
  // this word, which is not part of it.
  virtual void read_components(int v, char mode, Text word, bool& found, bool& complete,
                               Status& st) = 0;
  // CAI1V2: adds the components ('a' all, 's' those read) of variable v,
  // named by the word at relative position wordpos of statement stmt;
  // notnew counts those already chosen.
  virtual void add_components(int v, char mode, int stmt, int wordpos, bool& ok, int& notnew,
                              Status& st) = 0;
  // SSCTL: checks the counts against the choice ("E-Count mismatch").
  virtual void finish(Status& st) = 0;
};

// Reads every statement of one kind (one "subtotal" statement) into the
// choice. deflt: "a" all, "n" none, "d" the caller's default when there is
// no statement; any other letter but "?" makes the statement required.
void CMCHSS(Run& run, Text kind, Text keyword, char deflt, VariableChoice& vc, KVCM& cm,
            std::string& subtotal, int sublen, Status& st);

// The argument list starting at the word at relative position start.
void CMGAS(Run& run, int stmt, int start, int& next, VariableChoice& vc, const KVCM& cm,
           Status& st);

// A variable named without arguments, optionally followed by component
// numbers: mode 'a' (all) or 's' (those read).
void CMGVCL(Run& run, int stmt, int start, int& next, std::string& name, char& mode,
            VariableChoice& vc, int& v, bool& found, const KVCM& cm, Status& st);

}  // namespace kv
