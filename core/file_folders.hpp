// The file layer's own: the held folders of the files a run makes
// (core/file_folders.cpp), and what the layer's parts share of its names
// and marks (core/file_layer.cpp), for the commit (core/file_commit.cpp).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_shared.hpp"

namespace kv::fl_detail {

// ---- names ----
using FileId = std::pair<uint64_t, uint64_t>;
inline FileId id_of(const struct ::stat& sb) {
  return {static_cast<uint64_t>(sb.st_dev), static_cast<uint64_t>(sb.st_ino)};
}
// The last part of a name.
std::string base_of(const std::string& path);
// The folder of an absolute name.
std::string folder_of(const std::string& abs);
// The folder of a name, also of one in the current folder (".").
std::string dir_of(const std::string& path);
// The name without its trailing blanks.
std::string trim_name(std::string_view name);

// ---- the held folders ----
//
// A file the run makes has its folder held from the moment it is made
// (O_PATH), and the run reaches the file only through it: a folder renamed
// during the run (the run's own, one above it, the output's own elsewhere)
// never makes a name rebuilt from the current folder lead the run to
// another file, such as the earlier file of the output's name; the commit
// renames and puts back as entries of the folders held.

// Holds the folder that the file id, just made under the name path, is in,
// checking that the file is there under that entry (a folder moved between
// the two is not the file's): the descriptor, or -1 with errno (ENOENT
// where the folder of the name is no longer the file's).
int hold_folder(const FlSys& sys, const std::string& path, FileId id, FileId& dir_id);
// The folder to reach an entry of through the *at calls: the held folder,
// or AT_FDCWD where none is held (-1).
int at_folder(int dir);
// The name by which the file of the absolute name path is reached from
// at_folder(dir): its last part where the folder is held, else the name.
const char* entry_in(int dir, const std::string& path);
// The name by which the file of the name path in the held folder dir is
// reached by a call that takes no folder: through that folder, whatever
// was renamed since, or where the system gives no names of descriptors (no
// /proc) or no folder is held, by its name.
std::string through_folder(int dir, const std::string& path);
std::string through_folder(const FlStaged& e);
// Where the folder held on dir (of device and inode id) is now: its
// absolute name in in, "" for the root; false where it is not found
// (removed, or moved where the system cannot say).
bool held_folder_now(const FlSys& sys, int dir, FileId id, std::string& in);
// Brings the staged output's names to where its folder is now: once it was
// moved, they, and the units and scratch entries of its temporary file,
// name the moved folder, where its messages go. false where the folder is
// not found: removed, or moved where the system cannot say.
bool follow_folder(FlShared& m, FlStaged& e);
// The staged output the name (trimmed; abs its absolute form now) leads
// to: by the name it has or was made under, or was given as; else by its
// folder, which the name's folder is by device and inode, and its entry
// there. nullptr when none.
FlStaged* staged_entry(FlShared& m, const std::string& name, const std::string& abs);
FlStaged* staged_temp(FlShared& m, std::string_view temp);
// The staged output of that temporary name is forgotten, its lock and
// folder given up.
void drop_staged(FlShared& m, const std::string& temp);

// ---- the earlier files a commit keeps (core/file_earlier.cpp) ----
// The mark of an earlier file kept under a second name while a commit's
// loop runs: the earlier file of the final name base, which the new file
// of inode ino is to take (no temporary file's mark: it never goes as a
// left-over).
std::string earlier_mark(uint64_t ino, const std::string& base);

// ---- of the file layer, for the commit ----
// The kinds of file an output may be named like, by the name's entry (a
// link followed): 'a' absent, 'r' a regular file, 's' a FIFO or character
// device, 'd' a directory, 'x' any other kind or a dangling link.
char output_kind(const FlSys& sys, const std::string& name);
// True when another process holds the lock of the named file.
bool locked_by_other(const FlSys& sys, const std::string& full);
// The mark of the file open on fd: the name it was made under ("" for none).
std::string mark_of(const FlSys& sys, int fd);

}  // namespace kv::fl_detail
