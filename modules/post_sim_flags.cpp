// Post-simulation flags of sets, subsets and coefficients.
#include "modules/post_sim_flags.hpp"

#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {
void give(const CArray& flags, int number, char* out, int len) {
  // Numbers count from 1, so the test must come before the array is touched. There is no test of
  // the upper end here: the caller passes a number within the group's extent.
  const char c = number < 1 ? 'n' : flags(number);
  assign_fixed(out, len, Text(&c, 1));
}
}  // namespace

void QBSSTP(Run& run, int number, char* flag, int len, Status&) {
  give(run.get<RVINC5>().STPOSTSIM, number, flag, len);
}
void QBSSSP(Run& run, int number, char* flag, int len, Status&) {
  give(run.get<RVINC5>().SSPOSTSIM, number, flag, len);
}
void QBSCSP(Run& run, int number, char* flag, int len, Status&) {
  give(run.get<RVINC1>().CSPOSTSIM, number, flag, len);
}

}  // namespace kv
