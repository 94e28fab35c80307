// File properties of model files: the write type XXWT ("ha" or "4b") and
// the blank count XXNB, and the item count of an array by the file's own
// write type.
#include <cstring>
#include <string>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

void KVFLWT(Run& run, Text action, int unit, FixedStr<2>& wtype, Status& st) {
  Trace tr(run, "KVFLWT", st);
  if (action.sv() == "wr") {
    PUTCV(run, unit, "XXWT", CStrs(&wtype), 1, 1, 1, 2, "How this file is written - ha or 4b", st);
    if (st.error()) return;
  } else if (action.sv() == "rd") {
    ha::rewind(run, unit, st);
    if (st.error()) return;
    // The property is among the first headers of a file.
    bool found = false;
    unsigned char b[4];
    for (int headers = 0; headers < 6 && !found; ++headers) {
      const int next = ha::next_header(run, unit, b, tr, st);
      if (next < 0) return;
      if (next == 0) break;
      found = std::memcmp(b, "XXWT", 4) == 0;
    }
    if (!found) {
      wtype = "4b";
    } else {
      FixedStr<70> ln;
      GETCVC(run, unit, "XXWT", Strs(&wtype), 1, 1, 1, 2, ln, st);
      if (st.error()) return;
    }
  } else {
    return tr.internal("E-Unexpected ACTION:" + action.str());
  }
  if (wtype == "4b" || wtype == "ha") return;
  // A write type read from the file is the file's fault, one to be written
  // the program's.
  if (action.sv() == "rd")
    ha::damaged(run, unit, "it gives the write type '" + wtype.str() + "' where 4b or ha is due.",
                "E-Unexpected WriteType:" + wtype.str(), tr);
  else
    tr.internal("E-Unexpected WriteType:" + wtype.str());
}

void KVFLNB(Run& run, Text action, int unit, int& nblanks, Status& st) {
  Trace tr(run, "KVFLNB", st);
  if (action.sv() == "wr") {
    int32_t v = nblanks;
    PUTIV(run, unit, "XXNB", &v, 1, 1, 1, 1,
          "How many blanks before each non-header record on this file", st);
    return;
  }
  if (action.sv() != "rd") return tr.internal("E-Unexpected ACTION:" + action.str());
  char buf[4];
  bool found = false;
  PSFILS(run, unit, "XXNB", buf, 4, found, st);
  if (st.error()) return;
  if (!found) {
    nblanks = 4;
    return;
  }
  int32_t v = 0;
  FixedStr<70> ln;
  GETIMC(run, unit, "XXNB", &v, 1, 1, 1, 1, ln, st);
  if (st.error()) return;
  nblanks = v;
}

void RHMD1H(Run& run, int unit, Text header, int64_t& count, Status& st) {
  Trace tr(run, "RHMD1H", st);
  FixedStr<2> wt;
  bool found = false;
  KVFLWT(run, "rd", unit, wt, st);
  if (!st.error()) RHMDV2(run, unit, wt, header, true, found, count, st);
  if (st.error()) *run.out << "Header is " << header.str() << "\n";
}

}  // namespace kv
