// The names on disk of the file layer's files (core/file_names.cpp), for
// the layer's own parts: the pieces of a name, where a name leads through
// its links, the descriptors a descriptor's name may reach and the
// temporary names of the staged outputs. Every system call here goes
// through the run's FlSys.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_folders.hpp"
#include "core/file_shared.hpp"

namespace kv::fl_detail {

// The real calls, for the routines that have no run.
const FlSys& real_calls();

// The names of a folder's entries but "." and "..", read through the
// run's calls; false where the folder cannot be read.
bool folder_entries(const FlSys& sys, const std::string& dir, std::vector<std::string>& names);

// The descriptors the process holds now, each with the identity of its
// file (KVFLAY::given).
std::vector<FlGiven> open_descriptors(const FlSys& sys);

// Where a name leads through its links, each link resolved here (lstat and
// readlink, never by the system's own walk), so that every link passed is
// judged. A relative name is walked from the current folder, which the
// process holds: only its own parts are looked at, and the current
// folder's name is asked for only once a link is met.
struct NameLead {
  // The name is, or leads to, the name of a descriptor of a process
  // (/proc/PID/fd/N or /proc/PID/task/TID/fd/N): pid and fd say which, at
  // is that name.
  bool descriptor = false;
  long pid = -1;
  int fd = -1;
  // A link passed on the way, or the FIFO or character device the name
  // ends at, lies in a sticky folder that anyone may write and is owned by
  // neither the folder's owner nor this user: what another user may have
  // planted there, which the system's rules for such folders
  // (protected_symlinks, protected_fifos) do not follow or feed. planted_at
  // is its name where the walk met it; planted_file that it is the FIFO or
  // device, not a link. The walk ends there.
  bool planted = false;
  bool planted_file = false;
  std::string planted_at;
  // Where the name leads, its links resolved as far as they are found;
  // "" where the links do not end. Relative where the name is and no link
  // took it elsewhere.
  std::string at;
  // What the walk found at the end of the name (not a link): its identity
  // and kind (the S_IFMT bits); found false where nothing is there.
  bool found = false;
  FileId id{};
  unsigned kind = 0;
  // Its owner and permission bits (the low 12 bits of its mode).
  unsigned uid = 0;
  unsigned perms = 0;
  // The last part of the name, or of a link's target it led to, was a
  // link: with nothing found, the name is a dangling link.
  bool ends_linked = false;
  // The folder the name's last part is in, where the walk looked at it as
  // a part of the name: its identity (a name in the current folder or the
  // root has none here).
  bool dir_known = false;
  FileId dir_id{};
};
// The folders earlier walks passed (absolute names without links, each
// with its identity): a later walk of a name under one starts there where
// that name is still the folder (one lstat), for where the name leads is
// then what a walk from the root would find. A few, the latest kept.
using WalkedFolders = std::vector<std::pair<std::string, FileId>>;
NameLead follow_name(const FlSys& sys, const std::string& name, WalkedFolders* seen = nullptr);

// Whether the absolute name p, its links resolved, is the name of a
// descriptor of a process; pid and fd then say which.
bool descriptor_path(std::string_view p, long& pid, int& fd);

// Whether the name is, or leads through its links to, the name of a
// descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
// /proc/PID/fd/N): such a name is the descriptor's stream, written as it
// is, never a file beside which an output is made and renamed.
bool descriptor_name(const FlSys& sys, const std::string& name);

// Why a name may not be written as a stream or opened at all: a planted
// link on its way (kIosPlantedLink) or a planted FIFO or device at its end
// (kIosPlantedFile), or, for a name that leads to a descriptor, one that
// is not a descriptor the program was given as it started (one the run
// opened itself, another process's: kIosNotGiven); 0 where nothing stands
// in the way.
int stream_refusal(const FlShared& m, const NameLead& lead);

// Opens for writing, as a stream, the FIFO, character device or given
// descriptor that the walk of the name (lead, not planted) found; the
// descriptor or an iostat below 0. A FIFO or device is opened as an entry
// of its folder, held for the open (every try, also while waiting for a
// reader), never through a link at its last part, and taken only where it
// is the file the walk found (device, inode and kind; else kIosReplaced).
// Where its folder was moved while the open waited, moved_to is the
// stream's name there; else it is left alone. A given descriptor of a
// FIFO or character device is opened by its name as those are, and taken
// only where it is the descriptor's file; another kind is a copy of the
// descriptor, writing where it stands. A FIFO without a reader waits for
// one: it is the stream the user chose. The wait, and every write that
// waits for the reader to take what it was given, ends at a stop signal
// (kIosStopped; see stop_wait); the descriptor stays non-blocking for that.
int open_stream(const FlShared& m, const NameLead& lead, std::string& moved_to);

// The longest name of a folder's entry.
inline constexpr size_t kNameMax = 255;

// A short fixed-length mark of a name (16 hexadecimal digits of its
// FNV-1a hash).
std::string name_mark(std::string_view base);

// The temporary name n of an output: beside it, "part-", the process
// number and n before the output's own name, so that it keeps its suffix.
// Where that passes the longest name a folder takes, the output's name is
// given by its mark and as much of its end as fits.
std::string temp_for(const std::string& name, int n);

// True when entry is a temporary name of an output named base, of any run.
bool is_temp_of(std::string_view entry, std::string_view base);

}  // namespace kv::fl_detail
