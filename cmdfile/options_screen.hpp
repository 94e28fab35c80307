// The start-up options screen, its help texts, and the display, terminal
// and text options screen reached from it with DTO.
#pragma once

#include <string>

#include "cmdfile/dialogue_links.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_options.hpp"

namespace kv {

// What the screens show besides the run's settings.
struct OptionsScreen {
  cmdlg::BasicOptions basic;
  int nwe = 0;
  int ssi = 0;
  int nax = 0;
  FixedStr<512> naxName;
  int m28 = 0;
  int cr = 0;  // check-on-read changed
  // The display, terminal and text options.
  int dws = 0;
  int twc = 0;
  int pwChanged = 0;
  int plChanged = 0;
  int decChanged = 0;
  int dpn = 1;
  int d1c = 0;
  int doi = 0;
  int nel = 0;
  char logChoice = '?';
};

// The main options screen (caller "qg" or "rv").
void QGDOP(Run& run, Text caller, const RunOptions& o, const OptionsScreen& s, Status& st);
// Help on the option typed after "?" ("??": all of them).
void QGHOP(Run& run, Text caller, Text typed, std::string& code, Status& st);

// The display, terminal and text options dialogue; the page defaults are
// those the deselections return to.
void QGCXO1(Run& run, OptionsScreen& s, RunOptions& o, int defLength, int defWidth, int defDecimals,
            Status& st);
void QGDXO1(Run& run, const OptionsScreen& s, Status& st);
void QGHXO1(Run& run, Text typed, std::string& code, Status& st);

}  // namespace kv
