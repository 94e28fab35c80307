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
  const Text name = "KVFLWT";
  if (action.sv() == "wr") {
    PUTCV(run, unit, "XXWT", CStrs(&wtype), 1, 1, 1, 2, "How this file is written - ha or 4b", st);
    if (st.error()) return PERET(run, name);
  } else if (action.sv() == "rd") {
    ha::rewind(run, unit, st);
    if (st.error()) return PERET(run, name);
    // The property is among the first headers of a file.
    bool found = false;
    unsigned char b[4];
    for (int headers = 0; headers < 6 && !found; ++headers) {
      const int next = ha::next_header(run, unit, b, name, st);
      if (next < 0) return;
      if (next == 0) break;
      found = std::memcmp(b, "XXWT", 4) == 0;
    }
    if (!found) {
      wtype = "4b";
    } else {
      FixedStr<70> ln;
      GETCVC(run, unit, "XXWT", Strs(&wtype), 1, 1, 1, 2, ln, st);
      if (st.error()) return PERET(run, name);
    }
  } else {
    return ha::internal(run, name, "E-Unexpected ACTION:" + action.str(), st);
  }
  if (!(wtype == "4b") && !(wtype == "ha"))
    ha::internal(run, name, "E-Unexpected WriteType:" + wtype.str(), st);
}

void KVFLNB(Run& run, Text action, int unit, int& nblanks, Status& st) {
  const Text name = "KVFLNB";
  if (action.sv() == "wr") {
    int32_t v = nblanks;
    PUTIV(run, unit, "XXNB", &v, 1, 1, 1, 1,
          "How many blanks before each non-header record on this file", st);
    if (st.error()) PERET(run, name);
    return;
  }
  if (action.sv() != "rd")
    return ha::internal(run, name, "E-Unexpected ACTION:" + action.str(), st);
  char buf[4];
  bool found = false;
  PSFILS(run, unit, "XXNB", buf, 4, found, st);
  if (st.error()) return PERET(run, name);
  if (!found) {
    nblanks = 4;
    return;
  }
  int32_t v = 0;
  FixedStr<70> ln;
  GETIMC(run, unit, "XXNB", &v, 1, 1, 1, 1, ln, st);
  if (st.error()) return PERET(run, name);
  nblanks = v;
}

void RHMD1H(Run& run, int unit, Text header, int64_t& count, Status& st) {
  const Text name = "RHMD1H";
  FixedStr<2> wt;
  bool found = false;
  KVFLWT(run, "rd", unit, wt, st);
  if (!st.error()) RHMDV2(run, unit, wt, header, true, found, count, st);
  if (st.error()) {
    *run.out << "Header is " << header.str() << "\n";
    PERET(run, name);
  }
}

}  // namespace kv
