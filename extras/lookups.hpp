// Names of a statement tied to the model tables: sets, coefficients and
// variables found by name (ignoring case and trailing blanks, first match),
// and whether one set is a subset of another through the recorded subset
// relations.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "modules/table_types.hpp"

namespace kv {

// While the extra statements are checked, the names of the tables' lists
// (sets, coefficients, variables, logical files) are found through an
// index rather than by a search of the list: for each name, in upper case
// without trailing blanks, its first place. The lists grow at their end
// while the statements are checked; a faulty statement taken back shortens
// them, and the index is then made again.
struct QBSNIX {
  struct List {
    std::vector<std::string> keys;               // keys[p - 1]: the name at place p
    std::unordered_map<std::string, int> first;  // a name's first place
  };
  bool on = false;                              // the extra statements are being checked
  std::unordered_map<const void*, List> lists;  // by the list's first name
};
// The index on from here to the end of the scope, made afresh.
class NameIndexScope {
 public:
  explicit NameIndexScope(Run& run);
  ~NameIndexScope();
  NameIndexScope(const NameIndexScope&) = delete;
  NameIndexScope& operator=(const NameIndexScope&) = delete;

 private:
  Run& run_;
};
// The index made again at its next use.
void forget_name_index(Run& run);
// The first of the count names of width bytes, stride bytes apart from
// names, whose key is key: its place, 0 when none.
int indexed_place(Run& run, const char* names, size_t stride, int width, int count,
                  const std::string& key);

// The first of list(1..count) equal to name (GICFD): found 1 and its position.
template <int N>
void find_name(Run& run, Text name, const TArray<N>& list, int count, int& found, int& position,
               Status& st) {
  const int size = static_cast<int>(list.size());
  const int len = QBSLL(name);
  if (run.get<QBSNIX>().on && count >= 1 && count <= size && len >= 1 && len <= N) {
    std::string key(name.p, static_cast<size_t>(len));
    for (char& c : key) c = upper_ascii(c);
    position = indexed_place(run, list(1).c, sizeof(FixedStr<N>), N, count, key);
    found = position > 0 ? 1 : 0;
    return;
  }
  std::vector<Text> views(static_cast<size_t>(size > 0 ? size : 1), Text(" ", 1));
  for (int i = 1; i <= size; ++i) views[static_cast<size_t>(i - 1)] = list(i).text();
  GICFD(run, name, size, views.data(), 1, count, found, position, st);
}

// The set named NAME: SETNUM its number, 0 with " Unknown set." (a semantic
// error at NEAR). A post-simulation set in an ordinary statement keeps its
// number and gets the Postsim error. slot, when given, receives the number
// (-1 for an unknown name).
void QBSMST(Run& run, Text NAME, int NEAR, int* slot, int& SETNUM, Status& st);

// A coefficient (KIND 'c', with its post-simulation flag) or else a
// variable ('v') named NAME; KIND ' ' and FOUND 0 for neither.
void QBSMCV(Run& run, Text NAME, int& FOUND, char& KIND, int& NUMBER, char& POSTSIM, Status& st);

// The walk over relations 1..nrel of the subset table for the subset relation
// SMALL in BIG. CHKPS nonzero ignores post-simulation relations. On ISSUB 1,
// path[OFFSET+1 .. OFFSET+LEVEL] hold the relations of the chain found.
struct SubsetPath {
  int PATHCAP;            // highest place of path that may be used
  Text PATHCAPNAME;       // its name in the capacity message
  int OFFSET = 0;         // the walk uses path[OFFSET+1] upward
  std::vector<int> path;  // path[k], k from 1
  SubsetPath(int cap, Text name) : PATHCAP(cap), PATHCAPNAME(name), path(cap + 1) {}
};
void QBSMIS(Run& run, int SMALL, int BIG, int CHKPS, int NREL, int& ISSUB, int& LEVEL,
            SubsetPath& p, Status& st);
// One step of that walk (deeper, sideways or back): FOUND 0 when none is left.
void QBSMNS(Run& run, int START, int& CURLEV, int CHKPS, int NREL, SubsetPath& p, int& FOUND,
            Status& st);

// CHKPS for the current statement: 1 when names are looked up as ordinary.
int chkps(Run& run);

}  // namespace kv
