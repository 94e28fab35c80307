// The Command-file choice of components on the choice marks.
#include "simulation/command_file_choice.hpp"

#include <algorithm>

#include "modules/set_tables.hpp"
#include "simulation/apply_choice.hpp"
#include "simulation/choice_menu.hpp"
#include "simulation/command_choice.hpp"
#include "simulation/pointer_lists.hpp"

namespace kv {

namespace {

// Line width handed to the shared choice routines, which take it as an argument.
constexpr int kWidth = 80;

std::string trimmed_name(CStrs names, int v) {
  return std::string(trimmed(Text(names.at(v), names.elen)));
}

}  // namespace

// Lays out the working arrays for all variables and turns the eligible list into marks; the choice
// starts empty. The arrays have at least one element even when there are no variables.
CommandFileChoice::CommandFileChoice(Run& run, const CommandChoiceSetup& setup, Status& st)
    : run_(run), s_(setup) {
  int most = 1;
  offsets_.assign(static_cast<size_t>(std::max(s_.N, 1)), 0);
  chosen_.assign(offsets_.size(), 0);
  for (int v = 1; v <= s_.N; ++v) {
    // The offset is stored before the variable's own components are added: component counts 3, 2
    // and 4 give offsets 0, 3 and 5 and T_ = 9.
    offsets_[static_cast<size_t>(v - 1)] = T_;
    T_ += s_.ncomp[v - 1];
    most = std::max(most, s_.ncomp[v - 1]);
  }
  elig_.assign(static_cast<size_t>(std::max(T_, 1)), 'n');
  choice_.assign(elig_.size(), 'n');
  // One variable is handled at a time, so room for the largest one is enough.
  nominated_.assign(static_cast<size_t>(most), 0);
  // reading_ points into nominated_, which therefore must not be resized afterwards.
  reading_ = ComponentStore{nominated_.data(), most, "components of one variable", 0};
  SSLTC(run, 'y', 'n', s_.eligible, s_.ncomp, T_, s_.N, elig_.data(),
        static_cast<int>(elig_.size()), 1, st);
}

// The result holds pointers into this object's arrays, so choices made through it change choice_
// and chosen_ directly.
ChoiceSpace CommandFileChoice::space() {
  return ChoiceSpace{s_.N,
                     s_.names,
                     s_.ncomp,
                     offsets_.data(),
                     Marks{elig_.data(), static_cast<int>(elig_.size()), 0},
                     Marks{choice_.data(), static_cast<int>(choice_.size()), 0},
                     s_.eligible.counts,
                     chosen_.data()};
}

std::string CommandFileChoice::variable_name(int v) { return trimmed_name(s_.names, v); }

std::string CommandFileChoice::levels_name(int v) {
  return s_.levels.p != nullptr ? trimmed_name(s_.levels, v) : std::string();
}

// Replaces the whole earlier choice. Marks and counts are set together because finish passes both
// to SSCTL, and they have to agree.
void CommandFileChoice::take(const PointerList& list, Status& st) {
  SSLTC(run_, 'y', 'n', list, s_.ncomp, T_, s_.N, choice_.data(), static_cast<int>(choice_.size()),
        1, st);
  for (int v = 1; v <= s_.N; ++v) chosen_[static_cast<size_t>(v - 1)] = list.count(v);
}

void CommandFileChoice::clear_choice(Status&) {
  std::fill(choice_.begin(), choice_.end(), 'n');
  std::fill(chosen_.begin(), chosen_.end(), 0);
}

void CommandFileChoice::choose_all(Status& st) { take(s_.eligible, st); }

void CommandFileChoice::choose_none(Status& st) { clear_choice(st); }

void CommandFileChoice::choose_default(Status& st) { take(s_.deflt, st); }

// A group starting with a bracket uses the argument sets last read by read_args, so that call must
// come first. Any other group stands for the variables without arguments. With no argument tables
// the empty VarArgs matches nothing and the result is false.
bool CommandFileChoice::choose_matching(Text kind, Text group, Status& st) {
  const bool sets = group.len > 0 && group.at(1) == '(';
  const VarArgs none;
  int nfound = 0;
  CHSVS(run_, space(), kind, s_.description, kWidth, s_.args != nullptr ? *s_.args : none,
        sets ? args_.NARG : 0, args_.ARGSET.data(), nfound, OrderList{}, 1, 'y', st);
  return nfound > 0;
}

// A list may be spread over several words: mode 's' starts it and other modes continue it, with
// args_ keeping the state between calls. found says that the text so far is acceptable, complete
// that its end was reached.
void CommandFileChoice::read_args(char mode, Text word, bool& found, bool& complete, Status& st) {
  const RVINC5& t = run_.get<RVINC5>();
  CLAS(run_, mode == 's' ? ArgText::First : ArgText::Further, word, t.NUMST, CStrs(t.STNM.data()),
       1, args_, 0, st);
  found = args_.syntaxok != 0 && args_.meaningok != 0;
  complete = args_.endfound != 0;
}

void CommandFileChoice::components_of(Text name, bool& ok, int& v, Status& st) {
  if (s_.args == nullptr) {
    ok = false;
    v = 0;
    return;
  }
  NumberStore out{nominated_.data(), static_cast<int>(nominated_.size()),
                  "components of one variable", 0};
  int OK = 0, sorted = 0;
  // Cleared first, so that a failed reading leaves no nominations of an earlier variable for
  // add_components.
  nomcount_ = 0;
  CLCMPA(run_, name, args_, VarTable{s_.N, s_.names, s_.levels, *s_.args}, out, nomcount_,
         s_.levels.p != nullptr ? 1 : 0, OK, sorted, st);
  ok = OK != 0;
  v = 0;
  // Ordinary names are searched before levels names, so a name present in both lists means the
  // ordinary one. Case is ignored, and the first match wins.
  for (int i = 1; i <= s_.N && v == 0; ++i)
    if (eq_fixed_nocase(trimmed(name), Text(variable_name(i)))) v = i;
  for (int i = 1; i <= s_.N && v == 0 && s_.levels.p != nullptr; ++i)
    if (eq_fixed_nocase(trimmed(name), Text(levels_name(i)))) v = i;
  // Without a variable number the component numbers are of no use, whatever CLCMPA answered.
  if (v == 0) ok = false;
}

void CommandFileChoice::read_components(int v, char mode, Text word, bool& found, bool& complete,
                                        Status& st) {
  const ListText action = mode == 's'   ? ListText::First
                          : mode == 'e' ? ListText::Last
                                        : ListText::Further;
  ListEnd rule;
  rule.ENDNI = 1;
  int OK = 0, DONE = 0, endpos = 0;
  const std::string name = variable_name(v);
  CLCMP2(run_, action, word, 1, Text(name), s_.ncomp[v - 1], reading_, rule, OK, DONE, endpos, st);
  found = OK != 0;
  complete = DONE != 0;
  // Taken over after each word, so the count is current whenever add_components follows.
  nomcount_ = reading_.count;
}

void CommandFileChoice::add_components(int v, char mode, int stmt, int wordpos, bool& ok,
                                       int& notnew, Status& st) {
  int varno = 0, newly = 0, already = 0, success = 0;
  const Which which = mode == 's' ? Which::Some : Which::All;
  // For a whole variable the count is 0 and the numbers left in nominated_ are not offered. For
  // mode 's' they must come from the latest components_of or read_components.
  const Nominated nom{nominated_.data(), 0, which == Which::Some ? nomcount_ : 0};
  // Kept in a local string because the Text passed below refers to its characters.
  const std::string name = variable_name(v);
  CAI1V2(run_, space(), s_.stateword, s_.description, Text(name), which, 'y', '?', varno, nom, 1,
         'y', kWidth, newly, already, s_.levels, s_.args, CmfReport{1, stmt, wordpos - 1}, success,
         st);
  ok = success != 0;
  notnew = already;
}

void CommandFileChoice::finish(Status& st) {
  int added = 0;
  SSCTL(run_, 'y', choice_.data(), 1, s_.N, s_.ncomp, chosen_.data(), 0, s_.result.entries,
        s_.result.cap, s_.result.capname, 0, added, st);
  if (st.error()) return;
  // The caller's counts and total are written after the error check, so a failed conversion leaves
  // them as they were.
  for (int v = 1; v <= s_.N; ++v) s_.result.count(v) = chosen_[static_cast<size_t>(v - 1)];
  *s_.result.total = added;
  // Sums the counts rather than using added, because a variable chosen whole is recorded by its
  // count and has no entries.
  total_ = 0;
  for (int32_t c : chosen_) total_ += c;
}

}  // namespace kv
