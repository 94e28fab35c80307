// The unit-numbered file layer: opening by status, text lines, positioning,
// direct access, byte access, inquiry and deletion.
#include "core/file_layer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/files_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/ramfs_folder.hpp"

namespace {

using kv::FlAccess;
using kv::FlForm;
using kv::FlStatus;

class FileLayer : public filestest::Files {};

TEST_F(FileLayer, OpenByStatus) {
  EXPECT_EQ(open(51, "none", FlStatus::Old, FlForm::Formatted), kv::kIosNoFile);
  EXPECT_FALSE(kv::fl_connected(run, 51));
  put_text("have", "x\n");
  EXPECT_EQ(open(51, "have", FlStatus::New, FlForm::Formatted), kv::kIosExists);
  ASSERT_EQ(open(51, "fresh", FlStatus::New, FlForm::Formatted), 0);
  EXPECT_TRUE(kv::fl_connected(run, 51));
  EXPECT_EQ(open(51, "other", FlStatus::New, FlForm::Formatted), kv::kIosAlreadyConnected);
  ASSERT_EQ(open(52, "have", FlStatus::Replace, FlForm::Formatted), 0);
  kv::fl_close(run, 52);
  EXPECT_TRUE(bytes("have").empty());
  ASSERT_EQ(open(53, "unk", FlStatus::Unknown, FlForm::Formatted), 0);
  EXPECT_TRUE(exists("unk"));
  EXPECT_EQ(kv::fl_open(run, 54, "   ", kv::FlOpenSpec{FlStatus::Unknown}), kv::kIosBadName);
  EXPECT_EQ(open(0, "t", FlStatus::Unknown, FlForm::Formatted), kv::kIosBadUnit);
  EXPECT_EQ(kv::fl_open(run, 54, dir, kv::FlOpenSpec{}), kv::kIosIsDir);
}

TEST_F(FileLayer, NewNeverFollowsALinkNorWritesWhereItCannot) {
  ASSERT_EQ(symlink(path("target").c_str(), path("link").c_str()), 0);
  EXPECT_EQ(open(51, "link", FlStatus::New, FlForm::Unformatted), kv::kIosExists);
  EXPECT_FALSE(exists("target"));
  put_text("plain", "");
  EXPECT_EQ(kv::fl_open(run, 51, path("plain") + "/sub", kv::FlOpenSpec{FlStatus::New}),
            kv::kIosBadName);
  // An unwritable directory.
  std::string where = "/sys";
  if (geteuid() != 0) {
    std::filesystem::create_directory(path("ro"));
    chmod(path("ro").c_str(), 0555);
    where = path("ro");
  }
  EXPECT_EQ(kv::fl_open(run, 51, where + "/new.dat", kv::FlOpenSpec{FlStatus::New}),
            kv::kIosAccess);
}

// A staged output: made beside its name, through no link, reached again by
// its name as long as it is the file the run made, and renamed over the
// name at the commit; another run's staged file of the name is in the way.
// Why a file cannot be opened, as the messages give it: a folder that is not
// there is named, for a new file and for one to be read; a file not there in
// a folder that is, and a folder in which nothing can be made.
TEST_F(FileLayer, TheReasonNamesAFolderThatIsNotThere) {
  const std::string gone = path("gone");
  const std::string missing = "The folder '" + gone + "' does not exist";
  EXPECT_EQ(kv::fl_open(run, 51, gone + "/new.dat", kv::FlOpenSpec{FlStatus::New}),
            kv::kIosNoFolder);
  EXPECT_EQ(kv::fl_iomsg(kv::kIosNoFolder, gone + "/new.dat"), missing);
  EXPECT_EQ(kv::fl_iomsg(kv::kIosNoFile, gone + "/old.dat"), missing);
  EXPECT_EQ(kv::fl_iomsg(kv::kIosNoFile, path("old.dat")), "File not found");
  const struct {
    std::string name;
    bool create;
    int why;
  } cases[] = {
      {gone + "/old.dat", false, kv::kIosNoFolder}, {path("old.dat"), false, kv::kIosNoFile},
      {gone + "/new.dat", true, kv::kIosNoFolder},  {path("new.dat"), true, 0},
      {"/sys/new.dat", true, kv::kIosAccess},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::fl_open_reason(c.name, c.create), c.why) << c.name;
  // Trying leaves nothing behind.
  EXPECT_FALSE(exists("new.dat"));
}

TEST_F(FileLayer, StagedOutputsTakeTheirNameOnlyWhenCommitted) {
  put_text("out", "earlier\n");
  ASSERT_EQ(symlink(path("out").c_str(), path("link").c_str()), 0);
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(run, 51, path("link"), how), 0);
  const std::string temp = kv::fl_disk_name(run, 51);
  EXPECT_EQ(temp.substr(0, dir.size() + 6), dir + "/part-");
  kv::fl_write_line(run, 51, "new");
  kv::fl_close(run, 51);
  // Read back by its name the run reaches its own file ...
  ASSERT_EQ(open(52, "link", FlStatus::Old, FlForm::Formatted), 0);
  std::string line;
  EXPECT_EQ(kv::fl_read_line(run, 52, line), 0);
  EXPECT_EQ(line, "new");
  kv::fl_close(run, 52);
  // ... but not another put in its place, by the open or by the commit.
  std::filesystem::rename(temp, path("kept"));
  put_text(std::filesystem::path(temp).filename().string(), "someone else's\n");
  EXPECT_EQ(open(52, "link", FlStatus::Old, FlForm::Formatted), kv::kIosReplaced);
  bool replaced = true;
  EXPECT_EQ(kv::fl_commit(run, path("link"), replaced), kv::kIosReplaced);
  EXPECT_EQ(bytes("out").size(), 8u);
  std::filesystem::remove(temp);
  // A commit renames over the name: the link itself goes, never the file
  // it leads to.
  ASSERT_EQ(kv::fl_open(run, 51, path("link"), how), 0);
  kv::fl_write_line(run, 51, "newer");
  EXPECT_EQ(kv::fl_commit(run, path("link"), replaced), 0);
  EXPECT_TRUE(replaced);
  kv::fl_close(run, 51);
  EXPECT_FALSE(std::filesystem::is_symlink(path("link")));
  EXPECT_EQ(bytes("link").size(), 6u);
  EXPECT_EQ(bytes("out").size(), 8u);
  // Another run's file of the name, still locked by it: refused, named.
  {
    kv::Run other;
    ASSERT_EQ(kv::fl_open(other, 51, path("out"), how), 0);
    EXPECT_EQ(kv::fl_open(run, 51, path("out"), how), kv::kIosBusy);
    EXPECT_EQ(run.mod<kv::KVFLAY>().other, kv::fl_disk_name(other, 51));
  }
  // Its file left when it ended without the commit is passed over.
  ASSERT_EQ(kv::fl_open(run, 51, path("out"), how), 0);
  kv::fl_close(run, 51, true);
}

// A staged output is reached through the folder it was made in: moved, and
// another folder made with the user's file at the old name, the run still
// writes its own file and commits it in the moved folder; the other file
// is never touched. A folder that is gone fails the open and the commit.
TEST_F(FileLayer, AStagedOutputIsReachedThroughTheFolderItWasMadeIn) {
  std::filesystem::create_directory(path("sub"));
  put_text("sub/out", "earlier\n");
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  for (const bool by_given_name : {true, false}) {
    SCOPED_TRACE(by_given_name ? "by the name given" : "by the name in the moved folder");
    ASSERT_EQ(kv::fl_open(run, 51, path("sub/out"), how), 0);
    kv::fl_write_line(run, 51, "new");
    kv::fl_close(run, 51);
    std::filesystem::rename(path("sub"), path("moved"));
    std::filesystem::create_directory(path("sub"));
    put_text("sub/out", "another\n");
    const std::string name = path(by_given_name ? "sub/out" : "moved/out");
    ASSERT_EQ(kv::fl_open(run, 52, name, kv::FlOpenSpec{}), 0);
    EXPECT_EQ(kv::fl_disk_name(run, 52).substr(0, path("moved/part-").size()), path("moved/part-"));
    ASSERT_EQ(kv::fl_seek_end(run, 52), 0);
    kv::fl_write_line(run, 52, "more");
    kv::fl_close(run, 52);
    bool replaced = false;
    EXPECT_EQ(kv::fl_commit(run, name, replaced), 0);
    EXPECT_TRUE(replaced);
    const std::vector<unsigned char> now = bytes("moved/out"), other = bytes("sub/out");
    EXPECT_EQ(std::string(now.begin(), now.end()), "new\nmore\n");
    EXPECT_EQ(std::string(other.begin(), other.end()), "another\n");
    std::filesystem::remove_all(path("sub"));
    std::filesystem::rename(path("moved"), path("sub"));
  }
  // The folder removed: neither the open nor the commit reaches the file
  // that now has the name.
  ASSERT_EQ(kv::fl_open(run, 51, path("sub/out"), how), 0);
  kv::fl_close(run, 51);
  std::filesystem::remove_all(path("sub"));
  std::filesystem::create_directory(path("sub"));
  put_text("sub/out", "another\n");
  EXPECT_EQ(open(52, "sub/out", FlStatus::Old, FlForm::Formatted), kv::kIosFolderGone);
  std::vector<kv::FlCommit> c;
  EXPECT_FALSE(kv::fl_commit_all(run, {path("sub/out")}, c));
  EXPECT_EQ(c[0].ios, kv::kIosFolderGone);
  EXPECT_EQ(bytes("sub/out").size(), 8u);
}

// A descriptor's name named as an output (a link of the user's to
// /proc/self/fd/N, /dev/fd/N itself) is written as that descriptor, where
// it stands: never staged beside the name nor renamed over it, the link
// stays a link, and several outputs may take it. Byte access writes the
// bytes as they are; numbered records are refused.
TEST_F(FileLayer, ADescriptorsNameIsWrittenAsTheDescriptor) {
  const int fd = ::open(path("target").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "first\n", 6), 6);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  ASSERT_EQ(symlink(self.c_str(), path("link").c_str()), 0);
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(run, 51, path("link"), how), 0);
  ASSERT_EQ(kv::fl_open(run, 52, "/dev/fd/" + std::to_string(fd), how), 0);
  EXPECT_TRUE(kv::fl_is_stream(run, 51) && kv::fl_is_stream(run, 52));
  EXPECT_EQ(kv::fl_stream_kind(path("link")), 'c');
  kv::fl_write_line(run, 51, "one");
  EXPECT_EQ(kv::fl_close(run, 51), 0);
  kv::fl_write_line(run, 52, "two");
  EXPECT_EQ(kv::fl_close(run, 52), 0);
  kv::FlOpenSpec bytes_how{FlStatus::New, FlForm::Unformatted, FlAccess::Stream};
  bytes_how.staged = true;
  ASSERT_EQ(kv::fl_open(run, 51, path("link"), bytes_how), 0);
  EXPECT_EQ(kv::fl_write_bytes(run, 51,
                               "\xFD"
                               "b",
                               2),
            0);
  EXPECT_EQ(kv::fl_close(run, 51), 0);
  kv::FlOpenSpec direct{FlStatus::New, FlForm::Unformatted, FlAccess::Direct, false, 8};
  direct.staged = true;
  EXPECT_EQ(kv::fl_open(run, 51, path("link"), direct), kv::kIosNotInOrder);
  EXPECT_TRUE(kv::fl_staged_names(run).empty());
  ASSERT_EQ(::write(fd, "last\n", 5), 5);  // the descriptor stands after what was written
  ::close(fd);
  EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
  EXPECT_EQ(std::filesystem::read_symlink(path("link")).string(), self);
  const std::vector<unsigned char> got = bytes("target");
  EXPECT_EQ(std::string(got.begin(), got.end()),
            "first\none\ntwo\n\xFD"
            "blast\n");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"link", "target"}));
}

// A descriptor's name reaches only a descriptor the program was given as
// it started (here: held before the run's file layer began), while it is
// still that file. One the run opened after, one given but since replaced
// under its number, and another process's are refused, by name or through
// a link, and nothing is made or written.
TEST_F(FileLayer, ADescriptorsNameReachesOnlyTheDescriptorsGiven) {
  const int given = ::open(path("given").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int swapped = ::open(path("swapped").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(given, 0);
  ASSERT_GE(swapped, 0);
  kv::Run fresh;
  fresh.mod<kv::KVFLAY>();  // the layer begins: given and swapped are given
  const int later = ::open(path("later").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(later, 0);
  ASSERT_EQ(::close(swapped), 0);
  ASSERT_EQ(::open(path("other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), swapped);
  // Another process holding a file open.
  const int held = ::open(path("held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::fcntl(held, F_SETFD, 0);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(held);
  const std::string other_fd = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(held);
  const std::string later_fd = "/proc/self/fd/" + std::to_string(later);
  ASSERT_EQ(symlink(later_fd.c_str(), path("to_later").c_str()), 0);
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  for (const std::string& name : {"/dev/fd/" + std::to_string(later), later_fd, path("to_later"),
                                  "/dev/fd/" + std::to_string(swapped), other_fd}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kv::fl_open(fresh, 51, name, how), kv::kIosNotGiven);
    EXPECT_FALSE(kv::fl_connected(fresh, 51));
  }
  EXPECT_EQ(kv::fl_iomsg(kv::kIosNotGiven),
            "The name leads to a descriptor this program was not given as it started");
  ASSERT_EQ(kv::fl_open(fresh, 51, "/dev/fd/" + std::to_string(given), how), 0);
  kv::fl_write_line(fresh, 51, "given");
  EXPECT_EQ(kv::fl_close(fresh, 51), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  for (const int fd : {given, swapped, later}) ::close(fd);
  EXPECT_TRUE(kv::fl_staged_names(fresh).empty());
  EXPECT_EQ(bytes("given").size(), 6u);
  for (const char* f : {"later", "other", "held", "swapped"}) EXPECT_TRUE(bytes(f).empty()) << f;
  EXPECT_TRUE(std::filesystem::is_symlink(path("to_later")));
}

// A link in a sticky folder that anyone may write, owned by neither the
// folder's owner nor the run's user (another user may have planted it
// there), is followed by no name: not to a given descriptor, not to a
// FIFO, not as the folder of a new output or of an input; a FIFO planted
// there is not written. The run's own link there is followed. The owners
// come through the seam.
TEST_F(FileLayer, APlantedLinkOrFifoIsFollowedByNoName) {
  std::filesystem::create_directory(path("shared"));
  std::filesystem::create_directory(path("secret"));
  ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
  put_text("secret/in.txt", "secret\n");
  const int given = ::open(path("given").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(given, 0);
  ASSERT_EQ(mkfifo(path("f.fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(path("shared/planted.fifo").c_str(), 0644), 0);
  const int reader = ::open(path("f.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  const int planted_reader = ::open(path("shared/planted.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(planted_reader, 0);
  const std::string to_fd = "/proc/self/fd/" + std::to_string(given);
  for (const char* l : {"shared/planted", "shared/own"})
    ASSERT_EQ(symlink(to_fd.c_str(), path(l).c_str()), 0);
  ASSERT_EQ(symlink(path("f.fifo").c_str(), path("shared/fifo").c_str()), 0);
  for (const char* l : {"shared/pdir", "shared/owndir"})
    ASSERT_EQ(symlink(path("secret").c_str(), path(l).c_str()), 0);
  kv::Run fresh;
  kv::FlSys& sys = fresh.mod<kv::KVFLAY>().sys;
  struct Seam {
    kv::FlSys real;
    std::string shared;  // what is in it is another user's
    std::vector<std::string> own;
  } seam{sys, path("shared") + "/", {path("shared/own"), path("shared/owndir")}};
  sys.ctx = &seam;
  sys.lstat = [](void* c, const char* name, struct ::stat* sb) {
    const Seam& s = *static_cast<Seam*>(c);
    const int r = s.real.lstat(s.real.ctx, name, sb);
    if (r == 0 && std::string_view(name).starts_with(s.shared) &&
        std::find(s.own.begin(), s.own.end(), name) == s.own.end())
      sb->st_uid = ::geteuid() + 1;
    return r;
  };
  kv::FlOpenSpec out{FlStatus::New};
  out.output = true;
  kv::FlOpenSpec staged = out;
  staged.staged = true;
  kv::FlOpenSpec in{FlStatus::Old};
  in.readonly = true;
  const struct {
    const char* name;
    kv::FlOpenSpec how;
    int ios;
    const char* met;  // the link or file named as planted
  } cases[] = {
      {"shared/planted", out, kv::kIosPlantedLink, "shared/planted"},
      {"shared/fifo", out, kv::kIosPlantedLink, "shared/fifo"},
      {"shared/planted.fifo", out, kv::kIosPlantedFile, "shared/planted.fifo"},
      {"shared/pdir/new.har", staged, kv::kIosPlantedLink, "shared/pdir"},
      {"shared/pdir/in.txt", in, kv::kIosPlantedLink, "shared/pdir"},
      {"shared/pdir/../x", staged, kv::kIosPlantedLink, "shared/pdir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kv::fl_open(fresh, 51, path(c.name), c.how), c.ios);
    EXPECT_EQ(fresh.get<kv::KVFLAY>().other, path(c.met));
  }
  EXPECT_EQ(kv::fl_iomsg(kv::kIosPlantedLink),
            "The name leads through a link that another user owns in a shared sticky folder");
  EXPECT_EQ(kv::fl_iomsg(kv::kIosPlantedFile),
            "The name is that of a FIFO or device that another user owns in a shared sticky "
            "folder");
  EXPECT_TRUE(kv::fl_staged_names(fresh).empty());
  ASSERT_EQ(kv::fl_open(fresh, 51, path("shared/own"), out), 0);
  kv::fl_write_line(fresh, 51, "own");
  EXPECT_EQ(kv::fl_close(fresh, 51), 0);
  ASSERT_EQ(kv::fl_open(fresh, 51, path("shared/owndir/in.txt"), in), 0);
  EXPECT_EQ(kv::fl_close(fresh, 51), 0);
  // A folder an earlier walk passed, since replaced by a planted link, is
  // not where a later walk under it starts: that walk meets the link.
  std::filesystem::create_directory(path("shared/d"));
  put_text("shared/d/in.txt", "d\n");
  put_text("secret/in2.txt", "secret\n");
  ASSERT_EQ(kv::fl_open(fresh, 51, path("shared/d/in.txt"), in), 0);
  EXPECT_EQ(kv::fl_close(fresh, 51), 0);
  std::filesystem::rename(path("shared/d"), path("d.was"));
  ASSERT_EQ(symlink(path("secret").c_str(), path("shared/d").c_str()), 0);
  EXPECT_EQ(kv::fl_open(fresh, 51, path("shared/d/in2.txt"), in), kv::kIosPlantedLink);
  EXPECT_EQ(fresh.get<kv::KVFLAY>().other, path("shared/d"));
  char b[8];
  EXPECT_LE(::read(planted_reader, b, sizeof b), 0);  // nothing was written
  for (const int fd : {reader, planted_reader, given}) ::close(fd);
  sys = seam.real;
  EXPECT_EQ(bytes("given").size(), 4u);
  std::vector<std::string> in_secret;
  for (const auto& e : std::filesystem::directory_iterator(path("secret")))
    in_secret.push_back(e.path().filename().string());
  std::sort(in_secret.begin(), in_secret.end());
  EXPECT_EQ(in_secret, (std::vector<std::string>{"in.txt", "in2.txt"}));

  EXPECT_TRUE(std::filesystem::is_symlink(path("shared/planted")));
}

// A FIFO waited on for its reader is opened again, each time, as an entry
// of its folder held by the run, through no link: swapped for a link to a
// file it is refused and the file stays as it was; its folder moved, the
// run opens it there and names it there. The swap and the move come
// through the seam, as the open finds no reader.
TEST_F(FileLayer, AFifoWaitedOnIsOpenedAgainOnlyAsTheFifoTheWalkFound) {
  std::filesystem::create_directory(path("fifos"));
  put_text("target", "kept\n");
  kv::FlOpenSpec out{FlStatus::New};
  out.output = true;
  for (const bool swap : {true, false}) {
    SCOPED_TRACE(swap ? "swapped for a link" : "its folder moved");
    std::filesystem::remove_all(path("moved"));
    ASSERT_EQ(mkfifo(path("fifos/f.dsp").c_str(), 0644), 0);
    kv::Run fresh;
    kv::FlSys& sys = fresh.mod<kv::KVFLAY>().sys;
    struct Seam {
      kv::FlSys real;
      std::function<void()> act;
      int reader = -1;
    } seam{sys, {}};
    seam.act = [&] {
      if (swap) {
        ASSERT_EQ(symlink(path("target").c_str(), path("fifos/n").c_str()), 0);
        ASSERT_EQ(::rename(path("fifos/n").c_str(), path("fifos/f.dsp").c_str()), 0);
      } else {
        ASSERT_EQ(::rename(path("fifos").c_str(), path("moved").c_str()), 0);
        seam.reader = ::open(path("moved/f.dsp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      }
    };
    sys.ctx = &seam;
    sys.openat = [](void* c, int dir, const char* name, int flags, int mode) {
      Seam& s = *static_cast<Seam*>(c);
      const int r = s.real.openat(s.real.ctx, dir, name, flags, mode);
      if (r < 0 && errno == ENXIO && s.act) {
        std::exchange(s.act, nullptr)();
        errno = ENXIO;
      }
      return r;
    };
    if (swap) {
      EXPECT_EQ(kv::fl_open(fresh, 51, path("fifos/f.dsp"), out), kv::kIosReplaced);
      EXPECT_EQ(bytes("target").size(), 5u);
      EXPECT_TRUE(std::filesystem::is_symlink(path("fifos/f.dsp")));
      std::filesystem::remove(path("fifos/f.dsp"));
    } else {
      ASSERT_EQ(kv::fl_open(fresh, 51, path("fifos/f.dsp"), out), 0);
      EXPECT_EQ(kv::fl_name(fresh, 51), path("moved/f.dsp"));
      kv::fl_write_line(fresh, 51, "there");
      EXPECT_EQ(kv::fl_close(fresh, 51), 0);
      char b[16] = {};
      EXPECT_EQ(::read(seam.reader, b, sizeof b), 6);
      EXPECT_STREQ(b, "there\n");
      ::close(seam.reader);
      ASSERT_EQ(::rename(path("moved").c_str(), path("fifos").c_str()), 0);
      std::filesystem::remove(path("fifos/f.dsp"));
    }
    sys = seam.real;
  }
}

// A FIFO whose reader went away says so.
TEST_F(FileLayer, AFifoWhoseReaderWentAwaySaysSo) {
  ASSERT_EQ(mkfifo(path("f.fifo").c_str(), 0644), 0);
  const int reader = ::open(path("f.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  void (*was)(int) = std::signal(SIGPIPE, SIG_IGN);
  kv::FlOpenSpec how{FlStatus::New};
  how.output = true;
  ASSERT_EQ(kv::fl_open(run, 51, path("f.fifo"), how), 0);
  ::close(reader);
  kv::fl_write_line(run, 51, "lost");
  const int e = kv::fl_close(run, 51);
  std::signal(SIGPIPE, was);
  EXPECT_EQ(e, kv::kIosReaderGone);
  EXPECT_EQ(kv::fl_iomsg(e), "The reader of the file went away");
}

// A name of any length a folder takes gets a temporary name within that
// limit and takes its name at the commit; the temporary file another run
// left for it is known as one of that name and removed then.
TEST_F(FileLayer, LongNamesGetTemporaryNamesWithinTheLimit) {
  for (const size_t len : {size_t{200}, size_t{245}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(len);
    const std::string name = std::string(len - 4, 'n') + ".har";
    put_text(name, "earlier\n");
    kv::FlOpenSpec how{FlStatus::New};
    how.staged = true;
    {
      kv::Run other;
      ASSERT_EQ(kv::fl_open(other, 51, path(name), how), 0);
    }  // it ended without its commit: its file stays, unlocked
    ASSERT_EQ(kv::fl_open(run, 51, path(name), how), 0);
    const std::string temp = std::filesystem::path(kv::fl_disk_name(run, 51)).filename();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_EQ(temp.substr(temp.size() - 4), ".har");
    kv::fl_write_line(run, 51, "new");
    kv::fl_close(run, 51);
    std::vector<kv::FlCommit> c;
    ASSERT_TRUE(kv::fl_commit_all(run, {path(name)}, c));
    EXPECT_TRUE(c[0].replaced);
    EXPECT_EQ(c[0].stale, 1);
    const std::vector<unsigned char> now = bytes(name);
    EXPECT_EQ(std::string(now.begin(), now.end()), "new\n");
    std::filesystem::remove(path(name));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
}

// The commit's renames through the layer's calls: the earlier files get
// second names by a hard link, or, where the file system makes none, the
// names are exchanged; a rename that fails puts back those made before it
// either way, and only the outputs' own temporary files stay.
struct CommitCalls {
  explicit CommitCalls(kv::Run& run) : sys(run.mod<kv::KVFLAY>().sys), real(sys) {
    kv::FlSys s = real;
    s.ctx = this;
    s.linkat = [](void* c, int fd, const char* from, int td, const char* to) {
      CommitCalls& k = *static_cast<CommitCalls*>(c);
      if (!k.links) {
        errno = EPERM;
        return -1;
      }
      return k.real.linkat(k.real.ctx, fd, from, td, to);
    };
    s.renameat = [](void* c, int fd, const char* from, int td, const char* to, unsigned flags) {
      CommitCalls& k = *static_cast<CommitCalls*>(c);
      k.exchanges += flags == RENAME_EXCHANGE;
      if (k.before) k.before(from, to);
      if (std::filesystem::path(k.refused).filename() == to ||
          (!k.refused_back.empty() && k.refused_back == from)) {
        errno = EIO;
        return -1;
      }
      return k.real.renameat(k.real.ctx, fd, from, td, to, flags);
    };
    sys = s;
  }
  ~CommitCalls() { sys = real; }
  kv::FlSys& sys;
  kv::FlSys real;
  bool links = true;    // a hard link can be made
  std::string refused;  // a rename to this name fails
  int exchanges = 0;    // exchanges asked for
  // A rename from this entry fails (a put-back, from an output's name).
  std::string refused_back;
  // Called before each rename, with its entries.
  std::function<void(const std::string& from, const std::string& to)> before;
};

TEST_F(FileLayer, TheCommitPutsBackWhatItRenamedWhenARenameFails) {
  const std::vector<std::string> names = {"a.har", "b.har", "c.har"};
  for (const bool links : {true, false}) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "links " << links << ", fails " << fails);
      std::filesystem::remove_all(dir);
      std::filesystem::create_directory(dir);
      put_text("a.har", "earlier a\n");
      put_text("b.har", "earlier b\n");  // c.har is new
      kv::FlOpenSpec how{FlStatus::New};
      how.staged = true;
      std::vector<std::string> all;
      for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(kv::fl_open(run, 51, path(names[i]), how), 0);
        kv::fl_write_line(run, 51, "new " + names[i]);
        kv::fl_close(run, 51);
        all.push_back(path(names[i]));
      }
      CommitCalls calls(run);
      calls.links = links;
      if (fails) calls.refused = path("c.har");
      std::vector<kv::FlCommit> c;
      EXPECT_EQ(kv::fl_commit_all(run, all, c), !fails);
      // The loop's exchanges, and as many again where they are put back.
      EXPECT_EQ(calls.exchanges, links ? 0 : fails ? 4 : 2);
      auto text = [&](const std::string& n) {
        const std::vector<unsigned char> b = bytes(n);
        return std::string(b.begin(), b.end());
      };
      std::vector<std::string> left;
      for (const auto& e : std::filesystem::directory_iterator(dir))
        left.push_back(e.path().filename().string());
      std::sort(left.begin(), left.end());
      if (!fails) {
        for (const std::string& n : names) EXPECT_EQ(text(n), "new " + n + "\n");
        EXPECT_EQ(left, names);
        continue;
      }
      EXPECT_EQ(c[2].ios, kv::fl_errno_iostat(EIO));
      EXPECT_EQ(text("a.har"), "earlier a\n");
      EXPECT_EQ(text("b.har"), "earlier b\n");
      EXPECT_FALSE(exists("c.har"));
      // The new files under their temporary names, and nothing else.
      EXPECT_EQ(left.size(), 5u) << ::testing::PrintToString(left);
      for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(text(std::filesystem::path(c[i].temp).filename()), "new " + names[i] + "\n");
      for (const kv::FlCommit& k : c) std::filesystem::remove(k.temp);
      for (const kv::FlStaged& e : run.mod<kv::KVFLAY>().staged) ::close(e.lock);
      run.mod<kv::KVFLAY>().staged.clear();
    }
  }
}

// Three staged outputs in the folder "out", two of them over earlier files.
class MovedCommit : public filestest::Files {
 protected:
  const std::vector<std::string> names = {"a.har", "b.har", "c.har"};
  void stage() {
    std::filesystem::remove_all(path("out"));
    std::filesystem::remove_all(path("moved"));
    std::filesystem::create_directory(path("out"));
    put_text("out/a.har", "earlier a\n");
    put_text("out/b.har", "earlier b\n");
    kv::FlOpenSpec how{FlStatus::New};
    how.staged = true;
    all.clear();
    for (const std::string& n : names) {
      ASSERT_EQ(kv::fl_open(run, 51, path("out/" + n), how), 0);
      kv::fl_write_line(run, 51, "new " + n);
      kv::fl_close(run, 51);
      all.push_back(path("out/" + n));
    }
  }
  std::string text(const std::string& n) {
    const std::vector<unsigned char> b = bytes(n);
    return std::string(b.begin(), b.end());
  }
  std::vector<std::string> left(const std::string& folder) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(path(folder)))
      v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
  bool marked(const std::string& n) {
    return ::lgetxattr(path(n).c_str(), "user.kelvaro.made", nullptr, 0) >= 0;
  }
  std::vector<std::string> all;
};

// The output's folder moved at any moment of the commit: before its first,
// a middle or its last rename, or as a failed one is put back. The renames
// and the put-back reach it where it is: the set takes its names there
// whole, or is put back there whole (the new files under their temporary
// names, marked as such, the earlier ones unmarked), and the outcome names
// each file where it is.
TEST_F(MovedCommit, AFolderMovedDuringTheCommitLeavesTheSetWholeWhereItIs) {
  const bool marks = support::takes_file_marks(dir);
  struct Case {
    const char* what;
    int move_at;  // the rename (from 1) before which the folder moves
    bool fails;   // the last rename fails, and the move comes at the first put-back
  };
  const Case cases[] = {{"before the first rename", 1, false},
                        {"before a middle rename", 2, false},
                        {"before the last rename", 3, false},
                        {"as a failed rename is put back", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stage();
    CommitCalls calls(run);
    if (c.fails) calls.refused = path("out/c.har");
    int renames = 0;
    calls.before = [&](const std::string&, const std::string&) {
      if (++renames == c.move_at) std::filesystem::rename(path("out"), path("moved"));
    };
    std::vector<kv::FlCommit> out;
    EXPECT_EQ(kv::fl_commit_all(run, all, out), !c.fails);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(out[i].name, path("moved/" + names[i]));
      EXPECT_FALSE(out[i].stuck);
      if (!c.fails) {
        EXPECT_EQ(text("moved/" + names[i]), "new " + names[i] + "\n");
        EXPECT_FALSE(marked("moved/" + names[i]));
        continue;
      }
      EXPECT_EQ(std::filesystem::path(out[i].temp).parent_path(), path("moved"));
      EXPECT_EQ(text("moved/" + std::filesystem::path(out[i].temp).filename().string()),
                "new " + names[i] + "\n");
      if (marks) {
        EXPECT_TRUE(marked("moved/" + std::filesystem::path(out[i].temp).filename().string()));
      }
    }
    if (!c.fails) {
      EXPECT_EQ(left("moved"), names);  // the earlier files' second names went
      continue;
    }
    EXPECT_EQ(text("moved/a.har"), "earlier a\n");
    EXPECT_EQ(text("moved/b.har"), "earlier b\n");
    EXPECT_FALSE(marked("moved/a.har"));
    EXPECT_FALSE(exists("moved/c.har"));
    EXPECT_EQ(left("moved").size(), 5u) << ::testing::PrintToString(left("moved"));
    for (const kv::FlCommit& k : out) std::filesystem::remove(k.temp);
    for (const kv::FlStaged& e : run.mod<kv::KVFLAY>().staged) ::close(e.lock);
    run.mod<kv::KVFLAY>().staged.clear();
  }
}

// The folders holding staged outputs' temporary files are named where they
// are now: a folder moved during the run still holds its kept files, and
// one whose files went is not named.
TEST_F(MovedCommit, TheKeptFilesAreFoundInTheirMovedFolder) {
  stage();
  std::filesystem::create_directory(path("other"));
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(run, 51, path("other/d.har"), how), 0);
  kv::fl_close(run, 51);
  EXPECT_EQ(kv::fl_kept_folders(run), (std::vector<std::string>{path("out"), path("other")}));
  std::filesystem::rename(path("out"), path("moved"));
  EXPECT_EQ(kv::fl_kept_folders(run), (std::vector<std::string>{path("moved"), path("other")}));
  std::filesystem::remove(kv::fl_staged_temp(run, path("other/d.har")));
  EXPECT_EQ(kv::fl_kept_folders(run), std::vector<std::string>{path("moved")});
  for (const kv::FlStaged& e : run.mod<kv::KVFLAY>().staged) ::close(e.lock);
  run.mod<kv::KVFLAY>().staged.clear();
}

// A rename that cannot be put back after a later one failed: the name
// keeps the run's new file, and its earlier file, kept under its second
// name, loses the mark that would let a later run remove it as a
// left-over; the outcome names it there, and a later commit of the name
// keeps it.
TEST_F(MovedCommit, AnEarlierFileThatCannotBePutBackIsKeptAndNamed) {
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  stage();
  std::vector<kv::FlCommit> out;
  {
    CommitCalls calls(run);
    calls.refused = path("out/c.har");
    calls.refused_back = "a.har";
    EXPECT_FALSE(kv::fl_commit_all(run, all, out));
  }
  EXPECT_TRUE(out[0].stuck);
  EXPECT_FALSE(out[1].stuck);
  EXPECT_EQ(text("out/a.har"), "new a.har\n");
  EXPECT_FALSE(marked("out/a.har"));
  EXPECT_EQ(text("out/b.har"), "earlier b\n");
  ASSERT_EQ(std::filesystem::path(out[0].kept).parent_path(), path("out"));
  const std::string kept = std::filesystem::path(out[0].kept).filename();
  EXPECT_EQ(text("out/" + kept), "earlier a\n");
  EXPECT_FALSE(marked("out/" + kept));
  // Its entry is gone; the others stay under their temporary names.
  EXPECT_EQ(kv::fl_staged_names(run).size(), 2u);
  for (const kv::FlStaged& e : run.mod<kv::KVFLAY>().staged) ::close(e.lock);
  run.mod<kv::KVFLAY>().staged.clear();
  // A later run's commit of the name leaves the earlier file where it is.
  kv::Run later;
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(later, 51, path("out/a.har"), how), 0);
  kv::fl_close(later, 51);
  std::vector<kv::FlCommit> again;
  ASSERT_TRUE(kv::fl_commit_all(later, {path("out/a.har")}, again));
  EXPECT_EQ(text("out/" + kept), "earlier a\n");
}

// What a run killed with its guardian inside its loop left, as the next
// run that stages an output in the folder finds it: an earlier file kept
// for a name that holds the dead run's new file (still marked), one for a
// name not yet renamed, one for a name that now holds a file of another's,
// and a new file over no earlier file. The set is put back (the new files
// under temporary names of that run's, marked, to go as left-overs) but
// where a file of another's holds the name: both stay, named, the earlier
// one marked as kept (no left-over to remove). Files of a running process are left alone.
TEST_F(MovedCommit, AnEndedRunsUnsettledSetIsPutBackBeforeTheNextRunStages) {
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string p = "part-" + std::to_string(dead) + "-";
  auto mark = [&](const std::string& n, const std::string& v) {
    ASSERT_EQ(::lsetxattr(path(n).c_str(), "user.kelvaro.made", v.data(), v.size(), 0), 0) << n;
  };
  auto ino = [&](const std::string& n) {
    struct stat sb {};
    ::lstat(path(n).c_str(), &sb);
    return std::to_string(sb.st_ino);
  };
  std::filesystem::create_directory(path("out"));
  // a.har renamed: its earlier file kept, the new file at its name, marked.
  put_text("out/" + p + "1-a.har", "earlier a\n");
  put_text("out/a.har", "new a\n");
  mark("out/a.har", p + "2-a.har");
  mark("out/" + p + "1-a.har", "earlier-" + ino("out/a.har") + "-a.har");
  // b.har not renamed yet: its earlier file under both names.
  put_text("out/b.har", "earlier b\n");
  ASSERT_EQ(::link(path("out/b.har").c_str(), path("out/" + p + "3-b.har").c_str()), 0);
  put_text("out/" + p + "4-b.har", "new b\n");
  mark("out/" + p + "3-b.har", "earlier-" + ino("out/" + p + "4-b.har") + "-b.har");
  // c.har holds a file of another's now.
  put_text("out/" + p + "5-c.har", "earlier c\n");
  mark("out/" + p + "5-c.har", "earlier-1-c.har");
  put_text("out/c.har", "another's c\n");
  // d.har had no earlier file.
  put_text("out/d.har", "new d\n");
  mark("out/d.har", p + "6-d.har");
  // A running process's kept file.
  const std::string live = "part-" + std::to_string(getpid()) + "-7-e.har";
  put_text("out/" + live, "earlier e\n");
  mark("out/" + live, "earlier-1-e.har");
  kv::Run later;
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(later, 51, path("out/x.har"), how), 0);
  kv::fl_close(later, 51);
  EXPECT_EQ(text("out/a.har"), "earlier a\n");
  EXPECT_EQ(text("out/" + p + "2-a.har"), "new a\n");
  EXPECT_EQ(text("out/b.har"), "earlier b\n");
  EXPECT_EQ(text("out/c.har"), "another's c\n");
  EXPECT_EQ(text("out/" + p + "5-c.har"), "earlier c\n");
  EXPECT_EQ(text("out/" + p + "6-d.har"), "new d\n");
  EXPECT_FALSE(exists("out/d.har"));
  for (const char* n : {"a.har", "b.har"}) EXPECT_FALSE(marked(std::string("out/") + n)) << n;
  char v[64] = {};
  EXPECT_EQ(::lgetxattr(path("out/" + p + "5-c.har").c_str(), "user.kelvaro.made", v, sizeof v),
            10);
  EXPECT_STREQ(v, "kept-c.har");
  for (const std::string& n : {p + "2-a.har", p + "6-d.har"}) EXPECT_TRUE(marked("out/" + n)) << n;
  EXPECT_TRUE(exists("out/" + live));
  const std::vector<kv::FlPutBack> said = kv::fl_put_back(later);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].folder, path("out"));
  EXPECT_EQ(said[0].back, (std::vector<std::string>{path("out/a.har"), path("out/d.har")}));
  ASSERT_EQ(said[0].kept.size(), 1u);
  EXPECT_EQ(said[0].kept[0].first, path("out/c.har"));
  EXPECT_EQ(said[0].kept[0].second, path("out/" + p + "5-c.har"));
  EXPECT_TRUE(kv::fl_put_back(later).empty());
  // Said once; and once put back, the next run finds nothing to do.
  kv::Run next;
  ASSERT_EQ(kv::fl_open(next, 51, path("out/y.har"), how), 0);
  kv::fl_close(next, 51);
  EXPECT_TRUE(kv::fl_put_back(next).empty());
}

// A commit of several outputs over earlier files is guarded by a process
// of its own; where that cannot be started (here its start refused as with
// no process left to the user), the outputs take their names all the same
// and the layer gives why, once.
TEST_F(FileLayer, ACommitWhoseGuardianCannotStartSaysWhyOnce) {
  for (const bool starts : {true, false}) {
    SCOPED_TRACE(starts ? "guarded" : "unguarded");
    kv::Run one;
    // The guardian is made at the commit.
    kv::FlSys& sys = one.mod<kv::KVFLAY>().sys;
    if (!starts) {
      sys.spawn = [](void*, pid_t*, const char*, char* const*, const int*, size_t) {
        return EAGAIN;
      };
    }
    kv::FlOpenSpec how{FlStatus::New};
    how.staged = true;
    std::vector<std::string> all;
    for (const char* n : {"a.har", "b.har"}) {
      const std::string name = std::string(starts ? "g-" : "u-") + n;
      put_text(name, "earlier\n");
      ASSERT_EQ(kv::fl_open(one, 51, path(name), how), 0);
      kv::fl_write_line(one, 51, "new");
      kv::fl_close(one, 51);
      all.push_back(path(name));
    }
    std::vector<kv::FlCommit> c;
    ASSERT_TRUE(kv::fl_commit_all(one, all, c));
    for (const std::string& n : all) EXPECT_TRUE(exists(std::filesystem::path(n).filename()));
    bool started = true;
    EXPECT_EQ(kv::fl_unguarded(one, started),
              starts ? "" : std::string("posix_spawn: ") + std::strerror(EAGAIN));
    EXPECT_FALSE(started);
    EXPECT_EQ(kv::fl_unguarded(one, started), "");
  }
}

// The commit removes the temporary files other runs left for each of its
// outputs, counted by output, also where outputs share a folder or lie in
// others; a file of another name that looks like one stays.
TEST_F(FileLayer, TheCommitRemovesEachOutputsLeftOverFilesCountedByOutput) {
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  std::filesystem::create_directory(path("sub"));
  const std::vector<std::string> names = {path("a.har"), path("b.har"), path("sub/c.har")};
  const int left[] = {2, 0, 1};
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  for (size_t k = 0; k < names.size(); ++k)
    for (int n = 0; n < left[k]; ++n) {
      kv::Run other;
      ASSERT_EQ(kv::fl_open(other, 51, names[k], how), 0);
    }  // it ended without its commit: its file stays, unlocked
  put_text("part-1-2-xa.har", "not a temporary file of a.har\n");
  for (size_t k = 0; k < names.size(); ++k) {
    const int unit = 51 + static_cast<int>(k);
    ASSERT_EQ(kv::fl_open(run, unit, names[k], how), 0);
    kv::fl_write_line(run, unit, "new");
    kv::fl_close(run, unit);
  }
  std::vector<kv::FlCommit> c;
  ASSERT_TRUE(kv::fl_commit_all(run, names, c));
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(c[k].stale, left[k]) << names[k];
  std::vector<std::string> there;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    there.push_back(std::filesystem::relative(e.path(), dir).string());
  std::sort(there.begin(), there.end());
  EXPECT_EQ(there,
            (std::vector<std::string>{"a.har", "b.har", "part-1-2-xa.har", "sub", "sub/c.har"}));
}

// Only a file the system made as a scratch file or an output's temporary
// file, under the name it still has, is removed as left behind by a run: a
// file of the user's of such a name stays, and so does one just made by
// another run that does not hold its lock yet (it has no mark before).
TEST_F(FileLayer, OnlyFilesTheSystemMadeAreRemovedAsLeftBehind) {
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  {
    kv::Run other;
    kv::FlOpenSpec scratch{FlStatus::New, FlForm::Unformatted};
    ASSERT_EQ(kv::fl_open(other, 51, path("kvxx1.rdt"), scratch), 0);
    kv::fl_lock_scratch(other, 51);
    kv::FlOpenSpec staged{FlStatus::New};
    staged.staged = true;
    ASSERT_EQ(kv::fl_open(other, 52, path("out"), staged), 0);
  }  // it ended without its close-down: both stay, unlocked
  put_text("kvxx2.rdt", "\xFD");
  put_text("part-1-1-out", "");
  {
    kv::Run later;
    EXPECT_EQ(
        kv::fl_remove_stale(later, dir, [](const std::string& n) { return n.ends_with(".rdt"); }),
        1);
  }
  EXPECT_FALSE(exists("kvxx1.rdt"));
  EXPECT_TRUE(exists("kvxx2.rdt"));
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(run, 51, path("out"), how), 0);
  kv::fl_close(run, 51);
  std::vector<kv::FlCommit> c;
  ASSERT_TRUE(kv::fl_commit_all(run, {path("out")}, c));
  EXPECT_EQ(c[0].stale, 1);
  EXPECT_TRUE(exists("part-1-1-out"));
  // The output that took its name is no longer one: a later commit of a
  // name it is given passes it over.
  std::filesystem::rename(path("out"), path("part-2-1-out"));
  ASSERT_EQ(kv::fl_open(run, 51, path("out"), how), 0);
  kv::fl_close(run, 51);
  ASSERT_TRUE(kv::fl_commit_all(run, {path("out")}, c));
  EXPECT_EQ(c[0].stale, 0);
  EXPECT_TRUE(exists("part-2-1-out"));
}

// A run killed between making a staged output's temporary file and
// marking it leaves an empty file without a mark: the next good run of
// the output removes it at its commit, and leaves only the output.
TEST_F(FileLayer, ARunKilledBeforeItsTemporaryFileIsMarkedLeavesNoPartFile) {
  const pid_t killed = fork();
  if (killed == 0) {
    kv::Run other;
    other.mod<kv::KVFLAY>().sys.fsetxattr = [](void*, int, const char*, const void*,
                                               size_t) -> int {
      ::raise(SIGKILL);  // as the mark is to be set
      return -1;
    };
    kv::FlOpenSpec how{FlStatus::New};
    how.staged = true;
    kv::fl_open(other, 51, path("out.har"), how);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string part = "part-" + std::to_string(killed) + "-1-out.har";
  ASSERT_TRUE(exists(part));
  EXPECT_LT(lgetxattr(path(part).c_str(), "user.kelvaro.made", nullptr, 0), 0);
  kv::Run later;
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(later, 51, path("out.har"), how), 0);
  kv::fl_write_line(later, 51, "new");
  kv::fl_close(later, 51);
  std::vector<kv::FlCommit> c;
  ASSERT_TRUE(kv::fl_commit_all(later, {path("out.har")}, c));
  EXPECT_EQ(c[0].stale, 1);
  std::vector<std::string> there;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    there.push_back(e.path().filename().string());
  EXPECT_EQ(there, std::vector<std::string>{"out.har"});
}

// The start-up's sweep of scratch files left by ended runs reads the
// folder, takes the lock and reads the mark through the run's calls: a
// folder that cannot be read, a lock another process holds and a file
// without its mark each keep the file, which goes once nothing stands in
// the way.
TEST_F(FileLayer, TheSweepOfLeftFilesGoesThroughTheSeam) {
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  {
    kv::Run other;
    ASSERT_EQ(kv::fl_open(other, 51, path("kvxx1.rdt"), kv::FlOpenSpec{FlStatus::New}), 0);
    kv::fl_lock_scratch(other, 51);
  }  // it ended without its close-down
  const auto rdt = [](const std::string& n) { return n.ends_with(".rdt"); };
  const struct {
    const char* what;
    void (*fail)(kv::FlSys&);
  } cases[] = {
      {"folder unread",
       [](kv::FlSys& s) {
         s.getdents = [](void*, int, void*, size_t) -> long {
           errno = EIO;
           return -1;
         };
       }},
      {"lock held",
       [](kv::FlSys& s) {
         s.flock = [](void*, int, int) {
           errno = EWOULDBLOCK;
           return -1;
         };
       }},
      {"no mark",
       [](kv::FlSys& s) {
         s.fgetxattr = [](void*, int, const char*, void*, size_t) -> long {
           errno = ENODATA;
           return -1;
         };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kv::Run later;
    c.fail(later.mod<kv::KVFLAY>().sys);
    EXPECT_EQ(kv::fl_remove_stale(later, dir, rdt), 0);
    EXPECT_TRUE(exists("kvxx1.rdt"));
  }
  kv::Run later;
  EXPECT_EQ(kv::fl_remove_stale(later, dir, rdt), 1);
  EXPECT_FALSE(exists("kvxx1.rdt"));
}

// In a shared folder a run removes only its own user's left-over files, at
// start-up and at the commit: another user's stay, and go once they are
// this user's.
TEST_F(FileLayer, AnotherUsersLeftOverFilesStay) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user's takes root to make";
  if (!support::takes_file_marks(dir)) GTEST_SKIP() << "the folder takes no file marks";
  {
    kv::Run other;
    kv::FlOpenSpec scratch{FlStatus::New, FlForm::Unformatted};
    ASSERT_EQ(kv::fl_open(other, 51, path("kvxx1.rdt"), scratch), 0);
    kv::fl_lock_scratch(other, 51);
    kv::FlOpenSpec staged{FlStatus::New};
    staged.staged = true;
    ASSERT_EQ(kv::fl_open(other, 52, path("out"), staged), 0);
  }  // it ended without its close-down: both stay, unlocked
  std::string part;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("part-", 0) == 0) part = e.path().string();
  ASSERT_FALSE(part.empty());
  for (const uid_t owner : {uid_t{54321}, geteuid()}) {
    SCOPED_TRACE(owner);
    const int removed = owner == geteuid() ? 1 : 0;
    ASSERT_EQ(chown(path("kvxx1.rdt").c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(part.c_str(), owner, static_cast<gid_t>(-1)), 0);
    kv::Run later;
    EXPECT_EQ(
        kv::fl_remove_stale(later, dir, [](const std::string& n) { return n.ends_with(".rdt"); }),
        removed);
    kv::FlOpenSpec how{FlStatus::New};
    how.staged = true;
    ASSERT_EQ(kv::fl_open(later, 51, path("out"), how), 0);
    kv::fl_close(later, 51);
    std::vector<kv::FlCommit> c;
    ASSERT_TRUE(kv::fl_commit_all(later, {path("out")}, c));
    EXPECT_EQ(c[0].stale, removed);
    EXPECT_EQ(exists("kvxx1.rdt"), removed == 0);
    EXPECT_EQ(std::filesystem::exists(part), removed == 0);
  }
}

// Where files take no mark, the commit removes an output's temporary files
// that runs which have ended left, told by their names (the process number
// of no running process), owner (this user), time (before this run began)
// and lock (none); nothing else goes, and no scratch file (its name holds
// no process number). The folder is given once.
TEST(FileLayerUnmarked, LeftOversGoByTheirNamesOwnerTimeAndLock) {
  const support::RamFolder ram;
  if (!ram.usable()) GTEST_SKIP() << "no folder without file marks can be mounted here";
  const std::string& d = ram.dir();
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string gone = std::to_string(dead);
  auto put = [&](const std::string& n) { std::ofstream(d + "/" + n) << "left\n"; };
  const std::vector<std::string> kept = {
      "part-" + std::to_string(getppid()) + "-1-a.har",  // its run is running
      "part-" + gone + "-2-a.har",                       // another user's
      "part-" + gone + "-3-a.har",                       // changed after this run began
      "part-" + gone + "-4-a.har",                       // locked
      "part-" + gone + "-5-b.har",                       // of another output
      "kvxx1.rdt",
  };
  put("part-" + gone + "-1-a.har");
  for (const std::string& n : kept) put(n);
  ASSERT_EQ(chown((d + "/" + kept[1]).c_str(), 54321, static_cast<gid_t>(-1)), 0);
  kv::Run later;
  const timespec ahead[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (d + "/" + kept[2]).c_str(), ahead, 0), 0);
  EXPECT_EQ(kv::fl_remove_stale(later, d, [](const std::string& n) { return n.ends_with(".rdt"); }),
            0);
  kv::FlOpenSpec how{FlStatus::New};
  how.staged = true;
  ASSERT_EQ(kv::fl_open(later, 51, d + "/a.har", how), 0);
  kv::fl_write_line(later, 51, "new");
  kv::fl_close(later, 51);
  // Taken up again by a run since this one made its output.
  const int held = ::open((d + "/" + kept[3]).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::vector<kv::FlCommit> c;
  ASSERT_TRUE(kv::fl_commit_all(later, {d + "/a.har"}, c));
  close(held);
  EXPECT_EQ(c[0].stale, 1);
  std::vector<std::string> want = kept, there;
  want.push_back("a.har");
  std::sort(want.begin(), want.end());
  for (const auto& e : std::filesystem::directory_iterator(d))
    there.push_back(e.path().filename().string());
  std::sort(there.begin(), there.end());
  EXPECT_EQ(there, want);
  EXPECT_EQ(kv::fl_unmarked_folders(later), std::vector<std::string>{d});
  EXPECT_TRUE(kv::fl_unmarked_folders(later).empty());
}

TEST_F(FileLayer, TextLinesAcceptLfAndCrlf) {
  put_text("t", "one\r\ntwo\n\nlast");
  ASSERT_EQ(open(51, "t", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true), 0);
  std::string l;
  std::vector<std::string> got;
  int e;
  while ((e = kv::fl_read_line(run, 51, l)) == 0) got.push_back(l);
  EXPECT_EQ(e, kv::kIosEof);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "last"}));
  EXPECT_EQ(kv::fl_write_line(run, 51, "no"), kv::kIosReadOnly);
  {
    // A leading byte-order mark goes as the CR does, on a file and on a
    // console stream; one later in the file is the line's own.
    const std::string bom = "\xEF\xBB\xBF";
    put_text("b", bom + "log\r\n" + bom + "x\n");
    ASSERT_EQ(open(52, "b", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true), 0);
    std::vector<std::string> marked;
    while (kv::fl_read_line(run, 52, l) == 0) marked.push_back(l);
    EXPECT_EQ(marked, (std::vector<std::string>{"log", bom + "x"}));
    ASSERT_EQ(kv::fl_rewind(run, 52), 0);
    ASSERT_EQ(kv::fl_read_line(run, 52, l), 0);
    EXPECT_EQ(l, "log");
    std::istringstream in(bom + "sti\r\n" + bom + "y\n");
    ASSERT_TRUE(kv::fl_getline_bounded(in, l, 10));
    EXPECT_EQ(l, "sti");
    ASSERT_TRUE(kv::fl_getline_bounded(in, l, 10));
    EXPECT_EQ(l, bom + "y");
    // The mark does not count toward the cap.
    std::istringstream cut(bom + "abcdef\n");
    ASSERT_TRUE(kv::fl_getline_bounded(cut, l, 3));
    EXPECT_EQ(l, "abcd");
  }
  // Backspace steps back one line at a time, also over the unended last one.
  ASSERT_EQ(kv::fl_backspace(run, 51), 0);
  ASSERT_EQ(kv::fl_read_line(run, 51, l), 0);
  EXPECT_EQ(l, "last");
  ASSERT_EQ(kv::fl_backspace(run, 51), 0);
  ASSERT_EQ(kv::fl_backspace(run, 51), 0);
  ASSERT_EQ(kv::fl_backspace(run, 51), 0);
  ASSERT_EQ(kv::fl_read_line(run, 51, l), 0);
  EXPECT_EQ(l, "two");
  ASSERT_EQ(kv::fl_rewind(run, 51), 0);
  ASSERT_EQ(kv::fl_backspace(run, 51), 0);
  ASSERT_EQ(kv::fl_read_line(run, 51, l), 0);
  EXPECT_EQ(l, "one");
}

TEST_F(FileLayer, OverlongLinesAreCutAndTheirRestSkipped) {
  // A text file's line past the layer's limit of 16 MiB keeps one
  // character more than the limit, so a reader's length check sees it.
  put_text("long", std::string((size_t{1} << 24) + 100, 'x') + "\nnext\n");
  ASSERT_EQ(open(51, "long", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true), 0);
  std::string l;
  ASSERT_EQ(kv::fl_read_line(run, 51, l), 0);
  EXPECT_EQ(l.size(), (size_t{1} << 24) + 1);
  ASSERT_EQ(kv::fl_read_line(run, 51, l), 0);
  EXPECT_EQ(l, "next");
  // A console stream: the same, and a failing device is a bad stream.
  std::istringstream in(std::string(5000, 'y') + "\r\nz");
  ASSERT_TRUE(kv::fl_getline_bounded(in, l, 10));
  EXPECT_EQ(l, std::string(11, 'y'));
  ASSERT_TRUE(kv::fl_getline_bounded(in, l, 10));
  EXPECT_EQ(l, "z");
  EXPECT_FALSE(kv::fl_getline_bounded(in, l, 10));
}

TEST_F(FileLayer, PipesAndTheRunsOwnOutputsAreNotInputs) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // Opening a FIFO that has no writer never waits.
  EXPECT_EQ(open(51, "fifo", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true),
            kv::kIosNotRegular);
  kv::FlOpenSpec dev;
  dev.readonly = true;
  EXPECT_EQ(kv::fl_open(run, 51, "/dev/null", dev), kv::kIosNotRegular);
  ASSERT_EQ(open(52, "out", FlStatus::New, FlForm::Formatted, FlAccess::Sequential, 0, false), 0);
  EXPECT_EQ(open(53, "out", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true),
            kv::kIosOpenForWriting);
  ASSERT_EQ(kv::fl_close(run, 52), 0);
  EXPECT_EQ(open(53, "out", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true), 0);
}

TEST_F(FileLayer, WritingEndingAndAppending) {
  ASSERT_EQ(open(51, "w", FlStatus::New, FlForm::Formatted), 0);
  kv::fl_write_line(run, 51, "a");
  kv::fl_write_line(run, 51, "b");
  kv::fl_write_line(run, 51, "c");
  ASSERT_EQ(kv::fl_rewind(run, 51), 0);
  std::string l;
  kv::fl_read_line(run, 51, l);
  ASSERT_EQ(kv::fl_endfile(run, 51), 0);
  ASSERT_EQ(kv::fl_close(run, 51), 0);
  EXPECT_EQ(bytes("w"), std::vector<unsigned char>({'a', '\n'}));
  // A write in the middle ends the file after it; at the end it appends.
  ASSERT_EQ(open(51, "w", FlStatus::Old, FlForm::Formatted), 0);
  kv::fl_write_line(run, 51, "zz");
  kv::fl_seek_end(run, 51);
  kv::fl_write_line(run, 51, "y");
  kv::fl_close(run, 51);
  EXPECT_EQ(bytes("w"), std::vector<unsigned char>({'z', 'z', '\n', 'y', '\n'}));
}

TEST_F(FileLayer, ConsoleUnits) {
  EXPECT_TRUE(kv::fl_connected(run, 0));
  EXPECT_FALSE(kv::fl_connected(run, 51));
  EXPECT_EQ(kv::fl_write_line(run, 0, "report"), 0);
  EXPECT_EQ(kv::fl_write_line(run, 6, "screen"), 0);
  EXPECT_EQ(err.str(), "report\n");
  EXPECT_EQ(out.str(), "screen\n");
  EXPECT_EQ(kv::fl_write_line(run, 77, "x"), kv::kIosNotConnected);
}

TEST_F(FileLayer, DirectAccessRecords) {
  ASSERT_EQ(open(51, "d", FlStatus::New, FlForm::Unformatted, FlAccess::Direct, 12), 0);
  ASSERT_EQ(kv::fl_write_rec(run, 51, 2, "second", 6), 0);
  ASSERT_EQ(kv::fl_write_rec(run, 51, 1, "first-record", 12), 0);
  EXPECT_EQ(kv::fl_write_rec(run, 51, 3, "thirteen-char", 13), kv::kIosRecordTooLong);
  char b[12];
  ASSERT_EQ(kv::fl_read_rec(run, 51, 2, b, 12), 0);
  EXPECT_EQ(std::string(b, 12), std::string("second\0\0\0\0\0\0", 12));
  ASSERT_EQ(kv::fl_read_rec(run, 51, 1, b, 5), 0);
  EXPECT_EQ(std::string(b, 5), "first");
  EXPECT_EQ(kv::fl_read_rec(run, 51, 3, b, 12), kv::kIosNoRecord);
  EXPECT_EQ(kv::fl_read_rec(run, 51, 0, b, 12), kv::kIosNoRecord);
  kv::fl_close(run, 51);
  EXPECT_EQ(bytes("d").size(), 24u);
  ASSERT_EQ(open(51, "f", FlStatus::New, FlForm::Formatted, FlAccess::Direct, 4), 0);
  kv::fl_write_rec(run, 51, 1, "ab", 2);
  kv::fl_close(run, 51);
  EXPECT_EQ(bytes("f"), std::vector<unsigned char>({'a', 'b', ' ', ' '}));
  EXPECT_EQ(open(51, "f", FlStatus::Old, FlForm::Formatted, FlAccess::Direct, 0), kv::kIosBadRecl);
}

TEST_F(FileLayer, ByteAccess) {
  ASSERT_EQ(open(51, "s", FlStatus::New, FlForm::Unformatted, FlAccess::Stream), 0);
  ASSERT_EQ(kv::fl_write_bytes(run, 51, "\x04\0\0\0", 4), 0);
  ASSERT_EQ(kv::fl_rewind(run, 51), 0);
  unsigned char b[8];
  size_t got = 0;
  ASSERT_EQ(kv::fl_read_bytes(run, 51, b, 8, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(kv::fl_read_bytes(run, 51, b, 1, got), kv::kIosEof);
  kv::fl_close(run, 51);
  // Stream files have no first byte of their own.
  EXPECT_EQ(bytes("s").size(), 4u);
}

TEST_F(FileLayer, InquiryCloseAndDelete) {
  ASSERT_EQ(open(60, "q", FlStatus::New, FlForm::Formatted), 0);
  bool ex = false, op = false;
  int u = 0;
  ASSERT_EQ(kv::fl_inquire(run, path("q"), ex, op, u), 0);
  EXPECT_TRUE(ex);
  EXPECT_TRUE(op);
  EXPECT_EQ(u, 60);
  EXPECT_EQ(kv::fl_name(run, 60), path("q"));
  ASSERT_EQ(kv::fl_close(run, 60, true), 0);
  EXPECT_FALSE(exists("q"));
  ASSERT_EQ(kv::fl_inquire(run, path("q"), ex, op, u), 0);
  EXPECT_FALSE(ex);
  EXPECT_FALSE(op);
  // A delete that fails is an error status.
  ASSERT_EQ(open(60, "gone", FlStatus::New, FlForm::Formatted), 0);
  std::filesystem::remove(path("gone"));
  EXPECT_EQ(kv::fl_close(run, 60, true), kv::kIosNoFile);
  EXPECT_EQ(kv::fl_close(run, 60), 0);  // nothing connected any more
  EXPECT_EQ(kv::fl_delete(path("gone")), kv::kIosNoFile);
}

TEST_F(FileLayer, FilesReadByTheRunAreKnown) {
  put_text("in", "data\n");
  std::string name;
  EXPECT_FALSE(kv::fl_is_run_input(run, path("in"), name));
  ASSERT_EQ(open(51, "in", FlStatus::Old, FlForm::Formatted, FlAccess::Sequential, 0, true), 0);
  kv::fl_close(run, 51);
  ASSERT_EQ(link(path("in").c_str(), path("alias").c_str()), 0);
  EXPECT_TRUE(kv::fl_is_run_input(run, path("alias"), name));
  EXPECT_EQ(name, path("in"));
}

TEST_F(FileLayer, StatusMessages) {
  EXPECT_EQ(kv::fl_iomsg(0), "");
  for (int v : {kv::kIosEof, kv::kIosNoFile, kv::kIosTruncated, kv::kIosNoFileHandle})
    EXPECT_FALSE(kv::fl_iomsg(v).empty()) << v;
  EXPECT_EQ(kv::fl_errno_iostat(EMFILE), kv::kIosNoFileHandle);
}

}  // namespace
