// Opening sequential files: status words, the trial record, record lengths,
// explanations of failures, converted copies and the name dialogue.
#include "startup/open_sequential.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "frame/run_control.hpp"
#include "startup/close_position.hpp"
#include "tests/core/disk_faults.hpp"
#include "tests/startup/files_fixture.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test a unit number obtained from KVUNIT, and wrappers that take names relative to the
// test's own directory. The tests reuse this one unit, so they close it before the next open.
class OpenSequential : public filestest::StartedFiles {
 protected:
  void SetUp() override {
    StartedFiles::SetUp();
    kv::Status st;
    unit = 0;
    kv::KVUNIT(run, "new", unit, st);
  }
  // Opens through OPSEQ2 and expects a blank status, because a failed open is told by the returned
  // flag and not by the status. The flag starts at -1, so a call that leaves it unset is not taken
  // for 0 or 1. The record length actually chosen goes to used when the caller wants it.
  int seq2(const std::string& n, const char* status, const char* form, int want = 0,
           int* used = nullptr) {
    kv::Status st;
    int u = 0, opened = -1;
    kv::OPSEQ2(run, unit, path(n), status, form, want, u, opened, 0, st);
    EXPECT_TRUE(st.blank()) << st.str();
    if (used) *used = u;
    return opened;
  }
  // Opens through OPSFPN, which takes kinds such as "header" and "print" besides the two forms.
  // The status is the caller's, since some tests expect an error in it.
  int fpn(const std::string& n, const char* status, const char* kind, kv::Status& st) {
    int u = 0, opened = -1;
    kv::OPSFPN(run, unit, path(n), status, kind, 0, u, opened, st);
    return opened;
  }
  // KVUNIT takes the unit number and returns the width in the same variable, so a copy is passed
  // to keep the fixture's unit.
  int width() {
    kv::Status st;
    int w = unit;
    kv::KVUNIT(run, "width", w, st);
    return w;
  }
  // The reason left by the last failed open. The tests below see 0 for a missing file, 3 for a
  // trial record that did not fit, 4 for a file the run reads and 21 for a foreign binary file
  // that may not be converted.
  int opfail() { return run.mod<kv::KVOPSQ>().OPFAIL; }
  int unit = 0;
};

TEST_F(OpenSequential, StatusWordsAreThreeCharacters) {
  // Capitals are accepted, but trailing blanks are not: "new" padded to six characters and
  // "FORMATTED" with one blank after it both give the error.
  EXPECT_EQ(seq2("a", "NEW", "formatted"), 1);
  kv::fl_close(run, unit);
  kv::Status st;
  int used = 0, opened = 0;
  kv::OPSEQ2(run, unit, path("b"), "new   ", "formatted", 0, used, opened, 0, st);
  EXPECT_EQ(st.trim(), "E-Unexpected STATUS or FORM");
  kv::Status st2;
  kv::OPSEQ2(run, unit, path("b"), "new", "FORMATTED ", 0, used, opened, 0, st2);
  EXPECT_EQ(st2.trim(), "E-Unexpected STATUS or FORM");
}

// A new file is written under a temporary name beside its own: a file of
// the name stays whole until the new one takes the name. The LOG and
// Report files ("nwk") are written under their names unless a file is there.
TEST_F(OpenSequential, NewOverAnExistingFileTakesTheNameOnlyWhenCommitted) {
  put_text("old.txt", "old contents\n");
  take();
  EXPECT_EQ(seq2("old.txt", "new", "formatted"), 1);
  EXPECT_EQ(take().find("has been deleted.)"), std::string::npos);
  EXPECT_TRUE(kv::fl_connected(run, unit));
  const std::string temp = kv::fl_disk_name(run, unit);
  EXPECT_EQ(std::filesystem::path(temp).parent_path(),
            std::filesystem::path(path("old.txt")).parent_path());
  EXPECT_EQ(std::filesystem::path(temp).filename().string().rfind("part-", 0), 0u) << temp;
  EXPECT_EQ(kv::fl_name(run, unit), path("old.txt"));
  kv::fl_write_line(run, unit, "fresh");
  kv::fl_close(run, unit);
  // Closing does not give the new file its name: the 13 bytes are still "old contents" and its
  // newline. Only the commit below brings the 6 bytes of "fresh" and its newline.
  EXPECT_EQ(bytes("old.txt").size(), 13u);
  // Opened again by its name, the run reaches its own file.
  EXPECT_EQ(seq2("old.txt", "wro", "formatted"), 1);
  EXPECT_EQ(kv::fl_disk_name(run, unit), temp);
  kv::fl_close(run, unit);
  bool replaced = false;
  EXPECT_EQ(kv::fl_commit(run, path("old.txt"), replaced), 0);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(bytes("old.txt").size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(temp));
  // "nwk" on a new name: the file itself, at once.
  EXPECT_EQ(seq2("bin", "nwk", "unformatted"), 1);
  EXPECT_EQ(kv::fl_disk_name(run, unit), path("bin"));
  kv::fl_close(run, unit);
  // An unformatted file without records is not empty: it holds this one byte, so the trial record
  // has been cut off again without taking the byte with it.
  EXPECT_EQ(bytes("bin"), Bytes({0xFD}));
  // "nwk" over a file: under a temporary name, which takes the name also
  // when the run fails.
  EXPECT_EQ(seq2("bin", "nwk", "formatted"), 1);
  EXPECT_NE(kv::fl_disk_name(run, unit), path("bin"));
  // One entry only: the commit above took old.txt off the list, and the first "nwk" open wrote
  // under the real name and needed no entry.
  ASSERT_EQ(run.mod<kv::KVFLAY>().staged.size(), 1u);
  EXPECT_TRUE(run.mod<kv::KVFLAY>().staged[0].always);
  kv::fl_close(run, unit);
}

// The files a run creates and deletes, counted on their way to the disk.
struct Creations {
  // Puts counting versions of three system calls into the run's table while the object lives. The
  // member sys refers to the run's table and is declared before real, so real can be copied
  // through it before anything is replaced.
  explicit Creations(kv::Run& run) : sys(run.mod<kv::KVFLAY>().sys), real(sys) {
    kv::FlSys s = real;
    // The replacements capture nothing, as they must convert to plain function pointers; the
    // context pointer is how they find this object again. Each then passes on the saved context,
    // not its own.
    s.ctx = this;
    s.open = [](void* c, const char* name, int flags, int mode) {
      Creations& k = *static_cast<Creations*>(c);
      // Opens without O_CREAT only reach a file that is there already, so they are not counted as
      // making one.
      if ((flags & O_CREAT) != 0) ++k.made;
      return k.real.open(k.real.ctx, name, flags, mode);
    };
    s.unlink = [](void* c, const char* name) {
      Creations& k = *static_cast<Creations*>(c);
      ++k.deleted;
      return k.real.unlink(k.real.ctx, name);
    };
    s.pwrite = [](void* c, int fd, const void* p, size_t n, int64_t off) -> long {
      Creations& k = *static_cast<Creations*>(c);
      // Counts the bytes asked for, before the result of the write is known.
      k.written += static_cast<long>(n);
      return k.real.pwrite(k.real.ctx, fd, p, n, off);
    };
    sys = s;
  }
  // Puts the saved table back, so the object has to go before the run whose table it refers to.
  ~Creations() { sys = real; }
  kv::FlSys& sys;
  kv::FlSys real;
  int made = 0, deleted = 0;
  long written = 0;
};

// A new file is made once: its trial record goes to the disk and is cut
// off again, and the file then holds (and, for records, indexes and finds)
// exactly what a file made for its contents alone would. A disk that
// refuses the trial record leaves no file behind and the file of the name
// untouched.
TEST_F(OpenSequential, NewFileIsMadeOnceAndProvedWritable) {
  // Writes the same two lines or records to whichever unit it is given, so the file under test and
  // the plain one can be compared byte for byte. An ASSERT in here leaves only the lambda, not the
  // test.
  auto contents = [&](int u, bool formatted) {
    if (formatted) {
      ASSERT_EQ(kv::fl_write_line(run, u, "HEAD"), 0);
      ASSERT_EQ(kv::fl_write_line(run, u, "second line"), 0);
      return;
    }
    ASSERT_EQ(kv::rl_write(run, u, "HEAD", 4, true), 0);
    ASSERT_EQ(kv::rl_write(run, u, "second record", 13, false), 0);
  };
  const Bytes user = {0xFD, 1, 2, 3};
  struct Case {
    const char* status;
    const char* form;
    bool existing;
  };
  for (const Case c : {Case{"new", "unformatted", false}, Case{"new", "unformatted", true},
                       Case{"nwk", "unformatted", false}, Case{"nwk", "unformatted", true},
                       Case{"new", "formatted", false}, Case{"new", "formatted", true},
                       Case{"nwk", "formatted", false}, Case{"nwk", "formatted", true}}) {
    SCOPED_TRACE(std::string(c.status) + " " + c.form + (c.existing ? " over a file" : ""));
    const bool formatted = c.form[0] == 'f';
    if (c.existing) put("out.har", user);
    Creations k(run);
    ASSERT_EQ(seq2("out.har", c.status, c.form), 1);
    const std::string disk = kv::fl_disk_name(run, unit);
    // One creating open and no deletion show that the file was proved writable and then cut back,
    // not deleted and made a second time.
    EXPECT_EQ(k.made, 1);
    EXPECT_EQ(k.deleted, 0);
    // An unformatted file is left with one byte after the open, so more than one byte written
    // means that the trial record was sent as well.
    EXPECT_GT(k.written, 1);  // the trial record reached the disk
    EXPECT_EQ(std::filesystem::file_size(disk), formatted ? 0u : 1u);
    if (!formatted) {
      // The index knows no record, then only the records written.
      unsigned char buf[4];
      auto any = [](void*) { return true; };
      EXPECT_EQ(kv::rl_find4(run, unit, "OPSE", buf, any, nullptr), kv::RlFind::End);
      contents(unit, false);
      ASSERT_EQ(kv::rl_rewind(run, unit), 0);
      EXPECT_EQ(kv::rl_find4(run, unit, "OPSE", buf, any, nullptr), kv::RlFind::End);
      ASSERT_EQ(kv::rl_rewind(run, unit), 0);
      // The record was written as "HEAD", so the search ignores case. The rewind before it
      // matters, because the failed search has already run to the end.
      EXPECT_EQ(kv::rl_find4(run, unit, "head", buf, any, nullptr), kv::RlFind::Found);
    } else {
      contents(unit, true);
    }
    ASSERT_EQ(kv::fl_close(run, unit), 0);
    ASSERT_EQ(open(52, "plain.har", kv::FlStatus::New,
                   formatted ? kv::FlForm::Formatted : kv::FlForm::Unformatted),
              0);
    contents(52, formatted);
    ASSERT_EQ(kv::fl_close(run, 52), 0);
    // The name on disk may be a temporary one, so the bytes are read from there and not from
    // out.har.
    EXPECT_EQ(bytes(std::filesystem::path(disk).filename().string()), bytes("plain.har"));
    // The second letter tells the two statuses apart: 'e' in "new", 'w' in "nwk". "new" uses a
    // temporary name in each case, "nwk" only when a file of the name exists.
    EXPECT_EQ(disk != path("out.har"), c.existing || c.status[1] == 'e');
    if (c.existing) {
      EXPECT_EQ(bytes("out.har"), user);
    }
    const auto& staged = run.get<kv::KVFLAY>().staged;
    EXPECT_EQ(!staged.empty() && staged[0].always, c.existing && c.status[1] == 'w');
    // Commits whatever is still waiting and then removes both files, so that the next case starts
    // with an empty list and no out.har unless it puts one there.
    for (const std::string& n : kv::fl_staged_names(run)) {
      bool replaced = false;
      EXPECT_EQ(kv::fl_commit(run, n, replaced), 0);
    }
    std::filesystem::remove(path("out.har"));
    std::filesystem::remove(path("plain.har"));
  }

  // The trial record does not fit on the disk.
  put("out.har", user);
  faults::Disk d(run, "out.har");
  d.limit = 1;
  for (const char* form : {"unformatted", "formatted"}) {
    SCOPED_TRACE(form);
    take();
    EXPECT_EQ(seq2("out.har", "new", form), 0);
    EXPECT_EQ(opfail(), 3);
    EXPECT_FALSE(kv::fl_connected(run, unit));
    EXPECT_TRUE(kv::fl_staged_names(run).empty());
    EXPECT_EQ(bytes("out.har"), user);
    // Lists the whole directory, because a leftover temporary file would have a name the test
    // cannot know beforehand.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(path("")))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.har"});
  }
}

TEST_F(OpenSequential, NewNeverReplacesAFileTheRunReads) {
  put_text("input.dat", "data\n");
  ASSERT_EQ(seq2("input.dat", "old", "formatted"), 1);
  // The file is closed before the new open, so the refusal comes from the run having read it and
  // not from its being connected.
  kv::fl_close(run, unit);
  take();
  kv::Status st;
  EXPECT_EQ(fpn("input.dat", "new", "formatted", st), 0);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(opfail(), 4);
  EXPECT_EQ(bytes("input.dat").size(), 5u);
  const std::string o = take();
  EXPECT_NE(o.find("which this run reads"), std::string::npos);
  EXPECT_NE(o.find("**UNABLE TO OPEN NEW FILE"), std::string::npos);
}

TEST_F(OpenSequential, NewInADirectoryThatCannotBeWritten) {
  // Permission bits do not stop root, so a root run tries a place under /sys, where no file can be
  // created. Any other user gets a directory of mode 0555.
  std::string where = "/sys/x.dat";
  if (geteuid() != 0) {
    std::filesystem::create_directory(path("ro"));
    chmod(path("ro").c_str(), 0555);
    where = path("ro/x.dat");
  }
  kv::Status st;
  int used = 0, opened = -1;
  kv::OPSFPN(run, unit, where, "new", "print", 0, used, opened, st);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(st.blank());
  const std::string o = take();
  EXPECT_NE(o.find("(IOSTAT value is 15.)"), std::string::npos);
  EXPECT_NE(o.find("Permission denied"), std::string::npos);
  EXPECT_NE(o.find("**UNABLE TO OPEN NEW FILE"), std::string::npos);
}

TEST_F(OpenSequential, OldOnAMissingFile) {
  kv::Status st;
  EXPECT_EQ(fpn("missing", "old", "formatted", st), 0);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(opfail(), 0);
  const std::string o = take();
  // The system's reason comes before the failure is explained.
  const size_t why = o.find("(IOSTAT value is 13.)");
  // The search starts where the IOSTAT line was found, which checks the order of the two texts. If
  // that line is missing, the search starts at npos and fails as well.
  EXPECT_NE(o.find("File not found\n", why), std::string::npos) << o;
  EXPECT_NE(why, std::string::npos) << o;
  EXPECT_LT(why, o.find("**UNABLE TO OPEN FILE")) << o;
  EXPECT_NE(o.find("This may be because this file does not exist, or"), std::string::npos);
}

TEST_F(OpenSequential, OldUnformattedWithAnUnknownFirstByte) {
  put("junk", {'J', 'U', 'N', 'K'});
  kv::Status st;
  EXPECT_EQ(fpn("junk", "old", "header", st), 0);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(kv::fl_connected(run, unit));
  EXPECT_NE(take().find("(IOSTAT value is 18.)"), std::string::npos);
}

TEST_F(OpenSequential, RecordLengthAndWidth) {
  struct Case {
    int want, used, width;
  };
  // A length of 50 is raised to 80. A length of 5000 is kept for the file while the width stops at
  // 999. With 0 no length is set and the width stays as it was.
  const Case cases[] = {{100, 100, 100}, {50, 80, 80}, {5000, 5000, 999}, {0, 0, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    kv::Status st;
    int u = unit;
    // Sets the width back to 80 before each open; otherwise the last case, which leaves the width
    // alone, would still see the 999 of the case before it.
    kv::KVUNIT(run, "w80", u, st);
    int used = -1;
    ASSERT_EQ(seq2("r" + std::to_string(c.want), "new", "formatted", c.want, &used), 1);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(width(), c.width);
    kv::fl_close(run, unit);
  }
  int used = -1;
  // Unformatted files have no record length here: 100 is asked for and 0 comes back.
  ASSERT_EQ(seq2("ru", "new", "unformatted", 100, &used), 1);
  EXPECT_EQ(used, 0);
}

TEST_F(OpenSequential, WroOpensForWritingAtTheStart) {
  put_text("w", "one\ntwo\n");
  ASSERT_EQ(seq2("w", "wro", "formatted"), 1);
  std::string l;
  ASSERT_EQ(kv::fl_read_line(run, unit, l), 0);
  EXPECT_EQ(l, "one");
  kv::fl_write_line(run, unit, "2");
  kv::fl_close(run, unit);
  // Writing after the first line drops what followed it: "one" and "2" with their newlines make 4
  // + 2 = 6 bytes, and "two" is gone.
  EXPECT_EQ(bytes("w").size(), 6u);
}

TEST_F(OpenSequential, PrintFilesAreNew) {
  kv::Status st;
  fpn("p", "old", "print", st);
  EXPECT_EQ(st.trim(), "E--PRINT FILES CANNOT BE OLD FILES");
  kv::Status st2;
  fpn("p", "old", "binary", st2);
  EXPECT_EQ(st2.trim(), "E-UNEXPECTED STATUS OR TYPE");
}

// Points TEMP at the test's directory, so that converted copies land where the tests can look for
// them, and puts a foreign file there to be opened.
class OpenForeign : public OpenSequential {
 protected:
  void SetUp() override {
    OpenSequential::SetUp();
    const char* t = std::getenv("TEMP");
    // Remembers whether TEMP was set at all, since an unset variable and an empty one must be
    // restored differently. The value is copied before setenv, which may invalidate the pointer.
    had = t != nullptr;
    if (t) old = t;
    setenv("TEMP", dir.c_str(), 1);
    run.mod<kv::KVRCONM>().KVIRCON[49] = 200;
    // A header-array-like file of the 4-byte framing: "ABCD" and a record.
    Bytes f;
    // Frames a record with its length in four bytes before and after it: "ABCD" becomes 4, the
    // four letters and 4 again, 12 bytes in all.
    auto rec = [&](const Bytes& r) {
      unsigned char l[4];
      kv::put_int4(l, static_cast<int32_t>(r.size()));
      f.insert(f.end(), l, l + 4);
      f.insert(f.end(), r.begin(), r.end());
      f.insert(f.end(), l, l + 4);
    };
    rec({'A', 'B', 'C', 'D'});
    rec({' ', ' ', ' ', ' ', 1, 2, 3});
    put("foreign.har", f);
  }
  void TearDown() override {
    if (had)
      setenv("TEMP", old.c_str(), 1);
    else
      unsetenv("TEMP");
    OpenSequential::TearDown();
  }
  bool had = false;
  std::string old;
};

TEST_F(OpenForeign, ConvertedCopyIsOpenedReadAndDeleted) {
  kv::Status st;
  kv::KVSCLF(run, true, false, st);
  ASSERT_EQ(fpn("foreign.har", "old", "unformatted", st), 1);
  EXPECT_TRUE(st.blank()) << st.str();
  const kv::KVOPSQ& op = run.mod<kv::KVOPSQ>();
  EXPECT_EQ(op.CONVYN, 'y');
  const std::string copy(op.CONVNM.trim());
  EXPECT_EQ(copy, dir + "/g2000001.tmg");
  Bytes got;
  ASSERT_EQ(kv::rl_read(run, unit, got), 0);
  EXPECT_EQ(got, Bytes({'A', 'B', 'C', 'D'}));
  ASSERT_EQ(kv::rl_read(run, unit, got), 0);
  EXPECT_EQ(got.size(), 7u);
  // "keep" holds for the file the caller named. The converted copy is deleted all the same, and
  // the foreign original stays.
  kv::CLFILE(run, unit, "keep", st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(exists("foreign.har"));
}

TEST_F(OpenForeign, CopyStillOpenWhenTheRunGoesIsDeleted) {
  // Declared outside the block, because the name is needed after r2 has been destroyed at the
  // closing brace. The file is never closed, so the deletion has to come from the run's own end.
  std::string copy;
  {
    kv::Run r2;
    r2.out = &out;
    kv::kvrcon_defaults(r2);
    r2.mod<kv::KVRCONM>().KVIRCON[49] = 200;
    kv::Status st;
    kv::KVSCMP(r2, st);
    int u = 0, used = 0, opened = 0;
    kv::KVUNIT(r2, "begin", u, st);
    kv::KVUNIT(r2, "new", u, st);
    kv::KVSCLF(r2, true, false, st);
    kv::OPSFPN(r2, u, path("foreign.har"), "old", "header", 0, used, opened, st);
    ASSERT_EQ(opened, 1);
    copy = std::string(r2.mod<kv::KVOPSQ>().CONVNM.trim());
    EXPECT_TRUE(std::filesystem::exists(copy));
  }
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(OpenForeign, WithoutConversionTheOpenIsRefused) {
  kv::Status st;
  // With conversion switched off the open fails with a reason code and a printed explanation,
  // while the status stays blank.
  kv::KVSCLF(run, false, false, st);
  kv::KVSTLF(run, true, st);
  take();
  EXPECT_EQ(fpn("foreign.har", "old", "header", st), 0);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(opfail(), 21);
  const std::string o = take();
  EXPECT_NE(o.find("This file is a Zebrund binary file."), std::string::npos);
}

TEST_F(OpenSequential, NamesAndTheDialogue) {
  kv::Status st;
  int found = 0, pos = 0;
  // The last match counts, and positions start at 1: in "a.b.c" the second dot is at 4. Without a
  // match both results are 0.
  kv::KVFPLC("a.b.c", ".", found, pos, st);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 4);
  kv::KVFPLC("abc", ".", found, pos, st);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(kv::NLFNAM(kv::Text("          "), 0, st), 1);

  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // Two answers are typed: "data" for the first call and an empty line for the second, which
  // therefore takes its default "base". Both get the suffix, so the first name is 8 characters
  // long.
  in.str("data\n\n");
  kv::FixedStr<40> used;
  int len = 0, opened = 0, rl = 0;
  kv::OPSFL(run, unit, 0, " ", "new", "formatted", 1, ".txt", 0, " ", 0, rl, used, len, 0, opened,
            st);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(used.trim(), "data.txt");
  EXPECT_EQ(len, 8);
  kv::fl_close(run, unit);
  kv::OPSFL(run, unit, 0, " ", "new", "formatted", 1, ".txt", 1, "base", 0, rl, used, len, 0,
            opened, st);
  EXPECT_EQ(used.trim(), "base.txt");
  kv::fl_close(run, unit);
  EXPECT_TRUE(st.blank()) << st.str();
  ASSERT_EQ(chdir(here), 0);

  // Eight letters and the four of ".txt" make 12, more than the 10 this name can hold.
  kv::FixedStr<10> shortname;
  kv::OPSFL(run, unit, 1, "abcdefgh", "new", "formatted", 1, ".txt", 0, " ", 0, rl, shortname, len,
            0, opened, st);
  EXPECT_EQ(st.trim(), "E-NAME plus SUFFIX too long");
  kv::Status st2;
  // The 1 before opened marks the file as essential, which turns a failed open into an error. The
  // two calls after it pass 0, and there the recovery setting decides: an error without recovery,
  // a blank status and opened 0 with it.
  kv::OPSFL(run, unit, 1, path("missing"), "old", "formatted", 0, " ", 0, " ", 0, rl, used, len, 1,
            opened, st2);
  EXPECT_EQ(st2.trim(), "E-Unable to open an essential file");
  kv::Status st3;
  kv::KVSREC(run, false, st3);
  kv::OPSFL(run, unit, 1, path("missing"), "old", "formatted", 0, " ", 0, " ", 0, rl, used, len, 0,
            opened, st3);
  EXPECT_EQ(st3.trim(), "E-Unexpected input in non-recovery mode");
  kv::Status st4;
  kv::KVSREC(run, true, st4);
  kv::OPSFL(run, unit, 1, path("missing"), "old", "formatted", 0, " ", 0, " ", 0, rl, used, len, 0,
            opened, st4);
  EXPECT_TRUE(st4.blank());
  EXPECT_EQ(opened, 0);
}

TEST_F(OpenSequential, RecoveryAsksAgainAndOpensAreEchoed) {
  put_text("there.txt", "x\n");
  kv::Status st;
  kv::KVSREC(run, true, st);
  kv::KVSEFO(run, true, st);
  // The first name is missing, "y" agrees to try again, and the second name opens. OPFILE returns
  // the name that worked, not the first one typed.
  in.str(path("none.txt") + "\ny\n" + path("there.txt") + "\n");
  kv::FixedStr<512> used;
  int opened = 0;
  kv::OPFILE(run, unit, "old", "formatted", used, opened, st);
  EXPECT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(used.trim(), path("there.txt"));
  const std::string o = take();
  EXPECT_NE(o.find("**UNABLE TO OPEN FILE"), std::string::npos);
  EXPECT_NE(o.find("Opened existing file"), std::string::npos);
}

}  // namespace
