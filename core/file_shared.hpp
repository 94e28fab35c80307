// What the file layer's rooms share (core/file_names.cpp,
// core/file_folders.cpp, core/commit_guard.cpp, the face core/file_layer.cpp
// and the commit's core/file_commit.cpp and core/file_earlier.cpp): the I/O
// status values, the table of operating-system calls every file goes
// through (FlSys, core/file_system_calls.cpp), the descriptors the program
// was given, the outputs under temporary names, and the part of the
// layer's state (KVFLAY, core/file_layer.hpp) that the rooms below the face
// work on (FlShared).
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct stat;
struct pollfd;

namespace kv {

// I/O status values.
enum : int {
  kIosOk = 0,
  kIosEof = -1,
  kIosNotConnected = 10,      // no file connected to the unit
  kIosAlreadyConnected = 11,  // unit already has a file
  kIosBadUnit = 12,           // unit number cannot be used for files
  kIosNoFile = 13,            // file does not exist (status old)
  kIosExists = 14,            // file exists (status new) or is a link
  kIosAccess = 15,            // permission denied
  kIosIsDir = 16,             // name is a directory
  kIosBadName = 17,           // empty or unusable file name
  kIosBadFirstByte = 18,      // unformatted file of an unknown framing
  kIosRecordShort = 19,       // read asked for more than the record holds
  kIosTruncated = 20,         // file ends inside a record
  kIosBadMarker = 21,         // length marker inconsistent
  kIosReadOnly = 22,          // write on a file opened for reading
  kIosWrongAccess = 23,       // operation not allowed for the file's form/access
  kIosNoRecord = 24,          // direct-access record beyond the end of file
  kIosBadRecl = 25,           // record length missing or too large
  kIosRecordTooLong = 26,     // record or line longer than allowed
  kIosNoSpace = 27,           // no space left on device
  kIosSystem = 28,            // another operating-system error
  kIosNotRegular = 29,        // a pipe, device or socket, not a regular file
  kIosOpenForWriting = 30,    // opened as an input while this run writes it
  kIosReplaced = 31,          // a file of the run's found replaced by another
  kIosBusy = 32,              // another run is writing a file of the name
  kIosToBeReplaced = 33,      // opened as an input while an output of the run is to replace it
  kIosStopped = 34,           // a record not begun: the run was stopped by a signal
  kIosKind = 35,              // an output named like a socket, block device or dangling link
  kIosFailedWrite = 36,       // an output some of whose bytes never reached the disk
  kIosNoFolder = 37,          // the folder the file is in or is to go in does not exist
  kIosFolderGone = 38,        // the folder a staged output was made in is no longer found
  kIosReaderGone = 39,        // the reader of a FIFO or pipe went away
  kIosNotInOrder = 40,        // a FIFO, device or descriptor named as an output of numbered records
  kIosNotGiven = 44,          // a descriptor's name of a descriptor the program was not given
  kIosPlantedLink = 45,       // a link another user owns in a shared sticky folder, on the way
  kIosPlantedFile = 46,       // a FIFO or device another user owns in a shared sticky folder
  kIosNotYours = 47,          // a file another user owns in a sticky folder: not to be replaced
  kIosNoFileHandle = 141,     // no file handle is free
};

// How the guardian's process is started: posix_spawn's call, or a test's
// stand-in (the file layer's seam, FlSys::spawn): the program at path, with
// argv and an empty environment, in a process group of its own, every
// signal blocked, holding of the run's descriptors only the n of keep
// (open across its exec); 0 with its process in pid, or an errno value.
using GuardSpawn = int (*)(void* ctx, pid_t* pid, const char* path, char* const argv[],
                           const int* keep, size_t n);

// The operating-system calls of the layer, with their POSIX contracts (-1
// and errno on failure; the reads and writes return the count moved). ctx
// is passed to every call: the real calls ignore it, a replacement keeps its
// own state there.
struct FlSys {
  void* ctx = nullptr;
  int (*open)(void* ctx, const char* name, int flags, int mode);
  int (*close)(void* ctx, int fd);
  int (*fstat)(void* ctx, int fd, struct ::stat* sb);
  int (*stat)(void* ctx, const char* name, struct ::stat* sb);
  int (*lstat)(void* ctx, const char* name, struct ::stat* sb);
  long (*pread)(void* ctx, int fd, void* p, size_t n, int64_t off);
  long (*pwrite)(void* ctx, int fd, const void* p, size_t n, int64_t off);
  // A gathered write of cnt pieces one after another from off.
  long (*pwritev)(void* ctx, int fd, const struct ::iovec* iov, int cnt, int64_t off);
  // A scattered read into cnt pieces of the bytes from off on.
  long (*preadv)(void* ctx, int fd, const struct ::iovec* iov, int cnt, int64_t off);
  int (*ftruncate)(void* ctx, int fd, int64_t len);
  // The permission bits of the file open on fd.
  int (*fchmod)(void* ctx, int fd, unsigned mode);
  int (*unlink)(void* ctx, const char* name);
  // A write at the current position (FIFOs and devices written as streams).
  long (*write)(void* ctx, int fd, const void* p, size_t n);
  // fcntl with an integer argument (F_GETFD, F_GETFL, F_DUPFD_CLOEXEC).
  int (*fcntl)(void* ctx, int fd, int cmd, int arg);
  // The mark of a file (an extended attribute) set on a descriptor.
  int (*fsetxattr)(void* ctx, int fd, const char* key, const void* value, size_t n);
  // Gives the unnamed file open on fd (O_TMPFILE) the name to, which must
  // be free.
  int (*link_fd)(void* ctx, int fd, const char* to);
  // The current folder's absolute name in buf; nullptr with errno.
  char* (*getcwd)(void* ctx, char* buf, size_t n);
  // The calls of the commit, of the held folders and of the commit's
  // guardian (CommitGuard): the names are entries of the folder dir (a
  // held one, O_PATH) or, with AT_FDCWD, names.
  int (*openat)(void* ctx, int dir, const char* name, int flags, int mode);
  int (*fstatat)(void* ctx, int dir, const char* name, struct ::stat* sb, int flags);
  int (*faccessat)(void* ctx, int dir, const char* name, int mode);
  // A second name of a file (the commit's earlier files).
  int (*linkat)(void* ctx, int fromdir, const char* from, int todir, const char* to);
  // A rename; flags 0, RENAME_EXCHANGE (the two names exchanged) or
  // RENAME_NOREPLACE (refused where to is taken).
  int (*renameat)(void* ctx, int fromdir, const char* from, int todir, const char* to,
                  unsigned flags);
  int (*unlinkat)(void* ctx, int dir, const char* name);
  // The entries of the folder open on fd, as the getdents64 call gives them.
  long (*getdents)(void* ctx, int fd, void* buf, size_t n);
  // What a link holds: up to n bytes, no zero byte added; the count.
  long (*readlink)(void* ctx, const char* name, char* buf, size_t n);
  int (*flock)(void* ctx, int fd, int op);
  // The mark of a file (an extended attribute), never through a link.
  int (*lsetxattr)(void* ctx, const char* name, const char* key, const void* value, size_t n);
  int (*lremovexattr)(void* ctx, const char* name, const char* key);
  long (*fgetxattr)(void* ctx, int fd, const char* key, void* value, size_t n);
  // The guardian's making and end: its start (posix_spawn), the memory of
  // its put-back (anonymous, mapped; MAP_FAILED when refused), the link it
  // waits on, and the run's wait for its end and its kill.
  GuardSpawn spawn;
  void* (*mmap)(void* ctx, size_t n, int prot, int flags);
  // The link of the run and its guardian: a pipe (read end, write end;
  // both closed on exec, neither waiting) that holds at least `bytes`;
  // what it holds, or -1 (errno set, no descriptors made); and a wait on
  // one end.
  long (*pipe)(void* ctx, int ends[2], size_t bytes);
  int (*poll)(void* ctx, struct ::pollfd* fds, unsigned n, int ms);
  long (*read)(void* ctx, int fd, void* p, size_t n);
  pid_t (*waitpid)(void* ctx, pid_t pid, int* status, int options);
  int (*kill)(void* ctx, pid_t pid, int sig);
};

// The real calls.
FlSys fl_system_calls();

// A descriptor the program held as it started, and the identity (device,
// inode) of its file then.
struct FlGiven {
  int fd = -1;
  std::pair<uint64_t, uint64_t> id;
};

// Maps an errno value to an iostat.
int fl_errno_iostat(int err);

// An output written under a temporary name until it takes its own.
struct FlStaged {
  std::string name;                  // absolute final name, in its folder where that is now
  std::string given;                 // the final name as the run was given it (for messages)
  std::string temp;                  // absolute temporary name, beside name
  std::pair<uint64_t, uint64_t> id;  // device and inode of the temporary file
  std::string first;                 // the absolute final name when the output was made
  // The folder the temporary file was made in, held open (O_PATH) while the
  // entry lasts, and its device and inode: the run reaches the file only
  // through it, and follows it where it is moved (name and temp then name
  // the moved folder). -1 for none.
  int dir = -1;
  std::pair<uint64_t, uint64_t> dir_id;
  int lock = -1;         // descriptor holding the file's lock while the run may write it
  bool always = false;   // takes its name also when the run fails (LOG and Report)
  bool held = false;     // never takes its name: an input of the run is the file it replaces
  bool noticed = false;  // named already as a retained file
  // How the run names the output once it is settled ("Display file is"):
  // said then with the name it has on the disk; "" for the plain line.
  std::string role;
  // A user's output (FlOpenSpec::output): at the commit its final name is
  // checked again against the files the run reads.
  bool user = false;
  // The file's size once its opening records (creation information and
  // like bookkeeping) were written (fl_mark_opening); -1 when not marked.
  int64_t opening = -1;
};

// The part of the layer's state (KVFLAY, whose base it is) that its rooms
// below the face work on: the calls, the descriptors given, the staged
// outputs and the run's scratch files. The units are the face's: a room
// reaches them through units_follow.
struct FlShared {
  // The operating-system calls every file of the run goes through; a test
  // may replace entries, also while files are open. First: the files still
  // open flush through it as the module goes away.
  FlSys sys = fl_system_calls();
  // The descriptors the program was given as it started, noted as the
  // module begins (before the run opens anything): the only ones a
  // descriptor's name may reach, while each is still the file it was.
  std::vector<FlGiven> given;
  // Identity and absolute name of every scratch file the run has made and
  // not yet deleted (fl_set_scratch), open or closed.
  std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> scratch;
  // The outputs under temporary names (FlOpenSpec::staged) not yet committed.
  std::vector<FlStaged> staged;
  // The units open on the file reached as temp now reach it as to, and
  // name it name_to where they named it name (its folder was moved).
  virtual void units_follow(const std::string& temp, const std::string& to, const std::string& name,
                            const std::string& name_to) = 0;

 protected:
  FlShared() = default;
  ~FlShared() = default;
  FlShared(const FlShared&) = delete;
  FlShared& operator=(const FlShared&) = delete;
};

}  // namespace kv
