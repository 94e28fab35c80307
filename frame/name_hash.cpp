// Open-addressing hash table of list positions and the duplicate-name check.
#include "frame/name_hash.hpp"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// name cut or padded to len, upper-cased when asked.
std::string work_text(Text name, int len, int ignorecase) {
  std::string w(static_cast<size_t>(len), ' ');
  assign_fixed(w.data(), len, name);
  if (ignorecase != 0)
    for (char& c : w) c = upper_ascii(c);
  return w;
}

}  // namespace

// Hashes from the last non-blank back to the first character, so trailing blanks do not change the
// slot. With "AB" and 6 slots, h goes 66, then 66 * 16 + 65 = 1121, and 1121 % 6 + 1 gives slot 6.
void KVELFHSH(Text key, int tablesize, int& slot, Status& st) {
  (void)st;
  uint32_t h = 0;
  for (int i = QBSLL(key); i >= 1; --i) {
    h = (h << 4) + static_cast<unsigned char>(key.at(i));
    const uint32_t g = h & 0xF0000000u;
    // Folds the top four bits back into bits 4 to 7 before they are cleared, so the next shift
    // loses nothing and h stays below 2^28.
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  // Slots count from 1; a table without slots gives 0, which KVHASHPR refuses.
  slot = tablesize > 0 ? static_cast<int>(h % static_cast<uint32_t>(tablesize)) + 1 : 0;
}

// Linear probing from the hashed slot. The meaning of position depends on found: with 1 it is the
// list position of the equal name, with 0 the free slot where the caller may enter the key. probes
// is added to, not reset, so the caller sets its start value.
void KVHASHPR(Run& run, Text key, const Text* list, int n, int namelen, int ignorecase,
              const int* table, int tablesize, int& position, int& found, int& probes, Status& st) {
  Trace tr(run, "KVHASHPR", st);
  const std::string k = work_text(key, namelen, ignorecase);
  int slot = 0;
  KVELFHSH(Text(k), tablesize, slot, st);
  const int start = slot;
  for (;;) {
    if (slot < 1 || slot > tablesize) return tr.internal("E-Inx out of range");
    const int q = table[slot - 1];
    if (q == -1) {
      found = 0;
      position = slot;
      return;
    }
    // A position beyond the list would read outside it.
    if (q < 1 || q > tablesize || q > n) return tr.internal("E-Q out of range");
    if (eq_fixed(Text(k), Text(work_text(list[q - 1], namelen, ignorecase)))) {
      found = 1;
      position = q;
      return;
    }
    slot = slot == tablesize ? 1 : slot + 1;
    // Back at the first slot after wrapping round: no free slot ends the search, so it would never
    // stop.
    if (slot == start) return tr.internal("E-Hash table full");
    ++probes;
  }
}

void ALLHST(Run& run, Text action, int n, Status& st) {
  Trace tr(run, "ALLHST", st);
  KVDUP1& m = run.mod<KVDUP1>();
  const std::string_view a = trimmed(action);
  if (a != "p" && a != "d") return tr.internal("E-Unexpected ACTION");
  // "d" frees and allocates again; so does "p" on a table still allocated
  // by an open enumeration.
  if (m.allocated) {
    m.HASHTABLE.clear();
    m.HASHTABLE.shrink_to_fit();
    m.allocated = false;
    m.LENHASHTABLE = 0;
  }
  const int len = n < 1 ? 1 : n;
  try {
    // -1 marks a free slot, which ends a search in KVHASHPR; list positions start at 1.
    m.HASHTABLE.assign(static_cast<size_t>(len), -1);
  } catch (const std::bad_alloc&) {
    KVAERR(run, 1, st);
    tr.fail();
    return;
  } catch (const std::length_error&) {
    KVAERR(run, 1, st);
    tr.fail();
    return;
  }
  m.LENHASHTABLE = len;
  m.allocated = true;
}

void DALLHST(Run& run, Status& st) {
  (void)st;
  KVDUP1& m = run.mod<KVDUP1>();
  if (!m.allocated) return;
  m.HASHTABLE.clear();
  m.HASHTABLE.shrink_to_fit();
  m.LENHASHTABLE = 0;
  m.allocated = false;
}

// Enters the names one by one until one is already in the table. For A, B, A, A, "allfirst" gives
// first 1 and second 3, and "allcontinue" then gives 1 and 4. Between these calls the list, n and
// ignorecase must stay the same, because the table holds only list positions.
void KVCDA(Run& run, Text action, int n, const Text* list, int ignorecase, int& dup, int& first,
           int& second, Status& st) {
  Trace tr(run, "KVCDA ", st);
  KVCDAS& s = run.mod<KVCDAS>();
  KVDUP1& m = run.mod<KVDUP1>();
  const std::string_view a = trimmed(action);
  const bool is_first = a == "first", is_allfirst = a == "allfirst", is_cont = a == "allcontinue";
  if (is_cont) {
    const std::string_view prev = s.prev_action.trim();
    if (prev != "allfirst" && prev != "allcontinue") return tr.internal("E-PreviousAction problem");
  } else if (!is_first && !is_allfirst) {
    return tr.internal("E-Unexpected Action: " + action.str());
  }
  dup = 0;
  first = 0;
  second = 0;
  int probes = 0;
  if (n > 0) {
    int start = 1;
    if (is_cont) {
      start = s.saved_position + 1;
      probes = s.saved_probes;
      // The table of the enumeration is gone once a call found no further
      // duplicate: continuing on it is refused.
      if (start <= n && !m.allocated) return tr.internal("E-Hash table not allocated");
    } else {
      // Three slots a name keep the table at most a third full, so probe runs stay short; the
      // product is taken in 64 bits because it can exceed an int.
      const long long slots = 3LL * n;
      if (slots > INT32_MAX) {
        // The table is too large for ALLHST: its report, as if it had failed.
        KVAERR(run, 1, st);
        PERETM(run, "ALLHST", st.text());
        return;
      }
      ALLHST(run, "p", static_cast<int>(slots), st);
      if (st.error()) return;
    }
    // The first entry's length sets the compare length for the whole list.
    const int namelen = list[0].len;
    for (int i = start; i <= n; ++i) {
      if (stop_in_loop(run, "KVCDA", st)) return;
      int pos = 0, found = 0;
      KVHASHPR(run, list[i - 1], list, n, namelen, ignorecase, m.HASHTABLE.data(), m.LENHASHTABLE,
               pos, found, probes, st);
      if (st.error()) return;
      if (found == 1) {
        dup = 1;
        second = i;
        first = pos;
        break;
      }
      // Only a name not found is entered, so later repeats all report its first occurrence.
      m.HASHTABLE[static_cast<size_t>(pos - 1)] = i;
    }
    if (run.get<QGDEBG>().DEBG[185] != 0) {
      KVTO1(run, " [%t. SKIPS=%i]", "KVCDA", probes, st);
      if (st.error()) return;
    }
    // The table outlives the call only while an enumeration has entries left to look at.
    if (is_first || dup == 0 || second == n) DALLHST(run, st);
  }
  s.prev_action = action;
  if (is_allfirst || is_cont) {
    s.saved_position = dup == 1 ? second : 0;
    s.saved_probes = dup == 1 ? probes : 0;
  }
}

}  // namespace kv
