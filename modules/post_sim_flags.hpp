// Whether a set, subset or coefficient belongs to the post-simulation part
// of the model: its flag, or "n" for a number below 1. The result is
// blank-padded to the receiving text's length.
#pragma once

#include <string>

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The post-simulation flag of set number (STPOSTSIM).
void QBSSTP(Run& run, int number, char* flag, int len, Status& st);

// The post-simulation flag of subset number (SSPOSTSIM).
void QBSSSP(Run& run, int number, char* flag, int len, Status& st);

// The post-simulation flag of coefficient number (CSPOSTSIM).
void QBSCSP(Run& run, int number, char* flag, int len, Status& st);
template <int N>
void QBSSTP(Run& run, int number, FixedStr<N>& flag, Status& st) {
  QBSSTP(run, number, flag.c, N, st);
}
template <int N>
void QBSSSP(Run& run, int number, FixedStr<N>& flag, Status& st) {
  QBSSSP(run, number, flag.c, N, st);
}
template <int N>
void QBSCSP(Run& run, int number, FixedStr<N>& flag, Status& st) {
  QBSCSP(run, number, flag.c, N, st);
}

}  // namespace kv
