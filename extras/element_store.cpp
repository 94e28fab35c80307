// Element names on the element file or in the in-memory list.
#include "extras/element_store.hpp"

#include "extras/token_records.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "includes/set_elements.hpp"
#include "modules/set_tables.hpp"

namespace kv {

int element_capacity(Run& run, int unit) {
  return unit != 0 ? kMaxElementFilePlaces : run.get<RVINC3>().MMEL;
}

void get_element(Run& run, int unit, int place, FixedStr<12>& name, Status& st) {
  if (unit != 0) return QBGTRC(run, unit, place, MutText(name), st);
  const RVINC3& e = run.get<RVINC3>();
  // The list's real size is the bound here; places start at 1, so 0 is refused too.
  if (place < 1 || place > static_cast<int>(e.STEL.size())) {
    Trace tr(run, "QBSELS", st);
    return tr.internal("E-Element place out of range");
  }
  name = e.STEL(place);
}

void put_element(Run& run, int unit, int place, Text name, Status& st) {
  // Cutting and padding come first, so that both stores receive the same 12 characters.
  const FixedStr<12> rec(name);
  if (unit != 0) {
    // The index behind find_element holds just while its places are unwritten, so the change is
    // announced with the write.
    element_file_written(run, unit, place, 1);
    return QBPTRC(run, unit, place, rec, st);
  }
  RVINC3& e = run.mod<RVINC3>();
  INCPAR(run, place, static_cast<int>(e.STEL.size()), "MMEL", st);
  if (st.error()) return;
  e.STEL(place) = rec;
}

void find_element(Run& run, int unit, Text name, int first, int count, int& place, Status& st) {
  place = 0;
  if (unit != 0) {
    place = element_file_place(run, unit, name, first, count, st);
    return;
  }
  const FixedStr<12> key(name);
  // The first match wins when names repeat, and a count of 0 leaves place at 0. The key was cut to
  // 12 characters, so longer names are compared by their first 12.
  for (int p = first; p < first + count; ++p) {
    FixedStr<12> e;
    get_element(run, unit, p, e, st);
    if (st.error()) return;
    if (eq_fixed_nocase(e, key)) {
      place = p;
      return;
    }
  }
}

}  // namespace kv
