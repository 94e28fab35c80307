// The two write types of model files.
#include "simulation/model_file_form.hpp"

#include "hafile/ha_io.hpp"
#include "hafile/ha_payload.hpp"

namespace kv {

// Turns the text of a write type into a WriteType and writes the record that opens a "4b" array.
// For an unknown type wt is left as it was, so the caller must test the result before using it.
bool model_write_type(Text wtype, WriteType& wt, Trace& tr) {
  const std::string_view w = trimmed(wtype);
  if (w == "ha") {
    wt = WriteType::Ha;
    return true;
  }
  if (w == "4b") {
    wt = WriteType::FourB;
    return true;
  }
  tr.internal("E-Unexpected WriteType:" + std::string(w));
  return false;
}

bool header_record(Run& run, int unit, Text header, Trace& tr, Status& st) {
  PayloadOut o;
  o.text(header, 4);
  return ha::put(run, unit, o, true, tr, st);
}

std::string long_name70(std::string_view text) {
  return std::string(text.substr(0, std::min<size_t>(text.size(), 70)));
}

}  // namespace kv
