// The library's command line: keys, derived LOG names, other words, and the
// refused lines.
#include <gtest/gtest.h>

#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"
#include "startup/command_line.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::Startup;

// An argument with a blank in it is quoted whole, so the rebuilt line can be split into the same
// words again. The text takes 29 characters and the other 11 of the 40 stay blank.
TEST_F(Startup, CommandLineIsRebuiltFromArguments) {
  args({"-cmf", "my run.cmf", "-x", "-y=a b"});
  Status st;
  std::string line(40, ' ');
  kv::KVCML(run, line, st);
  // A -key=value holding a blank is quoted after its "=".
  EXPECT_EQ(line, "-cmf \"my run.cmf\" -x -y=\"a b\"" + std::string(11, ' '));
}

TEST_F(Startup, KeysAndDerivedLogNames) {
  struct Case {
    std::vector<std::string> a;
    const char* sti;
    const char* cmf;
    const char* log;
    bool logcml, loncml;
  };
  // "%sti" and "%cmf" stand for that file's name with its extension changed to .log, and anything
  // typed after them is ignored. "#sti" and "#cmf" put the text that follows in place of the
  // extension: "#sti.txt" turns run.sti into run.txt, and a bare "#cmf" turns a/b.cmf into a/b.
  // Case does not matter in the keys or in these words.
  const Case cases[] = {
      {{"-LOG", "X.log"}, "", "", "X.log", true, false},
      {{"-sti", "run.sti", "-log", "%sti"}, "run.sti", "", "run.log", true, false},
      {{"-sti", "run.sti", "-log", "#sti.txt"}, "run.sti", "", "run.txt", true, false},
      {{"-sti", "run", "-lon", "%STI"}, "run", "", "run.log", false, true},
      {{"-sti", "run.sti", "-log", "%stixyz"}, "run.sti", "", "run.log", true, false},
      {{"-cmf", "a/b.cmf", "-lon", "#cmf"}, "", "a/b.cmf", "a/b", false, true},
      {{"-cmf", "with blank.cmf"}, "", "with blank.cmf", "", false, false},
  };
  for (const Case& c : cases) {
    // KVPCML stores what it finds in the Run, so each case needs a new one. Names or flags left by
    // an earlier case would otherwise count as repeated keys or hide a missing result.
    kv::Run r;
    std::ostringstream o;
    r.out = &o;
    kv::kvrcon_defaults(r);
    auto& b = r.mod<kv::KVBAS1>();
    // Element 0 is the program name and the arguments start at element 1, as in a C argv.
    b.ARGV.assign(1, "prog");
    b.ARGV.insert(b.ARGV.end(), c.a.begin(), c.a.end());
    Status st;
    kv::KVPCML(r, "QGPROG", st);
    // Reads two words, so a case added to this table must have at least two.
    const std::string what = c.a[0] + " " + c.a[1];
    EXPECT_TRUE(st.blank()) << what << ": " << st.trim();
    EXPECT_EQ(b.STIFIL.trim(), c.sti) << what;
    EXPECT_EQ(b.CMDFIL.trim(), c.cmf) << what;
    EXPECT_EQ(b.LOGFIL.trim(), c.log) << what;
    EXPECT_EQ(b.LOGCML, c.logcml) << what;
    EXPECT_EQ(b.LONCML, c.loncml) << what;
    // No case here uses -los, the key that sets this position to 's' in
    // SilentKeySwitchesTheTemporaryLotToLogOnly.
    EXPECT_EQ(r.mod<kv::KVRCONM>().pos(8), 'n') << what;
  }
}

TEST_F(Startup, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> a;
    const char* status;
    const char* message;
  };
  // The line is read from left to right, so "%sti" fails when -sti comes after it. -los and -lon
  // share one flag, LONCML, which is why using both is reported as "-lon" appearing twice. -sti
  // and -cmf exclude each other in either order.
  const Case cases[] = {
      {{"-log", "%sti", "-sti", "run.sti"},
       "E-Need \"-sti\" first",
       "\"-log %sti\" can only appear after \"-sti\""},
      {{"-lon", "#cmf.x"},
       "E-Need \"-cmf\" first",
       "can only appear after \"-cmf\" part of the command line."},
      {{"-cmf", "a.cmf", "-sti", "b.sti"},
       "E-sti and cmf both on command line",
       "Both \"-sti\" and \"-cmf\""},
      {{"-sti", "b.sti", "-cmf", "a.cmf"},
       "E-sti and cmf both on command line",
       "Both \"-sti\" and \"-cmf\""},
      {{"-los", "x.log", "-lon", "y.log"},
       "E-Repeated key on command line",
       "\"-lon\" appears twice"},
      {{"-log", "x.log", "-lon", "y.log"},
       "E-log and lon both on command line",
       "Both \"-log\" and \"-lon\""},
      {{"-in=data.har"},
       "E-No -in=<filename> allowed on the Command line here",
       "Found -in=data.har on"},
      {{"-out=x.har"},
       "E-No -out=<filename> allowed on the Command line here",
       "Found -out=x.har on"},
      {{"-sti"},
       "E-File name missing on command line",
       "Expected a file name to follow '-sti' on the command line."},
      {{"-x=\"a", "b"},
       "E-Did not find matching \" after -x=\"a",
       "Did not find matching \" after -x=\"a."},
      {{"-x=\"a b\""},
       "E-Double quote and blank in a command-line argument",
       "This argument holds a double quote and a blank:\n  -x=\"a b\"\n"},
  };
  for (const Case& c : cases) {
    kv::Run r;
    std::ostringstream o;
    r.out = &o;
    kv::kvrcon_defaults(r);
    auto& b = r.mod<kv::KVBAS1>();
    // Extra words must be allowed here. With a limit of 0 a word such as -x would be refused for
    // being extra, before its quotes mattered.
    b.PGMAXOTHERWORDSCOMMANDLINE = 15;
    b.ARGV.assign(1, "prog");
    b.ARGV.insert(b.ARGV.end(), c.a.begin(), c.a.end());
    Status st;
    kv::KVPCML(r, "QGPROG", st);
    EXPECT_EQ(st.trim(), c.status) << c.a[0];
    EXPECT_NE(o.str().find(c.message), std::string::npos) << c.a[0] << "\n" << o.str();
    EXPECT_NE(o.str().find("(ERROR RETURN FROM ROUTINE: KVPCML)"), std::string::npos);
  }
}

// The -cmf pair belongs to the library and is not counted, so four words remain. -DEB=4 is put in
// lower case, while a word with a quoted value keeps its case. -logfile is an extra word although
// it begins like -log.
TEST_F(Startup, OtherWordsForTheMainProgram) {
  auto& b = run.mod<kv::KVBAS1>();
  b.PGMAXOTHERWORDSCOMMANDLINE = 15;
  // What the shell passes for -x="A b" and for -METH='"Euler"'.
  args({"-cmf", "a.cmf", "-DEB=4", "-x=A b", "-logfile", "-METH=\"Euler\""});
  Status st;
  kv::KVPCML(run, "QGPROG", st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // This has to be an ASSERT, because the checks below read elements 0 to 3 of the stored words.
  ASSERT_EQ(b.PGNUMOTHERWORDSCOMMANDLINE, 4);
  EXPECT_EQ(b.PGOTHERWORDSCOMMANDLINE[0].trim(), "-deb=4");
  // Quoted values are kept as typed.
  EXPECT_EQ(b.PGOTHERWORDSCOMMANDLINE[1].trim(), "-x=\"A b\"");
  EXPECT_EQ(b.PGOTHERWORDSCOMMANDLINE[2].trim(), "-logfile");
  EXPECT_EQ(b.PGOTHERWORDSCOMMANDLINE[3].trim(), "-METH=\"Euler\"");

  // The sixteenth word is one too many; with no words allowed, the first is.
  kv::Run r;
  std::ostringstream o;
  r.out = &o;
  kv::kvrcon_defaults(r);
  auto& b2 = r.mod<kv::KVBAS1>();
  b2.PGMAXOTHERWORDSCOMMANDLINE = 15;
  b2.ARGV.assign(1, "prog");
  // Sixteen words against a limit of 15: the first fifteen fit, and the message must name the
  // sixteenth, -w16.
  for (int i = 1; i <= 16; ++i) b2.ARGV.push_back("-w" + std::to_string(i));
  Status st2;
  kv::KVPCML(r, "QGPROG", st2);
  EXPECT_EQ(st2.trim(), "E-Too many extra words on the Command line");
  EXPECT_NE(o.str().find("Found -w16 on the Command line"), std::string::npos);
  kv::Run r3;
  std::ostringstream o3;
  r3.out = &o3;
  kv::kvrcon_defaults(r3);
  // The limit is left at its default here, which allows no extra words and gives a status
  // different from that for too many.
  r3.mod<kv::KVBAS1>().ARGV = {"prog", "-w"};
  Status st3;
  kv::KVPCML(r3, "QGPROG", st3);
  EXPECT_EQ(st3.trim(), "E-No extra words allowed on the Command line");
}

// The program kind passed to KVPCML decides whether -cmf is accepted. QGPROG takes the same
// arguments in the tests above.
TEST_F(Startup, CmfOnlyForKnownProgramKinds) {
  args({"-cmf", "a.cmf"});
  Status st;
  kv::KVPCML(run, "BRESSOL", st);
  EXPECT_EQ(st.trim(), "E-\"-cmf\" not allowed here on command line");
  EXPECT_NE(take().find("\"-cmf\" cannot appear on the command line with this program."),
            std::string::npos);
}

TEST_F(Startup, SilentKeySwitchesTheTemporaryLogToLogOnly) {
  Status st;
  // Sets up a log on unit 77 in mode 'b' before the command line is read. -los then only changes
  // the mode to 'l' and keeps the unit, so output already written there stays in the log.
  kv::KVSLOG(run, true, 77, 'b', st);
  args({"-los", "quiet.log"});
  kv::KVPCML(run, "QGPROG", st);
  ASSERT_TRUE(st.blank()) << st.trim();
  auto& rc = run.mod<kv::KVRCONM>();
  EXPECT_EQ(rc.pos(19), 'l');
  EXPECT_EQ(rc.KVIRCON[3], 77);
  EXPECT_EQ(rc.pos(8), 's');
  EXPECT_TRUE(run.mod<kv::KVBAS1>().LONCML);
}

TEST_F(Startup, ExtensionReplaced) {
  struct Case {
    const char* name;
    const char* ext;
    const char* want;
  };
  // The extension starts at the last dot, so "a.b.c" with an empty new extension gives "a.b". A
  // name without a dot just has the extension added.
  const Case cases[] = {{"run.sti", ".log", "run.log"},
                        {"run", ".log", "run.log"},
                        {"a.b.c", "", "a.b"},
                        {"dir.x/run", ".log", "dir.log"}};
  for (const Case& c : cases) {
    Status st;
    kv::FixedStr<20> out20;
    // The name arrives padded with blanks to 12 characters. They must not end up between the name
    // and the new extension.
    kv::KVCFE(run, kv::FixedStr<12>(c.name), c.ext, out20, st);
    EXPECT_EQ(out20.trim(), c.want) << c.name;
  }
  Status st;
  // "abcdef.log" needs 10 characters and the field has 5, so the call must fail rather than cut
  // the name short.
  kv::FixedStr<5> tiny;
  kv::KVCFE(run, "abcdef", ".log", tiny, st);
  EXPECT_EQ(st.trim(), "E-NEWFN not long enough");
}

TEST_F(Startup, CommandFileRootReplacedInNames) {
  struct Case {
    const char* name;
    bool allowed;
    const char* root;
    const char* want;
    const char* status;
  };
  // Every <cmf> in a name is replaced, in upper or lower case and inside quotes too. Blanks at the
  // end of the root are dropped, and a "<" that does not begin a complete <cmf> stays as typed.
  const Case cases[] = {
      {"<CMF>.sl4", true, "sim  ", "sim.sl4", ""},
      {"a<b>c", true, "sim", "a<b>c", ""},
      {"\"my <cmf> x\"", true, "sim", "my sim x", ""},
      {"<cmf>-<cmf>", true, "sim", "sim-sim", ""},
      {"<cmf.log", true, "sim", "<cmf.log", ""},
      {"<cmf>.log", false, " ", "<cmf>.log", "E-<cmf> replacement not allowed here"},
      // The result must fit the name's field.
      {"0123<cmf><cmf>", true, "simulat", "0123<cmf><cmf>", "E-Parameter value problem"},
  };
  for (const Case& c : cases) {
    Status st;
    // The field holds 16 characters. The last case would need 4 + 7 + 7 = 18, and its name must
    // come back unchanged, with not even the first <cmf> replaced.
    kv::FixedStr<16> name(c.name);
    kv::KVREPS(run, "cmf", c.allowed, c.root, name, st);
    EXPECT_EQ(name.trim(), c.want) << c.name;
    EXPECT_EQ(st.trim(), c.status) << c.name;
  }
  // This message comes from the one case where replacement is not allowed.
  EXPECT_NE(take().find("Command file since its name does not end with \".cmf\""),
            std::string::npos);
}

}  // namespace
