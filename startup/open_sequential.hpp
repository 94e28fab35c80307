// Opening sequential files by name, status word and form or kind.
//
// Status words (exactly 3 characters, case ignored): "old" (existing, read
// only), "new" and "nwk" (new; an existing file of the name is deleted
// first, unless it is a file this run reads), "wro" (existing, read and
// write, positioned at its start).
//
// A failed open is not an error: opened is 0 and the status is unchanged;
// the caller decides. The unit stays taken in the unit table.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Results of the last open.
struct KVOPSQ {
  // 0 none; 1 opening, rewinding or closing an existing file failed; 2 an
  // existing file that a new one was to replace could not be opened or
  // deleted; 3 the trial record of a new file failed; 4 the new file would
  // replace a file this run reads; 5 it would be another output of the
  // run; 6 another run is writing it; 7 its kind takes no output; 8 a FIFO
  // named for a file that is closed and opened again; 9 a descriptor's
  // name of a descriptor the program was not given; 10 a stream reached
  // through a planted link; 11 a FIFO or device another user planted; 12
  // a file another user owns in a sticky folder, which this user may not
  // replace; 21/22
  // a binary file of the other framing.
  int OPFAIL = 0;
  // The system's answer where the open failed with one (an iostat; 0 for
  // none): what the trial record met, or what the open did.
  int OPIOS = 0;
  // The new file about to be opened is closed and opened again as the run
  // writes it (a data file): a FIFO is refused for it, whose reader would
  // take the first part for the whole and end.
  bool REOPENED = false;
  char CONVYN = 'n';
  FixedStr<512> CONVNM;
};

// The open itself ("formatted"/"unformatted"); OPFAIL tells why it failed.
void OPSEQ2(Run& run, int unit, Text name, Text status, Text form, int wantrl, int& rlused,
            int& opened, int silent, Status& st);

// OPSEQ2 reporting every I/O problem.
void OPSEQ(Run& run, int unit, Text name, Text status, Text form, int wantrl, int& rlused,
           int& opened, Status& st);

// Opens by kind ("header", "formatted", "unformatted", "print"): converts a binary file of the
// other framing, echoes, reads the creation information, explains a failure.
void OPSFPN(Run& run, int unit, Text name, Text status, Text kind, int wantrl, int& rlused,
            int& opened, Status& st);

// Opens a file, asking for its name when it is not given (suffix and default name as told); an
// essential file that cannot be opened is an error.
void OPSFL(Run& run, int unit, int namegiven, Text namexs, Text status, Text kind, int addsuffix,
           Text suffix, int usedefault, Text defnm, int wantrl, int& rlused, MutText lusname,
           int& lusnamelen, int essential, int& opened, Status& st);

// OPSFL with the name given.
void OPFLPN(Run& run, int unit, Text name, Text status, Text kind, int& opened, Status& st);

// OPSFL asking for the name; nameused is the name opened.
void OPFILE(Run& run, int unit, Text status, Text kind, MutText nameused, int& opened, Status& st);

// OPFILE adding the suffix to the name typed.
void OPAPPS(Run& run, int unit, Text status, Text kind, Text suffix, MutText nameused, int& opened,
            Status& st);

// OPFILE offering defnm as the default name.
void OPSFOD(Run& run, int unit, Text defnm, Text status, Text kind, int addsuffix, Text suffix,
            MutText nameused, int& opened, Status& st);

// OPFLPN adding the suffix to name.
void OPFLPS(Run& run, int unit, Text status, Text kind, Text name, Text suffix, MutText nameused,
            int& opened, Status& st);

// Trimmed length of a file name (1 for a blank one).
int NLFNAM(Text name, int unused, Status& st);

// Last occurrence of find in text (found 0: none).
void KVFPLC(Text text, Text find, int& found, int& position, Status& st);

// "(message 'full name'.)" for the file on unit, on the terminal.
void echo_opened(Run& run, int unit, Text message, Status& st);

}  // namespace kv
