// The unit-numbered file layer: the only code that touches POSIX file calls.
//
// A file is connected to a unit number (51..290, handed out by the unit
// table; the routines here do not check that range). Unit 0 is the terminal
// for reports (written to run.err), unit 6 standard output (run.out) and
// unit 5 standard input (run.in).
//
// Every operation returns an I/O status value ("iostat"): 0 success, -1 end
// of file, a positive value for an error. fl_iomsg gives the message text of
// a value.
//
// Forms and accesses:
//  - formatted sequential: text lines; a line read accepts LF or CRLF ends,
//    lines are written with LF;
//  - unformatted sequential: counted records (first byte 0xFD, records with
//    leading and trailing length markers; 0xFC files in the escape form are
//    read only). The record operations live in hafile/record_layer.hpp; the
//    generic rewind/backspace/end-file here handle these files too;
//  - direct access: fixed-length records numbered from 1 (record n starts at
//    byte (n-1)*recl; a record shorter than recl is padded, with blanks for
//    formatted files and zero bytes otherwise);
//  - stream (byte access): the file's bytes as they are.
//
// All reads and writes go through one buffer per unit; large transfers go
// straight to the file.
//
// The operating-system calls are reached through a table owned by the run
// (KVFLAY::sys), so that a test can make them fail: a full disk, a short
// write, an interrupted call. A call interrupted by a signal (EINTR) is
// retried, a short write is continued where it stopped.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/commit_guard.hpp"
#include "core/file_shared.hpp"
#include "core/run.hpp"

namespace kv {

enum class FlStatus {
  Old,      // must exist
  New,      // must not exist; created exclusively, never through a link
  Replace,  // created, or truncated when it exists
  Unknown,  // opened when it exists, created otherwise
};
enum class FlForm { Formatted, Unformatted };
enum class FlAccess { Sequential, Direct, Stream };

struct FlOpenSpec {
  FlStatus status = FlStatus::Old;
  FlForm form = FlForm::Formatted;
  FlAccess access = FlAccess::Sequential;
  bool readonly = false;  // open for reading only (status Old)
  int recl = 0;           // record length (direct access: required; bytes)
  // Status New: the file is made under a temporary name of its own beside
  // the name (exclusively, never through a link) and takes the name only
  // at fl_commit; until then the name's earlier file stays untouched, and
  // opening the name again in this run reaches the temporary file.
  bool staged = false;
  // Status New, a user's output (every staged one is): an existing FIFO or
  // character device of the name, or a descriptor's name (/dev/stdout,
  // /dev/fd/N, /proc/self/fd/N, or a link leading to one), is written
  // directly, in order (sequential or byte access; numbered records are
  // refused, kIosNotInOrder), as the stream the user chose: no temporary
  // name, no rename, never deleted. A descriptor's name reaches only a
  // descriptor the program was given as it started (KVFLAY::given), written
  // as it is (a copy of it, writing where it stands); one the run opened
  // itself or another process's is refused (kIosNotGiven). Any other
  // kind that is not a regular file or a link to one is refused (kIosKind;
  // fl_kind names it). A file made under its own name
  // is locked while the unit writes it, and refused (kIosBusy) where
  // another run is writing an output of the name.
  bool output = false;
  // Status New: a scratch file of the run, marked as one this system made
  // the moment it is made, so that a run killed at any point leaves no
  // scratch file a later start-up cannot tell for one.
  bool scratch = false;
};

// One record of a counted-record file as the record layer's index holds
// it: where it starts, its leading marker's size, its payload length and
// the payload's first `have` bytes (up to kPrefix; at least 4, or the
// whole payload when shorter).
struct FlRecord {
  static constexpr int kPrefix = 16;
  int64_t start = 0;
  int32_t len = 0;
  uint8_t lead = 0;
  uint8_t have = 0;
  unsigned char prefix[kPrefix] = {};
};

// The index of a counted-record file's records (core/record_layer.cpp):
// the records from the file's first byte on, without gaps, up to `end`;
// once whole, `end` is the file's size unless what lies there cannot be
// read as a record. Records are numbered from 0 in file order.
struct FlRecIndex {
  bool built = false;
  bool refused = false;  // a read failed while building: not tried again
  // The records are known to `end` only as far as a search has needed
  // them, until the scan has met the end of the file or what cannot be
  // read as a record: `end` is then final.
  bool whole = false;
  std::vector<FlRecord> recs;
  int64_t end = 1;
  // Record numbers by their first four payload bytes in lower case, of the
  // records before number `keyed`: the map is brought up to date when a
  // search needs it, so that the records of a file being written cost it
  // nothing until the file is searched.
  std::unordered_map<uint32_t, std::vector<uint32_t>> by_key;
  uint32_t keyed = 0;
  // Where the next record of a reader stepping on record by record starts
  // in recs: the record found there is found without a search.
  mutable size_t next = 0;
  // Record numbers of the records of fewer than four payload bytes.
  std::vector<uint32_t> short4;
};

// What the run has read of one of its input files: the file's bytes, a
// large page of them at a time as they are first read, in an area with the
// large-page hint, and the index of its records. An input
// is never written by the run, so a file that is opened again (the passes
// of a run read the same arrays) is not read from the disk again; kept
// while the run lasts, given up when the file's size or time of change
// differ at the next opening.
struct FlInputCache {
  static constexpr int64_t kPage = 4096;
  static constexpr int64_t kLargest = int64_t{256} << 20;  // larger files are not kept
  std::pair<uint64_t, uint64_t> id;
  int64_t size = 0;
  int64_t changed = 0;  // time of the last change, nanoseconds
  unsigned char* bytes = nullptr;
  std::vector<bool> have;  // pages read
  FlRecIndex index;        // made by the first reader that searched the file
  FlInputCache() = default;
  FlInputCache(const FlInputCache&) = delete;
  FlInputCache& operator=(const FlInputCache&) = delete;
  ~FlInputCache();
};

// Per-unit state of the record layer (core/record_layer.hpp).
struct FlRecState {
  bool escape = false;  // file in the escape form (first byte 0xFC)
  // reading
  bool reading = false;  // a record read is in progress
  int64_t rstart = 0;    // first byte of the leading marker
  int64_t rdata = 0;     // first payload byte
  int64_t rlen = 0;      // payload length (marker form)
  int64_t rgot = 0;      // payload bytes consumed
  int lead = 0;          // leading marker size
  bool ended = false;    // escape form: terminator reached
  // writing
  bool writing = false;
  bool known = false;  // length given at begin
  int64_t wstart = 0;  // first byte of the leading marker
  int64_t wlen = 0;    // payload bytes written
  int64_t wgiven = 0;  // length given at begin
  int wlead = 0;
  int werr = 0;   // first error met while putting items
  int wplen = 0;  // the record's first payload bytes held in wprefix (up to kPrefix)
  unsigned char wprefix[FlRecord::kPrefix] = {};
  FlRecIndex index;
};

class FlFile;

struct FlUnit {
  std::unique_ptr<FlFile> f;
  std::string name;     // as given
  std::string absname;  // absolute name, for messages
  FlOpenSpec how;
  FlRecState rec;
  bool temporary = false;            // deleted when the run ends with it still open
  std::string path;                  // the name on disk (a staged output's temporary name)
  std::pair<uint64_t, uint64_t> id;  // device and inode of the open file
  bool stream = false;               // a FIFO or character device, written in order
  // Descriptor holding the lock (flock) of a file the run makes, while the
  // unit writes it under its name (a LOG or Report file made where no file
  // was, or one that has taken its name); -1 when none.
  int lock = -1;
  // The folder of a file the run made under its own name, held (O_PATH)
  // while the unit is open, so that deleting the file at its close reaches
  // it wherever the folder was moved; -1 for none. Its device and inode,
  // which the descriptor keeps as long as it is held.
  int dir = -1;
  std::pair<uint64_t, uint64_t> dir_id;
};

// What a run put back of a set of outputs that a run killed with its
// guardian inside its commit left mixed in a folder (fl_put_back).
struct FlPutBack {
  std::string folder;             // absolute
  std::vector<std::string> back;  // the final names that hold their earlier files again
  // Those that could not be: the final name, which keeps what it holds,
  // and the earlier file's second name, where it stays.
  std::vector<std::pair<std::string, std::string>> kept;
};

// The state of the commits of a run (fl_commit_all, core/file_commit.cpp)
// and of the put-back of the sets ended runs left mixed
// (core/file_earlier.cpp).
struct FlCommitState {
  // A test's stop inside the commit: the process stops (SIGSTOP) before
  // its rename number stop_before (from 1), so that a test can kill it
  // between two renames (one past the last: after the renames, before the
  // clean-up), or (-1) once before the checks, so that it can change a
  // final name; 0 for none. From KV_COMMIT_STOP_BEFORE, a test's switch
  // (fl_detail::test_switch: the run of a test's own; a number or
  // "check").
  int stop_before = 0;
  // The guardian of a commit's renames, made by each commit that has
  // several and ended once its loop is settled; reaped at the next commit
  // or as the module goes.
  CommitGuard guard;
  // The benchmark's run without the guardian, to weigh what it costs
  // (KV_BENCH_UNGUARDED=1): its commits are unguarded, and said to be.
  bool unguarded_bench = false;
  // Why a commit of the run renamed its outputs without their guardian;
  // "" while every commit was guarded. Said once by the end of the run
  // (fl_unguarded). unguarded_started: the guardian had been made.
  std::string unguarded;
  bool unguarded_started = false;
  bool unguarded_said = false;
  // The folders (absolute) looked through for the sets that ended runs
  // left mixed, before the run first staged an output in each; what it put
  // back there, the first put_back_said of them said (fl_put_back).
  std::vector<std::string> looked;
  std::vector<FlPutBack> put_back;
  size_t put_back_said = 0;
};

// Module state of the file layer: what its rooms share (FlShared: the
// calls, the descriptors given, the staged outputs, the scratch files) and
// the face's own.
struct KVFLAY final : FlShared {
  std::map<int, FlUnit> units;
  // The unit fl_unit found last (every transfer looks its unit up), until
  // that unit is closed.
  int last_unit = 0;
  FlUnit* last = nullptr;
  // Identity (device, inode) and absolute name of every file the run has
  // opened for reading only, so that no output replaces one of them.
  std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> inputs;
  // What the run has read of its inputs.
  std::vector<std::shared_ptr<FlInputCache>> kept;
  // The temporary file of another run met by the last open refused with
  // kIosBusy, the output met by one refused with kIosToBeReplaced, or the
  // link or file another user may have planted met by one refused with
  // kIosPlantedLink or kIosPlantedFile.
  std::string other;
  // The names the run has opened as existing files (absolute, but for one
  // with ".." in it, kept as given), each with the file
  // its walk found (device and inode): opened again and found to be that
  // file, a name is not walked again.
  std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> walked;
  // The folders the walks of absolute names passed, with their identities
  // (fl_detail::WalkedFolders): a later walk under one starts there.
  std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> folders_walked;
  int temps = 0;  // temporary names made so far
  // Descriptors holding the locks on the run's scratch files (fl_lock_scratch),
  // so that the start-up of another run leaves them alone; released as the
  // run ends.
  std::vector<int> scratch_locks;
  // The current and the temporary folder were swept once for the scratch
  // files under the temporary names that killed runs left
  // (remove_stale_scratch); the run sweeps them no more.
  bool temp_names_swept = false;
  // The folders (absolute) where a file the run made could not be marked
  // as made by this system (their file system takes no extended attributes
  // of the user's), in the order met; the first unmarked_said of them the
  // run has said (fl_unmarked_folders).
  std::vector<std::string> unmarked;
  size_t unmarked_said = 0;
  // When the run began (nanoseconds of the real-time clock): a file changed
  // since may be one another run has only just made.
  int64_t began = 0;
  // The run's outputs are complete although it ends with an error (one
  // about its results, not its files): they take their names at its end.
  bool complete = false;
  // Absolute names of the FIFOs and devices the run writes as outputs: a
  // reopening for writing reaches them as streams again.
  std::vector<std::string> streams;
  // The commit's (core/file_commit.cpp, core/file_earlier.cpp).
  FlCommitState commit;
  // While set, a file fl_open makes under its own name is a scratch file,
  // marked as it is made (FlOpenSpec::scratch): the temporary log's open.
  bool making_scratch = false;
  KVFLAY();
  ~KVFLAY();
  KVFLAY(const KVFLAY&) = delete;
  KVFLAY& operator=(const KVFLAY&) = delete;
  void units_follow(const std::string& temp, const std::string& to, const std::string& name,
                    const std::string& name_to) override;
};

// ---- connection ----
// Every name is walked (its links resolved one at a time, see
// fl_detail::follow_name) before anything is opened by it, and refused
// where a link on its way, or the FIFO or character device it ends at,
// lies in a sticky folder that anyone may write and is owned by neither
// that folder's owner nor the run's user (kIosPlantedLink,
// kIosPlantedFile; KVFLAY::other is then that link or file): outputs and
// the folders they go in, and inputs alike. The file opened, or the folder
// a new file is made in, must be the one the walk found (else
// kIosReplaced). A name walked once is not walked again while it leads to
// the same file.
int fl_open(Run& run, int unit, std::string_view name, const FlOpenSpec& how);
// Closes keeping (del false) or deleting the file. Closing an unconnected
// unit is a no-op returning 0.
int fl_close(Run& run, int unit, bool del = false);
bool fl_connected(Run& run, int unit);
// Marks the file on the unit as a temporary copy: if it is still connected
// when the run object goes away (whatever way the run ended), it is deleted.
void fl_set_temporary(Run& run, int unit);
// Marks the file on the unit as a scratch file of the run: deleted when the
// run object goes away, also when it was closed in between to be opened
// again by name, unless it was deleted or kept (fl_keep_scratch) before.
// A file found under its name is deleted only when it has the device and
// inode of the one the run made.
void fl_set_scratch(Run& run, int unit);
// The file on the unit (a scratch file of the run) is held under a lock
// while the run lasts, also after the unit is closed; fl_set_scratch and
// fl_set_temporary take it too.
void fl_lock_scratch(Run& run, int unit);
// Removes each regular file of the folder whose name stale accepts, owned
// by this user, last changed before this run began and under no lock: a
// scratch file that a run ended without its close-down (a SIGKILL, a power
// cut) left behind. The number removed.
int fl_remove_stale(Run& run, std::string_view folder,
                    const std::function<bool(const std::string& name)>& stale);
// The scratch file of that name is kept when the run ends.
void fl_keep_scratch(Run& run, std::string_view name);
// The unit's open state (nullptr when unconnected).
FlUnit* fl_unit(Run& run, int unit);

// One line of a console stream, without its line end (LF or CRLF), kept to
// cap + 1 characters (the rest of a longer line is read and dropped).
// false at the end of the stream with nothing read. The stream's first line
// loses a leading UTF-8 byte-order mark, as a text file's does.
bool fl_getline_bounded(std::istream& in, std::string& line, size_t cap);

// The UTF-8 byte-order mark some editors write at the start of a text file.
inline constexpr size_t fl_bom_size = 3;
// Drops a leading mark from the first line of a text; true if there was one.
bool fl_drop_bom(std::string& line);

// ---- inquiry ----
// By name: exists (a regular file, a directory or any other entry); opened
// and unit when connected in this run. Returns 0 or an iostat when the
// inquiry itself fails.
int fl_inquire(Run& run, std::string_view name, bool& exists, bool& opened, int& unit);
// (No run: through the real calls.)
bool fl_exists(std::string_view name);
// Absolute name of the file on the unit ("" when unconnected).
std::string fl_name(Run& run, int unit);
// Absolute form of a name (for messages).
std::string fl_absolute(std::string_view name);
// True when the named file is one the run has opened for reading (by
// device and inode); input then holds the absolute name it was opened under.
bool fl_is_run_input(Run& run, std::string_view name, std::string& input);
// True when the two names are one file: by device and inode where both
// exist (a hard or symbolic link is the file it leads to), else by name.
bool fl_same_file(Run& run, std::string_view a, std::string_view b);
// True when the named file (by device and inode where it exists, by name
// otherwise) is one this run has open for writing, or is to be replaced by
// an output the run has open; other then holds the output's absolute name.
bool fl_is_run_output(Run& run, std::string_view name, std::string& other);

// ---- outputs under temporary names ----
// The temporary name of the staged output of that name, or of the staged
// output on the unit ("" when there is none).
std::string fl_staged_temp(Run& run, std::string_view name);
std::string fl_disk_name(Run& run, int unit);
// The staged output takes its name when the run ends, also after an error.
void fl_stage_always(Run& run, int unit);
// The staged output on the unit, or under that temporary name, has been
// named as retained.
void fl_stage_noticed(Run& run, int unit);
void fl_stage_noticed(Run& run, std::string_view temp);
// The staged output on the unit is named, once it is settled, by its role
// ("Display file is") rather than as a plain output; false when the unit
// holds no staged output.
bool fl_stage_role(Run& run, int unit, std::string_view role);
// The role of the staged output under that temporary name ("" for none).
std::string fl_staged_role(Run& run, std::string_view temp);
// One output of a commit (fl_commit_all).
struct FlCommit {
  std::string name;        // absolute final name
  std::string given;       // the final name as the run was given it (for messages)
  std::string temp;        // its temporary name
  std::string role;        // how it is named once settled (FlStaged::role)
  int ios = 0;             // why it failed its check or its rename; 0 when it passed
  bool committed = false;  // it has taken its name
  bool replaced = false;   // an earlier file of the name was there (and is gone)
  int stale = 0;           // left-over temporary files of the name removed
  // A rename of a commit that failed whose put-back could not be made: the
  // name keeps the run's new file, and kept names the earlier file where it
  // is now, as the user's (no mark a later run removes); "" where there is
  // none.
  bool stuck = false;
  std::string kept;
};
// The staged outputs of the names take their names in one step, or none of
// them does. First every one is checked: its bytes written out (no write of
// it ever failed), its temporary file still the one the run made, its
// final name absent or a regular file (or a link to one) that is no input
// of the run and that no other run holds, its folder writable. Where any
// check fails nothing is renamed. Then each earlier file is moved aside (a
// hard link beside it, or an exchange of the two names), so that the
// renames free nothing; all renames follow in one loop with nothing else
// between them (a rename that fails puts back those made before it, and
// where there are several a guardian process puts them back should the run
// be killed inside the loop: CommitGuard); then
// the earlier files are removed, and the left-over temporary files of the
// names whose lock is free. When all took their names their entries are
// gone; otherwise no name was taken (a failed rename puts back those made
// before it) and every entry stays, also one whose temporary file was
// replaced by another (its FlCommit says kIosReplaced). The result has one
// FlCommit per name, in order; true when all took their names.
bool fl_commit_all(Run& run, const std::vector<std::string>& names, std::vector<FlCommit>& out);
// One output by itself (fl_commit_all); the entry is gone either way. 0 or
// the iostat of its failure.
int fl_commit(Run& run, std::string_view name, bool& replaced);
// The kind of the file of that name when it is no regular file, FIFO or
// character device ("a socket", "a block device", "a dangling symbolic
// link", "a directory"); "" otherwise.
std::string fl_kind(std::string_view name);
// True when the unit's file is a FIFO or character device written directly.
bool fl_is_stream(Run& run, int unit);
// True when some write of the unit's file failed (a FIFO whose reader
// went, a full disk).
bool fl_write_failed(Run& run, int unit);
// 'f' when the file of that name (a link followed) is a FIFO, 'c' when it
// is a character device, 0 otherwise. A character device may take several
// outputs of a run; a FIFO takes one, and no file that is closed and
// opened again as it is written (its reader ends at the close).
char fl_stream_kind(std::string_view name);  // Ends the file on the unit at byte at, also after a
                                             // failed write: what its
// buffers hold unwritten is dropped, the file is cut there (never made
// longer) and the position is its end. A stream keeps what it sent.
int fl_cut(Run& run, int unit, int64_t at);
// The folders where a file the run made took no mark, that were not given
// before: what runs that were stopped leave there is kept (but for the
// outputs' temporary files of ended runs, told by their names).
std::vector<std::string> fl_unmarked_folders(Run& run);
// Why a commit renamed the outputs without their guardian, once: "" when
// every commit was guarded or it was given before. started: the guardian
// had been made (it ended before the renames), else it could not be
// (the call that failed).
std::string fl_unguarded(Run& run, bool& started);
// What the run put back of sets of outputs that runs killed with their
// guardians inside their commits left mixed, not given before.
std::vector<FlPutBack> fl_put_back(Run& run);
// The run's outputs are complete (complete false: no longer all complete):
// at the end of a run that fails they take their names all the same.
void fl_set_outputs_complete(Run& run, bool complete);
bool fl_outputs_complete(Run& run);
// The names of the staged outputs, in the order they were made.
std::vector<std::string> fl_staged_names(Run& run);
// The folders, where they are now, that hold the temporary files of staged
// outputs still on the disk, each once, in the order the outputs were made.
std::vector<std::string> fl_kept_folders(Run& run);
// The staged output on the unit has its opening records and nothing of the
// run's own yet: what it holds now (written out first) is its opening.
void fl_mark_opening(Run& run, int unit);
// True when the staged output on the unit, or under that temporary name,
// holds its marked opening and nothing more: the run wrote nothing of its
// own to it (and no write of it failed).
bool fl_only_opening(Run& run, int unit);
bool fl_only_opening(Run& run, std::string_view temp);
// Removes the staged output under that temporary name (it takes no name);
// 0 or an iostat.
int fl_remove_staged(Run& run, std::string_view temp);

// ---- formatted sequential ----
// A line to a unit; to unit 0 or 6, a line to the console (see
// fl_console_written).
int fl_write_line(Run& run, int unit, std::string_view line);
// Whether a write to the console stream o went well, for a run whose LOG
// file takes every line the terminal gets. A failed write to the process's
// own standard output or error (a pipe whose reader has gone, a terminal
// hung up, a full disk under them) means the terminal has gone, not the
// run's record: it counts as written, and the run goes on with its LOG
// file. Any other stream (a test's) reports its failures. Without a LOG
// file a failed write to standard output is an error (KVTOW).
bool fl_console_written(const std::ostream& o);
// One line without its LF or CRLF. -1 at end of file. A last line without
// an end is still a line.
int fl_read_line(Run& run, int unit, std::string& line);

// ---- positioning (every sequential form) ----
int fl_rewind(Run& run, int unit);
int fl_backspace(Run& run, int unit);
// Ends the file at the current position (what follows is removed).
int fl_endfile(Run& run, int unit);
// Takes a file the run made on the unit (status New) back to what it held
// when made: what was written is written out first, so that a write the
// disk refuses is met here; then the file is cut to its first byte (an
// unformatted sequential file's framing byte) or to nothing, and read and
// written from that point as a fresh file. 0 or an iostat.
int fl_restart_new(Run& run, int unit);
// Positions after the last byte (sequential formatted or unformatted).
int fl_seek_end(Run& run, int unit);

// ---- direct access ----
int fl_read_rec(Run& run, int unit, int recno, void* buf, size_t n);
int fl_write_rec(Run& run, int unit, int recno, const void* buf, size_t n);

// ---- byte access (stream files, and the record layer) ----
// Reads up to n bytes; got is the count read. Returns -1 when nothing could
// be read because the file is at its end, 0 otherwise (got may be < n).
int fl_read_bytes(Run& run, int unit, void* buf, size_t n, size_t& got);
int fl_write_bytes(Run& run, int unit, const void* buf, size_t n);
int64_t fl_tell(Run& run, int unit);
int fl_seek(Run& run, int unit, int64_t pos);
int64_t fl_size(Run& run, int unit);
int fl_flush(Run& run, int unit);
// Writes out the buffers of every unit; the first error or 0.
int fl_flush_all(Run& run);
// The same, and the unit of the first error (unchanged when none).
int fl_flush_all(Run& run, int& failed);

// ---- file names ----
// Deletes a file by name (no unit, so through the real calls); 0 or an
// iostat. Only a regular file or a link goes (kIosNotRegular otherwise).
int fl_delete(std::string_view name);

// Message text for a status value; empty for 0 and for values it does not know.
std::string fl_iomsg(int iostat);
// The same for the file of that name: a folder that does not exist is named.
std::string fl_iomsg(int iostat, std::string_view name);
// Why the file of that name cannot be read (create false) or made (create
// true), as the system answers: an iostat, kIosNoFolder where its folder does
// not exist, 0 where nothing stands in the way. Making it is tried with a
// file of that name, removed again.
int fl_open_reason(std::string_view name, bool create);

// ---- buffered file (used by the layer and the record layer only) ----
class FlFile {
 public:
  static constexpr size_t kBuf = 1 << 18;
  // Written bytes go out each time the window holds kSmallSpan of them
  // until the file reaches kGrowAt bytes, kBuf after that: a small file's
  // writes touch no more of its window's pages than that (each page first
  // touched costs more than the write of a few more pieces), and its window
  // is then little used enough to be the next file's.
  static constexpr size_t kSmallSpan = size_t{1} << 16;
  static constexpr int64_t kGrowAt = int64_t{1} << 20;
  FlFile(const FlSys& sys, int fd, bool writable, int64_t size);
  ~FlFile();
  FlFile(const FlFile&) = delete;
  FlFile& operator=(const FlFile&) = delete;
  int fd() const { return fd_; }
  bool writable() const { return writable_; }
  int64_t pos() const { return pos_; }
  int64_t size() const { return size_; }
  void seek(int64_t p) { pos_ = p; }
  // Reads up to n bytes at the position; returns 0 or an iostat; got = count.
  int read(void* p, size_t n, size_t& got);
  // Reads one byte at absolute offset off (no position change); -1 past end.
  int byte_at(int64_t off, unsigned char& b);
  int write(const void* p, size_t n);
  // Writes n bytes at the position as write does, but without copying
  // them: they go to the file with what is written after them, in
  // gathered writes, at the latest at the next flush (or any read, seek
  // and write elsewhere, truncation or close). The caller keeps them
  // unchanged until then and calls flush before they change.
  int write_kept(const void* p, size_t n);
  // The n bytes at the position when the window holds them and nothing
  // waits to be written (so that read would copy them from there): a view
  // of the window, valid until the next transfer; the position is not
  // moved. Else nullptr.
  const unsigned char* held(size_t n) const {
    if (!gv_.empty() || pos_ < wstart_) return nullptr;
    const int64_t off = pos_ - wstart_;
    return off + static_cast<int64_t>(n) <= static_cast<int64_t>(wlen_) ? win_ + off : nullptr;
  }
  // Reads up to the next LF (not kept; a CR before it is dropped); -1 when
  // at the end of the file. cap: longest line accepted.
  int read_line(std::string& out, size_t cap);
  // Reads up to n bytes at off straight from the file, past the window and
  // without moving the position (what the window holds unwritten is written
  // out first); got = count. 0 or an iostat.
  int read_at(void* p, size_t n, int64_t off, size_t& got);
  // Reads the bytes from off on straight into the cnt pieces, one after
  // another, without moving the position; got = count (less at the end of
  // the file). 0 or an iostat.
  int read_scattered(const struct ::iovec* iov, int cnt, int64_t off, size_t& got);
  // An input file's reads are served from, and kept in, the run's copy.
  void keep_in(std::shared_ptr<FlInputCache> c) { cache_ = std::move(c); }
  // For an input read through the run's copy: the n bytes at off in the
  // copy (read in where they were not yet), got of them there before the
  // end of the file; nullptr (e set on a failed read) for other files.
  const unsigned char* kept_at(int64_t off, size_t n, size_t& got, int& e);
  FlInputCache* kept() const { return cache_.get(); }
  // Up to n bytes at off to be looked at only: where = the input's copy
  // where it holds them all already, else out, read straight from the file
  // (the copy is not filled for a look); got = count (less at the end of
  // the file). 0 or an iostat.
  int look_at(unsigned char* out, size_t n, int64_t off, size_t& got, const unsigned char*& where);
  int flush();
  int truncate_here();
  int close_fd();
  // A FIFO or device: every write goes out at the stream's end, in order.
  void set_stream() { stream_ = true; }
  // Some write of the file failed: what is on the disk is not all the run
  // wrote.
  bool failed() const { return failed_; }
  // Drops what is held unwritten and cuts the file at at (see fl_cut).
  int cut(int64_t at);

 private:
  // Fills the window from at with up to want bytes (after writing out what
  // it held).
  int load(int64_t at, size_t want = kBuf);
  // The window taken for a small read away from the current one: readers
  // that hop from record to record read a few bytes at each.
  static constexpr size_t kHop = 1 << 12;
  // Transfers of at least this many bytes go straight between the caller's
  // bytes and the file (a write together with what the window holds
  // unwritten before it), not through the window.
  static constexpr size_t kDirect = 1 << 16;
  // One positioned transfer of all n bytes (retrying interrupted calls,
  // continuing short writes); 0 or an iostat. A write that moves nothing
  // is a full device.
  int pwrite_all(const unsigned char* p, size_t n, int64_t off);
  // The same for the bytes a (na) and then b (nb) from off, gathered.
  int pwrite2_all(const unsigned char* a, size_t na, const unsigned char* b, size_t nb,
                  int64_t off);
  // Up to n bytes at off into out, through the input's copy when it has
  // one; got = count (less at the end of the file). 0 or an iostat.
  int fetch(unsigned char* out, size_t n, int64_t off, size_t& got);
  // The same straight from the file.
  int fetch_straight(unsigned char* out, size_t n, int64_t off, size_t& got);
  // The input's copy holds up to n bytes at off, read from the file where
  // it did not yet; got = count (less at the end of the file).
  int keep_pages(size_t n, int64_t off, size_t& got);
  // The gathered write of the pieces (changed as it moves on); 0 or an
  // iostat.
  int pwritev_all(struct ::iovec* iov, int cnt, int64_t off);
  // Writes out the pieces gathered by write_kept.
  int flush_gathered();
  // flush but for a stream's window.
  int flush_window();
  // Makes room for more pieces: writes out those that lie before the last
  // multiple of kCallEnd in the file and keeps the rest gathered (or writes
  // them all out, as flush does, where they cannot be cut so). A write
  // that ends inside a large folio of the file cache leaves the system
  // to fill the folios about its end and the next write's start with
  // ever smaller ones, so that the cuts are kept where the large folios
  // meet.
  int make_room();
  static constexpr int64_t kCallEnd = int64_t{1} << 21;
  // Appends n bytes to the gathered pieces: referred to (kept) or copied
  // into the pieces' own buffer; false when they must be written out
  // first.
  bool gather(const unsigned char* p, size_t n, bool kept);
  std::shared_ptr<FlInputCache> cache_;
  const FlSys* sys_;
  int fd_;
  bool writable_;
  int64_t size_;
  int64_t pos_ = 0;
  // The window, made at its first use and never cleared. Its pages come
  // straight from the system, apart from the heap's: a window is touched
  // only as far as its file's bytes reach, and the heap stays packed with
  // what the run fills.
  struct Unmap {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], Unmap> buf_;
  // Makes the window's bytes (a spare one where there is one, see
  // give_back_window); std::bad_alloc when refused.
  void make_window();
  // The window's bytes ever filled: its pages in memory.
  size_t reach_ = 0;
  // At the file's end: a window little used is kept as the spare for the
  // next file, not given back to the system.
  void give_back_window();
  // The window's bytes: buf_, or for an input read through the run's copy
  // of it, the copy itself (never written through).
  const unsigned char* win_ = nullptr;
  int64_t wstart_ = 0;  // file offset of buf_[0]
  size_t wlen_ = 0;     // valid bytes in buf_
  bool dirty_ = false;
  // Bytes from gstart_ on, not yet written: the pieces, up to kPieces,
  // the small ones copied into gbuf_ (gused_ bytes of kGatherBuf).
  static constexpr int kPieces = 1024;
  static constexpr size_t kGatherBuf = size_t{1} << 16;
  std::vector<struct ::iovec> gv_;
  int64_t gstart_ = 0;
  int64_t glen_ = 0;
  // Mapped on its own as the window is, for the same reason.
  struct UnmapGather {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], UnmapGather> gbuf_;
  size_t gused_ = 0;
  bool stream_ = false;
  bool failed_ = false;
  // Writes the pieces at the stream's end; 0 or an iostat.
  int stream_out(const struct ::iovec* iov, int cnt);
  // Waits until the stream's reader has room for more; false when a stop
  // signal ended the wait. A stopped run gives the reader a moment, once
  // for all its writes (grace_ms_), to take what its close-down writes.
  bool wait_for_reader();
  int grace_ms_ = 1000;
  // Notes a failed write.
  int noted(int e) {
    if (e != 0) failed_ = true;
    return e;
  }
};

// The face's parts that the commit's rooms (core/file_commit.cpp,
// core/file_earlier.cpp) use, and theirs that the face uses.
namespace fl_detail {
// True when full is a file the run itself writes or has staged.
bool own_file(const KVFLAY& m, const std::string& full);
// Marks the file of the name path (never through a link), reached as
// through (through_folder), as one this system made under that name (or
// with the mark given).
void mark_made(KVFLAY& m, const std::string& path, const std::string& through,
               const std::string& mark = "");
// Before the run stages an output in the folder (absolute; once a folder
// for the run): the earlier files there that a run no longer running kept
// for a commit it did not settle put that run's set back (each final name
// that holds its new file gets its earlier file again, the new file going
// back under a temporary name of that run's; a new file over no earlier
// file goes back so too); where one cannot be, both files stay, the
// earlier one marked as kept (kept-<name>: nothing removes it or puts it
// back). What was done is noted for fl_put_back. The
// second names of a set that was settled are marked as left-overs.
void put_back_ended(KVFLAY& m, const std::string& folder);
}  // namespace fl_detail

}  // namespace kv
