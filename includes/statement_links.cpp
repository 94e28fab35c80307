// The executor's calls into the file openers and the text, GAMS and Display
// writers, each in one place.
//
// SEAM: the text, GAMS, Display, set-element and element-tuple routines
// are not in the library yet; until they are, asking for them is reported
// as an internal error naming the routine, and these bodies are replaced
// by the calls.
#include <string>

#include "frame/messages.hpp"
#include "includes/statement_roads.hpp"

namespace kv::scrs {

namespace {
void not_available(Run& run, Text routine, Status& st) {
  st.set("E-" + std::string(trimmed(routine)) + " not available");
  KVPGER(run, 0);
  PERETM(run, routine, st.text());
}
}  // namespace

void reopen_file(Run& run, StatementCall&, char type, char form, int flno, int version, int reclen,
                 Status& st) {
  reopen_data_file(run, flno, version, type == 'w' ? DataUse::Write : DataUse::Read, form, reclen,
                   st);
}
void text_real(Run& run, StatementCall&, Stmt&, float*, bool, bool& done, Status& st) {
  done = false;
  not_available(run, "RWR7TX", st);
}
void text_int(Run& run, StatementCall&, Stmt&, int32_t*, bool, bool& done, Status& st) {
  done = false;
  not_available(run, "RWI2TX", st);
}
void text_comments(Run& run, StatementCall&, Stmt&, Status& st) {
  not_available(run, "QGHWCT", st);
}
void display_values(Run& run, StatementCall&, Stmt&, const float*, const int32_t*, bool,
                    Status& st) {
  not_available(run, "QGDSP", st);
}
void gams_values(Run& run, StatementCall&, Stmt&, Status& st) { not_available(run, "QGWRIG", st); }
void set_elements(Run& run, StatementCall&, Stmt&, int, Status& st) {
  not_available(run, "QGWSE", st);
}
void all_sets(Run& run, StatementCall&, Stmt&, Status& st) { not_available(run, "QGWASE", st); }
void mapping_text(Run& run, StatementCall&, Stmt&, Status& st) { not_available(run, "WRMPTX", st); }
void element_tuple(Run& run, Stmt&, FixedStr<70>&, int& len, Status& st) {
  len = 0;
  not_available(run, "KVSES2", st);
}

}  // namespace kv::scrs
