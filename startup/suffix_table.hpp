// The suffix table of file kinds and the names of temporary files.
//
// The temporary names are tested for existence only; the caller's exclusive
// creation decides whether the name can be used.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// The suffix of a file kind ("log": ".log"; suflen always 4).
void KVSUF(Run& run, Text codeword, MutText suffix, int& suflen, Status& st);

// A temporary name "kvxx1.bcv" ... not in use, with the suffix.
void KVTMPN(Run& run, Text suffix, MutText name, Status& st);

// The n-th name of a scratch file with the suffix in the temporary folder
// (TMPDIR, else /tmp): where a scratch file goes when it cannot be made
// beside the Command file or in the current folder.
std::string temp_folder_name(Text suffix, int n);

// As KVTMPN, skipping the name avoid.
void KVTMN2(Run& run, Text suffix, Text avoid, MutText name, Status& st);

}  // namespace kv
