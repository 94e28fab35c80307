// The end of a run as the main program drives it: the run files and the
// logical data files opened in their order, statements writing, then the
// normal end or the error exit keeping, reporting and deleting files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "frame/messages.hpp"
#include "modelfiles/run_files.hpp"
#include "modelfiles_fixture.hpp"
#include "startup/end_of_run.hpp"
#include "startup/framing_convert.hpp"

using kv::DataUse;
using kv::Status;
using mftest::ModelFiles;

namespace {

class RunEnd : public ModelFiles {
 protected:
  // The start of a run from the Command file study.cmf: the run files,
  // then the logical data files.
  void start(const std::vector<std::string>& lines, kv::RunFileModel& m, Status& st) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    put_text("study.cmf", text);
    command_file("study.cmf", lines);
    kv::QGONDF(run, "qg", m, mftest::kIdLine, st);
    if (st.error()) return;
    kv::DataFileRun r;
    kv::QGOADF(run, r, mftest::kIdLine, st);
    if (st.error()) return;
    kv::QGNTDS(run, true, run.mod<kv::QGRUNF>().DSPFILE, run.mod<kv::QGRUNF>().LDSP, st);
  }
  void write_array(const std::string& header) {
    const int32_t v[2] = {7, 8};
    Status st;
    kv::PUTIV(run, state().WRUN, header, v, 2, 1, 2, 1, "x", st);
    ASSERT_TRUE(st.blank()) << st.trim();
  }
  // The main program's error exit.
  int error_exit(Status& st, const kv::RunFileModel& m) {
    const int units[4] = {0, 0, 0, 0};
    kv::QGCDFE(run, false, units, st);
    kv::QGCMF(run, m, st);
    try {
      kv::KVSTOP(run, st.text());
    } catch (const kv::RunEnd& e) {
      return e.code;
    }
    return -1;
  }
};

}  // namespace

// Three new files A, B and C; the run fails while writing B, after A was
// written and before C: B is kept with a notice, A (finished when B took
// the write unit) is named at the end; C, holding only its creation
// headers, and the Display file, holding no table, are removed with a
// notice; the scratch file is gone, and the Report file lists every file
// and the error.
TEST_F(RunEnd, FailureAfterTwoOfThreeOutputFiles) {
  files({{"results_a", "new", 'h'}, {"results_b", "new", 'h'}, {"results_c", "new", 'h'}});
  report_file();
  kv::RunFileModel m;
  m.HASDISP = true;
  Status st;
  start({"file results_a = a.har ;", "file results_b = b.har ;", "file results_c = c.har ;"}, m,
        st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  kv::reopen_data_file(run, 1, 1, DataUse::Write, 'h', 0, st);
  write_array("AAA1");
  kv::reopen_data_file(run, 2, 1, DataUse::Write, 'h', 0, st);
  write_array("BBB1");
  ASSERT_TRUE(st.blank()) << st.trim();
  take();
  const std::string c_temp = on_disk("c.har"), dis_temp = on_disk("study.dis");
  st.set("E-Failure while writing");
  EXPECT_EQ(error_exit(st, m), 1);

  const std::string o = take();
  // Each new file is kept under its temporary name, which its notice
  // gives, or removed, named so; no file takes its own name.
  auto notice = [&](const std::string& what, const std::string& temp) {
    return has(o, "(" + what + " '" + temp + "'.)") || has(o, "(" + what + "\n  '" + temp + "'.)");
  };
  const std::string kept = "%%Information. Retained (possibly incomplete) file";
  EXPECT_TRUE(notice(kept, on_disk("b.har"))) << o;
  EXPECT_TRUE(notice("Removed empty file", c_temp)) << o;
  EXPECT_TRUE(notice("Removed empty file", dis_temp)) << o;
  EXPECT_LT(o.find(on_disk("b.har")), o.find(c_temp));
  // The first, closed before the error, is named at the end of the run.
  EXPECT_TRUE(notice(kept, on_disk("a.har"))) << o;
  for (const char* n : {"a.har", "b.har", "c.har", "study.dis"})
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + n)) << n;
  // The Display file, removed, is not announced as the run's Display file.
  EXPECT_FALSE(has(o, "Display file is")) << o;
  EXPECT_TRUE(has(o, "\n Inputs have been taken from the Command file\n study.cmf\n")) << o;
  EXPECT_TRUE(has(o, "(The program terminated with an error.)")) << o;

  EXPECT_EQ(folder(), (std::vector<std::string>{"a.har", "b.har", "run.rpt", "study.cmf"}));
  EXPECT_EQ(headers("a.har"), (std::vector<std::string>{"XXCR", "XXCD", "AAA1"}));
  EXPECT_EQ(headers("b.har"), (std::vector<std::string>{"XXCR", "XXCD", "BBB1"}));

  const std::string rep = read("run.rpt");
  const std::string expected_files =
      "display file = " + dir + "/study.dis\n" +
      "Lfile 2 =     HA   output  results_a\nFile 2 = " + dir + "/a.har\n" +
      "Lfile 3 =     HA   output  results_b\nFile 3 = " + dir + "/b.har\n" +
      "Lfile 4 =     HA   output  results_c\nFile 4 = " + dir + "/c.har\n" +
      "Number of IOU files = 4\n";
  EXPECT_EQ(rep.substr(0, expected_files.size()), expected_files) << rep;
  EXPECT_TRUE(has(rep, "Status = error\nError = E-Failure while writing\n")) << rep;
}

// A normal end after reading an original through a converted copy: the
// copy is deleted with its two lines, the user's file stays, and the Report
// file names the file as the Command file gave it.
TEST_F(RunEnd, ConvertedCopyIsDeletedAtTheNormalEnd) {
  const char* t = std::getenv("TEMP");
  const std::string oldtemp = t ? t : "";
  setenv("TEMP", dir.c_str(), 1);
  run.mod<kv::KVRCONM>().KVIRCON[49] = 200;
  Status st;
  kv::KVSCLF(run, true, false, st);
  // A header-array file in the framing of 4-byte lengths.
  ha_file("native.har");
  {
    kv::FlOpenSpec how;
    how.readonly = true;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, 300, "native.har", how), 0);
    std::vector<unsigned char> f, rec;
    while (kv::rl_read(run, 300, rec) == 0) {
      unsigned char l[4];
      kv::put_int4(l, static_cast<int32_t>(rec.size()));
      f.insert(f.end(), l, l + 4);
      f.insert(f.end(), rec.begin(), rec.end());
      f.insert(f.end(), l, l + 4);
    }
    kv::fl_close(run, 300);
    std::ofstream o("foreign.har", std::ios::binary);
    o.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  }
  files({{"basedata", "old", 'h'}});
  report_file();
  command_file("study.cmf", {"file basedata = foreign.har ;"});
  kv::DataFileRun r;
  kv::QGOADF(run, r, mftest::kIdLine, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const std::string copy = afn(1, 1);
  EXPECT_NE(copy, "foreign.har");
  EXPECT_EQ(tab().FLTEMPCOPY(1), 'y');
  EXPECT_TRUE(exists(copy));
  EXPECT_TRUE(has(report(), "File 1 = foreign.har\n"));
  // A READ reopens it (the copy); the passes end.
  kv::reopen_data_file(run, 1, 1, DataUse::Read, 'h', 0, st);
  bool found = false;
  kv::PS4BFS(run, state().RDUN, "ARR1", found, st);
  EXPECT_TRUE(found);
  take();
  const int units[4] = {0, 0, 0, 0};
  kv::QGCDFE(run, false, units, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(take(), " Deleted following file - it is a temporary copy of an original file:\n " +
                        copy + "\n");
  EXPECT_FALSE(exists(copy));
  EXPECT_TRUE(exists("foreign.har"));
  EXPECT_EQ(tab().FLTEMPCOPY(1), 'n');
  if (t)
    setenv("TEMP", oldtemp.c_str(), 1);
  else
    unsetenv("TEMP");
}

// At the error exit a temporary version written and closed (status "d") is
// deleted without a notice; versions 1 and 2 are kept with one.
TEST_F(RunEnd, ErrorExitDeletesTemporaryVersions) {
  files({{"basedata", "old", 'h', ' ', "", 'y'}}, 1);
  ha_file("base.har");
  command_file("s.cmf", {"file basedata = base.har ;"});
  kv::DataFileRun r;
  Status st;
  kv::QGOADF(run, r, mftest::kIdLine, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  for (const char* n : {"upd.har", "upd.ud3"}) ha_file(n);
  tab().AFN(1, 2) = "upd.har";
  tab().AFN(1, 3) = "upd.ud3";
  tab().AFS(1, 2) = 'd';
  tab().AFS(1, 3) = 'd';
  take();
  st.set("E-Simulation failed");
  const int units[4] = {0, 0, 0, 0};
  kv::QGCDFE(run, false, units, st);
  EXPECT_EQ(st.trim(), "E-Simulation failed");
  const std::string o = take();
  EXPECT_TRUE(has(o, "Retained (possibly incomplete) file\n  '" + dir + "/upd.har'.)")) << o;
  EXPECT_FALSE(has(o, "upd.ud3")) << o;
  EXPECT_TRUE(exists("upd.har"));
  EXPECT_FALSE(exists("upd.ud3"));
  EXPECT_TRUE(exists("base.har"));
}

// A new data file given the name of the Display file made for the run:
// refused before it is created, with the names of both.
TEST_F(RunEnd, NewDataFileNeverReplacesTheDisplayFile) {
  files({{"results_a", "new", 'h'}});
  kv::RunFileModel m;
  m.HASDISP = true;
  Status st;
  start({"file results_a = ./study.dis ;"}, m, st);
  EXPECT_EQ(st.trim(), "E-Display file is same as for another file");
  const std::string o = take();
  EXPECT_TRUE(has(o, "%% The name of the output file with logical name 'results_a'")) << o;
  EXPECT_TRUE(has(o, "must be different from the name 'study.dis' of the Display file.")) << o;
  EXPECT_TRUE(has(o, "(ERROR RETURN FROM ROUTINE: QGOADF)")) << o;
  kv::fl_flush(run, run.mod<kv::QGRUNF>().DSPUN);
  EXPECT_TRUE(has(read("study.dis"), "This Display file is"));
}

// A Display file on a FIFO whose reader went: the end says that it was not
// completed (a FIFO keeps nothing), not that it was retained, whether the
// reader went before the close of a run without error (the close fails) or
// at a write that stopped the run (the close-down begins with that error).
class DisplayFifo : public RunEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(DisplayFifo, WhoseReaderWentIsNotCompleted) {
  const bool at_a_write = GetParam();
  ASSERT_EQ(mkfifo(path("f.dis").c_str(), 0644), 0);
  const int reader = open(path("f.dis").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  kv::RunFileModel m;
  m.HASDISP = true;
  Status st;
  start({"display file = f.dis ;"}, m, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  take();
  close(reader);
  const auto pipe = std::signal(SIGPIPE, SIG_IGN);
  if (at_a_write) {
    const int unit = run.get<kv::QGRUNF>().DSPUN;
    kv::fl_write_line(run, unit, "a line no reader takes");
    EXPECT_EQ(kv::fl_flush(run, unit), kv::kIosReaderGone);
    st.set("E-Error writing to unit");
  }
  kv::QGCMF(run, m, st);
  std::signal(SIGPIPE, pipe);
  EXPECT_EQ(st.trim(), at_a_write ? "E-Error writing to unit" : "E-Error closing unit");
  const std::string o = take();
  EXPECT_TRUE(has(o, "(%%Information. Not completed: FIFO '" + path("f.dis") + "'.)")) << o;
  EXPECT_FALSE(has(o, "Retained")) << o;
}

INSTANTIATE_TEST_SUITE_P(RunEnd, DisplayFifo, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "AtAWrite" : "AtTheClose"; });
