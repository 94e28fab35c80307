// The suffix table of file kinds and the names of temporary files.
//
// The temporary names are tested for existence only; the caller's exclusive
// creation decides whether the name can be used.
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// The suffix of a file kind ("log": ".log"; suflen always 4).
void KVSUF(Run& run, Text codeword, MutText suffix, int& suflen, Status& st);

// The k-th name a temporary file with the suffix (as given, trailing blanks
// and all) can take, each different: "kvxx1" ... "kvxx9" and "kvx10" ...
// "kvx99" for k of 1 to 99, "kvxxx" for 100 (and for k below 1), then
// names of this process's own, "kvxxx-PID" for 101 and "kvxxx-PID-2",
// "kvxxx-PID-3" ... after.
std::string temp_name(Text suffix, int k);

// A temporary name "kvxx1.bcv" ... not in use, with the suffix.
void KVTMPN(Run& run, Text suffix, MutText name, Status& st);

// The n-th name of a scratch file with the suffix in the temporary folder
// (TMPDIR, else /tmp): where a scratch file goes when it cannot be made
// beside the Command file or in the current folder.
std::string temp_folder_name(Text suffix, int n);

// Removes the scratch files that runs ended without their close-down (a
// SIGKILL, a power cut) left, each only when no run holds it under its
// lock: those under the temporary names ("kvxx1.rdt", ...) in the current
// folder and the temporary folder, and each root given followed by the
// suffix of a scratch file, each only when it is as this system makes such
// a file (a file of the user's under such a name stays). A temporary log
// file that holds the completion line of its run was kept on purpose, and
// stays.
void remove_stale_scratch(Run& run, const std::vector<std::string>& roots);

// As KVTMPN, skipping the name avoid.
void KVTMN2(Run& run, Text suffix, Text avoid, MutText name, Status& st);

}  // namespace kv
