// What the statement executors share: reading the next record of a
// statement file with the two styles of failure report, and the pass state
// of the main program as the executors test it.
#pragma once

#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_payload.hpp"

namespace kv {

// How a failed read is reported: Standard through KVEOFE / KVRERR ("E--END
// OF FILE DURING READ", "E-Read error"); Stop with the "**STOP" lines only
// ("E--END OF FILE DURING READ", "E--READ ERROR").
enum class ReadReport { Standard, Stop };

// Reads the next record of the unit into buf. On failure the report is
// written, the status set and the routine's trace made (through tr);
// returns false.
bool statement_record(Run& run, int unit, std::vector<unsigned char>& buf, ReadReport how,
                      Trace& tr, Status& st);

// A record whose items ran past its end: the read error of the style.
void record_too_short(Run& run, int unit, ReadReport how, Trace& tr, Status& st);

// Reads a tag record: four characters, then the two-character kind.
bool tag_record(Run& run, int unit, FixedStr<2>& kind, ReadReport how, Trace& tr, Status& st);

// The pass as the executors see it.
struct PassState {
  bool prelim = false;    // the preliminary pass (pass 0)
  bool fstpas = false;    // the first pass after it (first subinterval and solution)
  bool argsizes = false;  // argument sizes known (set right after the preliminary pass)
  bool postsim2 = false;  // second post-simulation pass
  bool postsim3 = false;  // third post-simulation pass
};
PassState pass_state(Run& run);

// Makes logical file fln (version rdfsno) the file open for reading on
// rdun as a header-array file, unless it is open there already; lfnord is
// the file open on rdun (0 for none).
void open_for_reading(Run& run, int fln, int rdun, int& lfnord, int rdfsno, Status& st);

}  // namespace kv
