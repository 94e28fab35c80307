// Data lines kept whole on text and GAMS files.
#include "output/whole_lines.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "frame/messages.hpp"
#include "frame/unit_table.hpp"

namespace kv {

// Compares the trimmed length of the text with the unit's width, raises the width when the text is
// longer, writes, then puts the old width back; unit 0 goes straight to the write.
void put_whole_line(Run& run, int unit, Text text, Status& st) {
  const int need = static_cast<int>(trimmed(text).size());
  int width = unit;
  if (unit != 0) {
    KVUNIT(run, "width", width, st);
    if (st.error()) return;
  }
  const bool widen = unit != 0 && need > width;
  if (widen) {
    int u = unit;
    KVUNIT(run, "w" + edit_i(need, 0), u, st);
    if (st.error()) return;
  }
  KVTOG(run, 'u', unit, "%t", "\\x", "\\x", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (widen) {
    // The width goes back even after a failed write, and a separate status leaves st as KVTOG set
    // it.
    Status own;
    int u = unit;
    KVUNIT(run, "w" + edit_i(width, 0), u, own);
  }
}

}  // namespace kv
