// Module QGRFLG of the main program: which of the run's own files are
// open (or complete), one flag per file, all cleared before anything can
// open one (QGIPFL). The file openers set them; the closing routines read
// them to decide what to close, keep or delete.
#pragma once

#include <array>

namespace kv {

enum class RunFile : int {
  AxsOpen,      // Auxiliary Statement file
  AxtOpen,      // Auxiliary Table file
  BcvOpen,      // Base Coefficient Values file
  DisplayOpen,  // Display file
  DwkOpen,      // direct-access work file of extrapolation
  EqOpen,       // Equations file
  EwkOpen,      // Equations work file
  IwkOpen,      // subinterval work file
  SolOpen,      // Solution file
  XacOpen,      // Extrapolation Accuracy file (never made: its place is kept)
  SwkOpen,      // Solution work file
  PwkOpen,      // Solution work file of the previous subinterval
  PnOpen,       // subtotals work file of the previous subintervals
  EnOpen,       // subtotals work file of the current subinterval
  E2kOpen,      // second Equations work file
  EnvOpen,      // Environment file
  LuOpen,       // LU file
  EqComplete,   // Equations file written whole
  BcvComplete,  // BCV file written whole
  SolComplete,  // Solution file written whole
  EnvComplete,  // Environment file written whole
  LuComplete,   // LU file written whole
  XacComplete,  // Extrapolation Accuracy file written whole
  Spare1,       // the block's remaining words, kept for its size
  Spare2,
  Spare3,
  Spare4,
  Spare5,
  Spare6,
  Count  // 29
};

struct QGRFLG {
  std::array<bool, static_cast<int>(RunFile::Count)> flag{};  // false until a file is opened
  bool& operator[](RunFile f) { return flag[static_cast<size_t>(f)]; }
};

}  // namespace kv
