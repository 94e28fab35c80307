// The run's duplicate-header policy and its record of the first file found
// with headers equal apart from letter case.
//
// KVDPHS(run, action, policy, occurred, unit, st):
//   's' sets the policy ("d", "k", "w" or "i"; run-control position 16) and,
//       unless blank, whether duplicates occurred ("y"/"n"; position 18);
//       forgets the first file;
//   'o' records that the file on unit has duplicates (the first such file is
//       kept) and returns the policy; "d" and "k" are "E-Duplicate headers";
//   '?' returns the policy and whether duplicates occurred;
//   'm' the end-of-run warning when duplicates occurred under "w" or "i".
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct KVDPHSM {
  FixedStr<512> firstfile;  // first file whose closing check found duplicates
};
void KVDPHS(Run& run, char action, char& policy, char& occurred, int unit, Status& st);

}  // namespace kv
