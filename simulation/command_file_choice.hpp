// The choice of components made by the Command-file statements that name
// variables and components ("cumulatively-retained endogenous ... ;",
// "XAC-retained ... ;", "subtotal ... = ... ;"): the services that the
// statement reader (CMCHSS) uses, on the choice marks of a list of
// variables. Each named variable is applied with CAI1V2 (final mark "y",
// temporary "?", refusals reported as semantic errors of the statement);
// at the end SSCTL turns the marks into the result pointer list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdfile/component_lists.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"
#include "simulation/argument_lists.hpp"
#include "simulation/choice_views.hpp"
#include "simulation/component_parser.hpp"

namespace kv {

// What a Command-file choice is made over.
struct CommandChoiceSetup {
  Text stateword = " ";    // what the eligible components are ("endogenous", "all")
  Text description = " ";  // what the chosen ones become (the statement's keyword, or
                           // "summed over")
  int N = 0;
  CStrs names;   // 15 characters
  CStrs levels;  // the second names of the same variables (p null: none)
  const int32_t* ncomp = nullptr;
  PointerList eligible;           // the list chosen from
  PointerList deflt;              // the caller's default choice
  PointerList result;             // the choice made (out)
  const VarArgs* args = nullptr;  // the variables' argument tables (null: none)
  int subsetinfo = 0;             // the subset tables are available
};

class CommandFileChoice : public VariableChoice {
 public:
  // Marks the eligible components (SSLTC); an inconsistent eligible list
  // is an error in st.
  CommandFileChoice(Run& run, const CommandChoiceSetup& setup, Status& st);

  int num_variables() override { return s_.N; }
  std::string variable_name(int v) override;
  bool has_levels_names() override { return s_.levels.p != nullptr; }
  std::string levels_name(int v) override;
  int variable_size(int v) override { return s_.ncomp[v - 1]; }
  int chosen_count(int v) override { return chosen_[static_cast<size_t>(v - 1)]; }
  bool has_set_info() override { return s_.args != nullptr; }
  bool has_subset_info() override { return s_.args != nullptr && s_.subsetinfo != 0; }
  void clear_choice(Status& st) override;
  void choose_all(Status& st) override;
  void choose_none(Status& st) override;
  void choose_default(Status& st) override;
  bool choose_matching(Text kind, Text group, Status& st) override;
  void read_args(char mode, Text word, bool& found, bool& complete, Status& st) override;
  void components_of(Text name, bool& ok, int& v, Status& st) override;
  void read_components(int v, char mode, Text word, bool& found, bool& complete,
                       Status& st) override;
  void add_components(int v, char mode, int stmt, int wordpos, bool& ok, int& notnew,
                      Status& st) override;
  void finish(Status& st) override;

  // The components chosen (after finish).
  int number_chosen() const { return total_; }
  // The choice marks, one per component ("y" chosen).
  const std::vector<char>& marks() const { return choice_; }

 private:
  ChoiceSpace space();
  // Choice marks and chosen counts from a pointer list.
  void take(const PointerList& list, Status& st);

  Run& run_;
  CommandChoiceSetup s_;
  int T_ = 0;  // components of all variables
  std::vector<int32_t> offsets_, chosen_;
  std::vector<char> elig_, choice_;
  std::vector<int32_t> nominated_;  // the components read for one variable
  int nomcount_ = 0;
  ComponentStore reading_;  // the component list being read
  ParsedArgs args_;         // the argument list being read
  int total_ = 0;
};

}  // namespace kv
