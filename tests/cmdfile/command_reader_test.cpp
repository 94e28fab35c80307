// The Command-file reader: normalised statements, prefix matching over the
// prototypes, syntax-error reports and the errors that stop the reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cmdfile/prototypes.hpp"
#include "cmdfile_fixture.hpp"
#include "core/file_layer.hpp"
#include "startup/open_sequential.hpp"
#include "tests/support/files.hpp"

namespace {

using cmtest::CmRun;

// One table row: the raw lines of a Command file and the statements they must be stored as. A
// statement may run over several lines and one line may hold several statements, so the two lists
// need not be of equal length. An empty stored list means that nothing usable is expected.
struct Normalised {
  std::vector<std::string> lines;
  std::vector<std::string> stored;
};

TEST(CommandReader, StoresStatementsInNormalForm) {
  const std::vector<Normalised> cases = {
      {{"file   ! the name", "  input=   ! logical", "my.har ;  ! done"},
       {"file input = my.har ;"}},
      {{"CPU=y;"}, {"CPU = yes ;"}},
      {{"cpu = N ;", "eaa=yes;nds = n;"}, {"CPU = NO ;", "EAA = yes ;", "NDS = NO ;"}},
      {{"file in = \"a b=c;d.har\" ;"}, {"file in = \"a b=c;d.har\" ;"}},
      {{"sol file = x ;"}, {"solution file = x ;"}},
      {{"file ;"}, {"file ;"}},
      {{"meth = gr ;"}, {"method = GRAGG ;"}},
      {{"initialis coeff = 1.5 ;", "initialize coefficients = no ;"},
       {"initialise coefficients = 1.5 ;", "initialize coefficients = no ;"}},
      {{"che sets = w ;", "cha x 1 ;", "lo only = Mixed.LOG ;"},
       {"check-on-read sets = warn ;", "change x 1 ;", "log only = Mixed.LOG ;"}},
      {{"xset a b (c-d) ;"}, {"xset a b (c-d) ;"}},
      {{"file x = abc!!def ! comment"}, {}},
      {{"file x = abc!!def ;"}, {"file x = abc!def ;"}},
      {{"debug options =", " 3", "130 ;"}, {"debug options = 3 130 ;"}},
      {{"", "   ", "! only comments"}, {}},
      {{"\tCPU\t=\tyes\t;"}, {"CPU = yes ;"}},
  };
  // A fresh run for each row, so no store or status carries over. As an example, "cpu = N ;" and
  // "eaa=yes;nds = n;" are two lines but three statements: the spacing around "=" and ";" is made
  // uniform, keywords and options take the spelling of their prototype, and free text such as
  // Mixed.LOG keeps its case.
  for (const auto& c : cases) {
    CmRun r;
    r.read(c.lines);
    // The failing row is recognised by the word "comment" in its single line. The row with "! only
    // comments" contains the word too, but has three lines and so takes the normal path. A new
    // one-line row with this word in it would be expected to fail.
    if (c.lines.size() == 1 && c.lines[0].find("comment") != std::string::npos) {
      // unterminated statement: reported, nothing usable
      EXPECT_EQ(r.st.trim(), "E-Error in command file input");
      continue;
    }
    ASSERT_TRUE(r.st.ok()) << c.lines[0] << ": " << r.st.trim() << "\n" << r.out.str();
    EXPECT_EQ(r.stored(), c.stored) << c.lines[0];
    // Statements lie end to end from position 1; the store is exactly full.
    int total = 0;
    // The expected size is the sum of the normalised lengths, not of the typed ones: "CPU = NO ;",
    // "EAA = yes ;" and "NDS = NO ;" need 10 + 11 + 10 = 31 characters.
    for (const auto& s : c.stored) total += static_cast<int>(s.size());
    EXPECT_EQ(r.cm().MMCMCH, total);
    EXPECT_EQ(r.cm().MMCM, static_cast<int>(c.stored.size()));
    // An empty store has no element 1 to look at.
    if (!c.stored.empty()) {
      EXPECT_EQ(r.cm().CMST(1), 1);
    }
  }
}

// Every prototype, typed in lower case with the first alternative of each
// list, is accepted by its full keyword and stored in the prototype's own
// spelling.
TEST(CommandReader, EveryPrototypeIsAcceptedAndStoredInItsSpelling) {
  const auto protos = kv::command_prototypes(false);
  // Pins the size of the table, so adding or removing a prototype fails here until the number is
  // changed too.
  ASSERT_EQ(protos.size(), 99u);
  std::vector<std::string> lines, expect;
  for (const auto& p : protos) {
    std::istringstream words(p);
    std::string w, typed, stored;
    while (words >> w) {
      std::string t = w, s = w;
      // A free word is typed in mixed case and expected back unchanged, which shows that the
      // reader does not fold the case of values.
      if (w == "*") {
        t = s = "Val";
      } else if (w == "...") {
        // Free text of more than one word is tried with two words, again in mixed case.
        t = s = "A b";
      } else {
        // Without a bar find gives npos and substr keeps the whole word; "a|b" would give "a".
        s = w.substr(0, w.find('|'));
        t = s;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      // Words are joined by single blanks, the form the store uses. No ";" is added here, so the
      // terminator has to come from the prototype itself.
      typed += (typed.empty() ? "" : " ") + t;
      stored += (stored.empty() ? "" : " ") + s;
    }
    lines.push_back(typed);
    expect.push_back(stored);
  }
  CmRun r;
  r.read(lines);
  ASSERT_TRUE(r.st.ok()) << r.st.trim() << r.out.str();
  EXPECT_EQ(r.stored(), expect);
}

// The shortest accepted forms sit beside ambiguous ones: "s" and "st" are refused but "sol"
// passes, "l" is refused but "lo" passes. "initiali" begins both "initialise" and "initialize",
// yet is reported as unknown and not as ambiguous.
TEST(CommandReader, KeywordPrefixesMustBeUnique) {
  struct Case {
    const char* word;
    const char* rest;
    const char* error;  // nullptr: accepted
  };
  // "ch" starts both "check-on-read" and the alternative "change".
  const Case cases[] = {
      {"s", "= 1 ;", "Ambiguous keyword"}, {"st", "= 1 ;", "Ambiguous keyword"},
      {"e", "x ;", "Ambiguous keyword"},   {"l", "file = x ;", "Ambiguous keyword"},
      {"ch", "x ;", "Ambiguous keyword"},  {"initiali", "coefficients = 1 ;", "Unknown keyword"},
      {"sol", "file = x ;", nullptr},      {"che", "all = no ;", nullptr},
      {"lo", "file = x ;", nullptr},       {"cha", "x ;", nullptr},
      {"zzz", "x ;", "Unknown keyword"}};
  for (const auto& c : cases) {
    CmRun r;
    r.read({std::string(c.word) + " " + c.rest});
    const std::string out = r.out.str();
    if (c.error) {
      // The quoted word in the report is the one typed, not a completed keyword.
      EXPECT_NE(out.find(std::string(" %% ") + c.error + " '" + c.word + "'"), std::string::npos)
          << c.word << out;
      EXPECT_EQ(r.st.trim(), "E-Error in command file input");
    } else {
      // For an accepted row the test is that no line marked "%%" was written.
      EXPECT_EQ(out.find("%%"), std::string::npos) << c.word << out;
    }
  }
}

TEST(CommandReader, ReportsEverySyntaxErrorThenFails) {
  CmRun r;
  // Sound statements stand between the faulty ones, so the reader must pick up again after an
  // error. The last line has no ";" and is found incomplete at the end of the file.
  r.read({"s = 1 ;", "CPU = yes no ;", "NDS = yes ;", "; EAA = no ;", "NWR = yes ;", "NEQ = yes"});
  const std::string out = r.out.str();
  EXPECT_NE(out.find(" %% Ambiguous keyword 's'"), std::string::npos);
  EXPECT_NE(out.find(" %% Unexpected input... 'no'"), std::string::npos);
  EXPECT_NE(out.find(" %% Unknown keyword ';'"), std::string::npos);
  EXPECT_NE(out.find(" %% Last command not complete 'yes'"), std::string::npos);
  EXPECT_NE(out.find("There is at least one error in your Command file."), std::string::npos);
  EXPECT_EQ(r.st.trim(), "E-Error in command file input");
  // The echo shows every line, and the reading finished.
  EXPECT_NE(out.find("CPU = yes no ;"), std::string::npos);
  EXPECT_NE(out.find("(Finished reading the command file.)"), std::string::npos);
  // The statement after a lone ";" was skipped; the others were numbered.
  const auto v = r.stored();
  // "s = 1 ;" gets no number, so the refused CPU statement is number 1 and NDS follows at v[1].
  // The length is asserted first because v[1] and v[2] are indexed below.
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v[1], "NDS = yes ;");
  EXPECT_EQ(v[2], "NWR = yes ;");
}

TEST(CommandReader, StopsAtControlCharactersAndLongLines) {
  struct Case {
    std::vector<std::string> lines;
    std::string status;
    std::string shown;
  };
  const std::string ctrlz(1, '\x1a');
  // 9 characters before the run of letters, 489 letters and 2 after them make 500, which is still
  // accepted.
  const std::string l500 = "file x = " + std::string(489, 'a') + " ;";
  // 9 + 490 + 3 makes 502 characters, which is refused. The "b" marks the end of the letters, so
  // the expected message proves that the tail of the line is shown.
  const std::string l501 = "file x = " + std::string(490, 'a') + "b ;";
  // A Control-Z is accepted as the last character of the last line, but not when lines follow,
  // even if the next one is blank. "CPU = yes ;" has 11 characters, hence position 12 in the
  // message.
  const std::vector<Case> cases = {
      {{"CPU = yes ;" + ctrlz}, "", ""},
      {{"CPU = yes ;" + ctrlz, "", "NDS = yes ;"},
       "E-Control character in Command file",
       "at character position 12 of line number 1."},
      {{"CPU = y\x07 ;"},
       "E-Control character in Command file",
       "[The offending character has ICHAR value 7.]"},
      {{"CPU " + ctrlz + " = yes ;"},
       "E-Control character in Command file",
       "Found a Control-Z character"},
      {{l500}, "", ""},
      {{l501}, "E-Line too long", "  '" + std::string(38, 'a') + "b ;'."},
  };
  for (const auto& c : cases) {
    CmRun r;
    r.read(c.lines);
    EXPECT_EQ(r.st.trim(), c.status) << c.lines[0].substr(0, 20) << r.out.str();
    // An empty shown text is found at position 0, so rows without an expected message pass this
    // check.
    EXPECT_NE(r.out.str().find(c.shown), std::string::npos) << c.shown << "\n" << r.out.str();
  }
}

TEST(CommandReader, OpenQuoteEndsTheLineWithoutAnError) {
  CmRun r;
  r.read({"file x = \"abc", "y.har ;"});
  EXPECT_TRUE(r.st.ok()) << r.st.trim();
  // "file x = " fills positions 1 to 9, which puts the quote at 10. The line is dropped from the
  // quote on and the statement goes on with the next line, so "y.har" becomes the value.
  EXPECT_NE(r.out.str().find("%% No matching quote for quote in position 10."), std::string::npos);
  EXPECT_EQ(r.stored(), std::vector<std::string>{"file x = y.har ;"});
}

TEST(CommandReader, VerbalDescriptionKeepsItsLines) {
  // This character stands in the store where a line of the description ends.
  const char nl = '\x01';
  CmRun r;
  // 60 + 1 + 30 + 1 + 9 = 101 characters, too long to be kept as one line of the description.
  const std::string longline =
      std::string(60, 'a') + " " + std::string(30, 'b') + " " + std::string(9, 'c');
  r.read({"verbal description =", "First line.", longline, "Last line ;", "CPU = yes ;"});
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  const auto v = r.stored();
  ASSERT_EQ(v.size(), 2u);
  // The long line is broken at the blank after the 60 letters, and the mark takes the place of
  // that blank. The remaining 40 characters fit and keep their inner blank. No mark stands between
  // "=" and the first line.
  EXPECT_EQ(v[0], "verbal description =First line." + std::string(1, nl) + std::string(60, 'a') +
                      nl + std::string(30, 'b') + " " + std::string(9, 'c') + nl + "Last line ;");
  EXPECT_EQ(v[1], "CPU = yes ;");
}

TEST(CommandReader, MethodPathOnlyWithDebugFlag130) {
  {
    CmRun r;
    r.read({"method = path ;"});
    EXPECT_EQ(r.st.trim(), "E-Error in command file input");
  }
  {
    CmRun r;
    // The flag must be set before read, which hands the flags to the reader. The value is then
    // also accepted in the short form "pa".
    r.debg[130] = 1;
    r.read({"method = pa ;"});
    EXPECT_TRUE(r.st.ok());
    EXPECT_EQ(r.stored(), std::vector<std::string>{"method = path ;"});
  }
}

TEST(CommandReader, EmptyFileGivesEmptyStore) {
  CmRun r;
  r.read({});
  EXPECT_TRUE(r.st.ok());
  // Reading no lines is a success that leaves a store of size zero, not an error.
  EXPECT_EQ(r.cm().NCM, 0);
  EXPECT_EQ(r.cm().MMCM, 0);
  EXPECT_EQ(r.cm().MMCMCH, 0);
}

TEST(CommandReader, CountPassIsSilent) {
  CmRun r;
  // The count pass writes its totals into the store's own fields, so a store must exist first; the
  // smallest one is enough.
  kv::KVALCM(r.run, 'p', 1, 1, r.st);
  kv::MemoryLines f({"CPU = y ;", "s = 1 ;", "NDS = n ;"});
  // With true the pass just counts. The ambiguous "s = 1 ;" is passed over without a message or an
  // error status, which leaves the reporting to the pass that stores.
  kv::QGRCMF(r.run, f, r.cm(), true, r.debg, r.st);
  EXPECT_TRUE(r.st.ok());
  EXPECT_EQ(r.out.str(), "");
  EXPECT_EQ(r.cm().NCM, 2);
  // During counting CMST(1) holds the number of characters needed, not a start position: 11 + 10 =
  // 21.
  EXPECT_EQ(r.cm().CMST(1), 21);  // "CPU = yes ;" + "NDS = NO ;"
  // The lines stay open because the storing pass has to read them again.
  EXPECT_FALSE(f.closed());
}

TEST(CommandReader, StatementReportMarksThePosition) {
  CmRun r;
  r.read({"file x = " + std::string(100, 'q') + " ;", "CPU = yes ;"});
  ASSERT_TRUE(r.st.ok());
  // Drops the echo of the reading, which shows the same text, so that the searches below look at
  // the report.
  r.take();
  const int s1 = r.cm().CMST(1);
  // Near the end of a long statement: the last 76 characters.
  kv::CMSEP(r.run, "sm", 1, r.cm().CMEN(1) - 1, r.cm(), r.st);
  EXPECT_TRUE(r.st.ok());
  std::string out = r.take();
  EXPECT_NE(out.find("  " + std::string(74, 'q') + " ;\n  " + std::string(74, ' ') + "?"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" %% Semantic error in Command file statement number 1 near"),
            std::string::npos);
  EXPECT_NE(out.find("character number 110."), std::string::npos);
  // A short statement, marker at its first character.
  kv::CMSEP(r.run, "sy", 2, r.cm().CMST(2), r.cm(), r.st);
  out = r.take();
  EXPECT_NE(out.find("  CPU = yes ;\n  ?"), std::string::npos) << out;
  EXPECT_NE(out.find("Syntax error"), std::string::npos);
  // Out of range is an internal error.
  kv::CMSEP(r.run, "sm", 2, s1, r.cm(), r.st);
  EXPECT_EQ(r.st.trim(), "E-CMCHPS is out of range");
}

}  // namespace

namespace {

TEST(CommandReader, ReadsTheFileOpenOnAUnitAndClosesIt) {
  const std::string dir = support::temp_folder("cmdfile_unit");
  const std::string name = dir + "/run.cmf";
  {
    // The inner block ends the stream's life, so the text is on disk before the unit opens the
    // file.
    std::ofstream f(name);
    // As some editors save it: a byte-order mark, then CRLF lines.
    f << "\xEF\xBB\xBF"
      << "CPU = y ;  ! times\r\n"
      << "NDS=n;\n";
  }
  CmRun r;
  int unit = 0, opened = 0;
  kv::KVUNI2(r.run, "new", unit, "CMDFUN", r.st);
  kv::OPFLPN(r.run, unit, name, "old", "formatted", opened, r.st);
  ASSERT_EQ(opened, 1);
  kv::UnitLines lines(r.run, unit);
  kv::read_command_file(r.run, lines, r.debg, r.st);
  EXPECT_TRUE(r.st.ok()) << r.st.trim();
  EXPECT_EQ(r.stored(), (std::vector<std::string>{"CPU = yes ;", "NDS = NO ;"}));
  // Unlike the count pass alone, the complete reading closes its input.
  EXPECT_FALSE(kv::fl_connected(r.run, unit));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Lines made of the characters that matter to the reader: the count pass
// must size the store exactly for whatever the store pass then keeps.
TEST(CommandReader, StoreSizedExactlyForMixedInput) {
  const char* pieces[] = {"file", " ",         "=",
                          ";",    "\"",        "!",
                          "!!",   "x",         "verbal description =",
                          "CPU",  "yes",       "debug options =",
                          "\t",   "initialis", "coefficients",
                          "s",    "\x1a",      "log only",
                          "..."};
  const std::string longword(90, 'w');
  // A fixed seed gives the same 300 inputs in each run, so a failure can be repeated.
  unsigned seed = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps by definition; the higher bits are used because the low bits of
    // such a generator vary poorly.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines;
    // 0 to 5 lines, so the empty file is among the cases.
    const int nl = static_cast<int>(next() % 6);
    for (int l = 0; l < nl; ++l) {
      std::string line;
      const int np = static_cast<int>(next() % 12);
      for (int p = 0; p < np; ++p) {
        // 0 to 18 pick one of the 19 pieces and 19 picks the long word. A new piece needs both
        // numbers raised.
        const unsigned k = next() % 20;
        line += k == 19 ? longword : std::string(pieces[k]);
        // Without the blank two pieces run together, which makes words, quotes and terminators
        // meet in odd ways.
        if (next() % 2) line += ' ';
      }
      lines.push_back(line);
    }
    CmRun r;
    r.read(lines);
    const auto& cm = r.cm();
    const std::string s(r.st.trim());
    EXPECT_TRUE(s.empty() || s == "E-Error in command file input" ||
                s == "E-Control character in Command file")
        << s;
    // Here the reading stopped part-way, so the checks on the store do not apply.
    if (s == "E-Control character in Command file") continue;
    ASSERT_LE(cm.NCM, cm.MMCM);
    int used = 0;
    for (int i = 1; i <= cm.NCM; ++i) {
      ASSERT_GE(cm.CMST(i), 1);
      ASSERT_LE(cm.CMEN(i), cm.MMCMCH);
      // An end of 0 is passed over, so used keeps the last end that was set.
      if (cm.CMEN(i) > 0) used = cm.CMEN(i);
    }
    // After a syntax error the bounds above must still hold, but the store need not be full.
    if (s.empty()) {
      EXPECT_EQ(used, cm.MMCMCH);
      for (const auto& st : r.stored()) EXPECT_EQ(st.back(), ';') << st;
    }
  }
}

}  // namespace
