// Binary files of the other record framing.
//
// This program's unformatted files have the 0xFD framing (a first byte 253,
// then records with 1- to 4-byte length fields before and after the data:
// see hafile/record_layer.hpp). Builds of the other kind write the 4-byte
// framing: no first byte, each record a 4-byte little-endian length L, the L
// data bytes and L again.
//
// Temporary copies are created exclusively (never through a link), and a
// copy that is not used is deleted.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// Converts a file of the other framing into a temporary copy (run-control position 12); opname is
// the name to open (the copy, or the name itself).
void KVCVBF(Run& run, Text name, int& converted, MutText opname, Status& st);

// KVCVBF with the conversion reported when report is set.
void KVNYRCVB(Run& run, Text name, int report, int& converted, MutText opname, Status& st);

// iostat 21 (22) when the file is in the other framing (run-control position 10), else 0.
void KVNYRTBF(Run& run, Text name, int& iostat, Status& st);

// Reads ("nyr", "zeb") or tests ("nyq", "zeq") a file byte by byte and copies it ("nyr", "zeb";
// blank: no copy).
void KVTCLF(Run& run, Text rdcode, Text inname, Text wrcode, Text outname, int silent,
            int& finished, int& success, Status& st);

// Reads one length field of the 0xFD framing byte by byte.
void GET_RL(Run& run, int unit, int silent, int& length, int& extra, int& endflag, Status& st);

// Writes one length field of the 0xFD framing ("s" start, "e" end of a record) byte by byte.
void WR_LSE(Run& run, int unit, Text position, int value, int& extra, Status& st);

// A new temporary file name with the suffix in the temporary folder.
void KVNYRTMN(Run& run, Text suffix, MutText name, Status& st);

// The build's compiler identifier and what follows from it: the framing its
// run time writes ('n' the 0xFD framing, 'z' the 4-byte framing, ' ' neither)
// and the I/O status value meaning that no file handle is free (0: none).
std::string compiler_identifier(Run& run);
char build_framing_kind(Run& run);
int no_file_handle_iostat(Run& run);

}  // namespace kv
