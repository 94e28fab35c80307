// The tests' small model given bad input: auxiliary files of another model
// or another version, a Command file naming a logical file the model does
// not have, and a data file of the other record framing.
#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;
using tm2test::Result;

const char* const kCommandFile =
    "file BASE = base.har ;\n"
    "file TXTIN = years.txt ;\n"
    "file OUT = out.har ;\n"
    "file TXTOUT = proj.txt ;\n"
    "display file = run.dis ;\n";

class BadInput : public ModelRun {
 protected:
  // Runs with the Report file named at the options screen, then the
  // Command file.
  Result run_with_report() {
    write("run.sti", "rpt\nrun.rpt\ncmf\nrun.cmf\n");
    return run_program("-sti run.sti");
  }
};

// The Table file of another model beside the program.
TEST_F(BadInput, AuxiliaryTableFileOfAnotherModel) {
  data(BaseData{});
  write("run.cmf", kCommandFile);
  std::filesystem::copy_file(std::filesystem::path(MK_BIN_DIR) / "testmodel_frame.axt",
                             dir / "bin/testmodel2.axt",
                             std::filesystem::copy_options::overwrite_existing);
  const Result r = run_with_report();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out,
                  "  %% Auxiliary files were created at different times.\n"
                  "  AXS file was created testmodel2 2026-12-21 12:00:00 while\n"
                  "  AXT was created testmodel_frame 2026-12-21 12:00:00.\n  \n"
                  "   (ERROR RETURN FROM ROUTINE: QGCAXD)\n   (E-AX date problem)\n"
                  "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"))
      << r.out;
  EXPECT_TRUE(has(read("run.rpt"), "Status = error\nError = E-AX date problem\n"));
  // Nothing was created beside the inputs but the logs of the run.
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "kvxx1.log", "run.cmf", "run.rpt",
                                               "run.sti", "years.txt"}));
}

// A Statement file of another version.
TEST_F(BadInput, AuxiliaryStatementFileOfAnotherVersion) {
  data(BaseData{});
  write("run.cmf", kCommandFile);
  std::string axs = read("bin/testmodel2.axs");
  const size_t v = axs.find("XSVN");
  ASSERT_NE(v, std::string::npos);
  ASSERT_EQ(axs[v + 10], '\x37');  // 55, after the header and the blanks
  axs[v + 10] = '\x36';
  write("bin/testmodel2.axs", axs);
  const Result r = run_with_report();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "You need to rerun the current version of QORDA first.")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "   (E-Incompatible Auxiliary files)\n   (ERROR RETURN FROM ROUTINE: "
                  "QGPROG)\n"))
      << r.out;
  EXPECT_TRUE(has(read("run.rpt"), "Status = error\nError = E-Incompatible Auxiliary files\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "kvxx1.log", "run.cmf", "run.rpt",
                                               "run.sti", "years.txt"}));
}

// A "file" statement for a logical file the model does not have.
TEST_F(BadInput, CommandFileNamesALogicalFileTheModelDoesNotHave) {
  const BaseData b;
  data(b);
  write("run.cmf", std::string(kCommandFile) + "file NOPE = other.har ;\n");
  const std::string base = read("base.har");
  const Result r = run_with_report();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "Unknown logical file name 'NOPE'.")) << r.out;
  EXPECT_TRUE(has(read("run.rpt"), "Status = error\nError = E-Unknown logical file name\n"));
  EXPECT_EQ(read("base.har"), base);
  EXPECT_FALSE(has(r.out, "Beginning the preliminary pass"));
}

// An original data file written with 4-byte record lengths is read through
// a converted copy, which is deleted at the end; the user's file stays.
TEST_F(BadInput, DataFileOfTheOtherFramingIsReadThroughACopy) {
  const BaseData b;
  data(b);
  {
    kv::Run run;
    kv::FlOpenSpec how;
    how.readonly = true;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, 300, path("base.har"), how), 0);
    std::string f;
    std::vector<unsigned char> rec;
    while (kv::rl_read(run, 300, rec) == 0) {
      unsigned char l[4];
      kv::put_int4(l, static_cast<int32_t>(rec.size()));
      f.append(reinterpret_cast<char*>(l), 4);
      f.append(rec.begin(), rec.end());
      f.append(reinterpret_cast<char*>(l), 4);
    }
    kv::fl_close(run, 300);
    write("base.har", f);
  }
  const std::string base = read("base.har");
  std::filesystem::create_directory(dir / "tmp");
  write("run.cmf", kCommandFile);
  const Result r = run_program("-cmf run.cmf", "", "TEMP='" + path("tmp") + "' ");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Deleted following file - it is a temporary copy of an original file:"))
      << r.out;
  EXPECT_EQ(read("base.har"), base);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  float want[3];
  for (int reg = 0; reg < 3; ++reg) {
    want[reg] = 0.0f;
    for (int c = 0; c < 3; ++c) want[reg] += b.VAL(c, reg);
  }
  tm2test::HaRead out(path("out.har"));
  EXPECT_EQ(out.reals("TOT "), (std::vector<float>{want[0], want[1], want[2]}));
}

}  // namespace
