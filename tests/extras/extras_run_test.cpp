// Extra statements in the Command file of a real run of the tests' small
// model (tests/models/testmodel_fixture.hpp): what they write read back
// from the files, and the runs they stop before anything is written.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "startup/quiet_run.hpp"
#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::HaRead;
using tm2test::has;
using tm2test::Result;
using tm2test::text_numbers;

// Each test adds statements to the model's own Command file, runs the program on it through go(),
// and judges the run by its exit code, its terminal text and the files it leaves in the folder.
class ExtrasRun : public tm2test::ModelRun {
 protected:
  // The extra statements follow those of kModelFiles and are numbered on from them: the tests
  // below look for the first extra statement as number 7, so a statement added to kModelFiles
  // would shift the numbers they expect.
  Result go(const std::string& extra, const BaseData& b = BaseData{}) {
    return run_commands(tm2test::kModelFiles + extra, b);
  }
  // A header-array file of two integer arrays, for the transfers.
  void source_file() {
    // The file is written through a run of its own and closed again, so a test has to call this
    // before go(), whose statements open src.har as an old file. The function returns void because
    // the ASSERT macros require it.
    kv::QuietRun q;
    kv::Run& run = q.run;
    std::ostringstream& quiet = q.text;
    kv::Status st;
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::Replace;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, 60, path("src.har"), how), 0);
    // The transfer test compares against these values literally, so a change here has to be made
    // there too.
    const int32_t a[3] = {7, 8, 9}, b[2] = {-1, 5};
    kv::PUTIV(run, 60, "AAAA", a, 3, 1, 3, 1, "First", st);
    kv::PUTIV(run, 60, "BBBB", b, 2, 1, 2, 1, "Second", st);
    ASSERT_FALSE(st.error()) << st.trim() << quiet.str();
    ASSERT_EQ(kv::fl_close(run, 60), 0);
  }
  // Trimming lets a short header such as XU be compared without its padding. The reading calls
  // further down still ask for the full four characters, as in "XU  ".
  std::vector<std::string> trimmed_headers(HaRead& f) {
    std::vector<std::string> v = f.headers();
    for (auto& h : v) h = std::string(kv::trimmed(kv::Text(h)));
    return v;
  }
  // The match is exact, blanks and letter case included, so the list should come from
  // trimmed_headers.
  static bool holds(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

// One run takes many kinds of extra statement together, and each result is then read back from the
// file it was sent to. The source file has to exist before the run starts.
TEST_F(ExtrasRun, WritesDisplaysSetsSubsetsAndTransfers) {
  source_file();
  // This is not handed to go(), which builds its own default BaseData; the expected values hold
  // because both are default-constructed.
  const BaseData b;
  const Result r =
      go("xfile (new) XOUT;\n"
         "file XOUT = xout.har;\n"
         "xfile (new, text) XTXT;\n"
         "file XTXT = xout.txt;\n"
         "xfile (old) SRC;\n"
         "file SRC = src.har;\n"
         "xfile (new) XALL;\n"
         "file XALL = all.har;\n"
         "xfile (new) XT2;\n"
         "file XT2 = xt2.har;\n"
         "xset XS (agr, svc);\n"
         "xsubset XS is subset of COM;\n"
         "xset XU = TRD union FAC;\n"
         "xset XR read elements from file BASE header \"COM\";\n"
         "xset XE = COM;\n"
         "xset XP = TRD + FAC;\n"
         "xwrite (SET) XE to file XOUT header \"XE\";\n"
         "xwrite (SET) XP to file XOUT header \"XP\";\n"
         "xwrite TOT to file XOUT header \"XTOT\" longname \"Total value\";\n"
         "xwrite (ALL,c,XS)(ALL,r,REG) VAL(c,r) to file XOUT header \"XVAL\";\n"
         "xwrite (ALL,r,REG) VAL(\"mfg\",r) to file XOUT header \"XMFG\";\n"
         "xwrite (SET) XU to file XOUT header \"XU\";\n"
         "xwrite (SET) XR to file XOUT header \"XR\";\n"
         "xwrite TOT to file XTXT;\n"
         "xwrite (SET) XS to file XTXT;\n"
         "xwrite (ALLSETS) to file XALL;\n"
         "xdisplay TOT;\n"
         "xwrite TOT to terminal;\n"
         "xtransfer \"AAAA\" from file SRC to file XOUT;\n"
         "xtransfer unread from file SRC to file XT2;\n");
  // A failed run may leave no files to read, so the test ends here and shows the terminal text.
  ASSERT_EQ(r.code, 0) << r.out;

  // TOT is expected to be VAL summed over the three commodities for each region. The sums are kept
  // in float and added in commodity order because the comparison with XTOT is exact; summing in
  // double or in another order could change the last digit.
  std::vector<float> tot;
  for (int reg = 0; reg < 3; ++reg) {
    float s = 0.0f;
    for (int c = 0; c < 3; ++c) s += b.VAL(c, reg);
    tot.push_back(s);
  }
  HaRead x(path("xout.har"));
  ASSERT_TRUE(x.ok);
  const auto hs = trimmed_headers(x);
  for (const char* h : {"XTOT", "XVAL", "XMFG", "XU", "XR", "AAAA"}) EXPECT_TRUE(holds(hs, h)) << h;
  EXPECT_EQ(x.reals("XTOT"), tot);
  // VAL over the extra subset XS of COM: its map is placed and built as
  // the model's own.
  std::vector<int> sizes;
  std::vector<std::string> sets;
  // The first index runs fastest. XS holds agr and svc, which are places 0 and 2 of COM, so each
  // region gives the pair VAL(0,r), VAL(2,r), and three regions make six values.
  EXPECT_EQ(x.reals("XVAL", &sizes, &sets),
            (std::vector<float>{b.VAL(0, 0), b.VAL(2, 0), b.VAL(0, 1), b.VAL(2, 1), b.VAL(0, 2),
                                b.VAL(2, 2)}));
  EXPECT_EQ(sizes, (std::vector<int>{2, 3}));
  // The header names the extra set XS itself, not the set COM over which VAL is declared.
  EXPECT_EQ(sets, (std::vector<std::string>{"XS", "REG"}));
  // Fixing the commodity at "mfg", place 1 of COM, leaves one value for each region.
  EXPECT_EQ(x.reals("XMFG"), (std::vector<float>{b.VAL(1, 0), b.VAL(1, 1), b.VAL(1, 2)}));
  // A union keeps the order of its operands: the elements of TRD come first, then those of FAC.
  EXPECT_EQ(x.texts("XU  "), (std::vector<std::string>{"agr", "mfg", "lab", "cap"}));
  EXPECT_EQ(x.texts("XR  "), b.com);
  // A set equal to another, and a disjoint union.
  EXPECT_EQ(x.texts("XE  "), b.com);
  // TRD and FAC share no element, so the sum gives the same list as the union above.
  EXPECT_EQ(x.texts("XP  "), (std::vector<std::string>{"agr", "mfg", "lab", "cap"}));
  EXPECT_EQ(x.ints("AAAA"), (std::vector<int32_t>{7, 8, 9}));

  HaRead t2(path("xt2.har"));
  ASSERT_TRUE(t2.ok);
  // Another statement of this run transfers AAAA by name, yet "unread" still takes it along with
  // BBBB: a transfer does not count as a read here.
  const auto h2 = trimmed_headers(t2);
  EXPECT_TRUE(holds(h2, "AAAA"));
  EXPECT_TRUE(holds(h2, "BBBB"));
  EXPECT_EQ(t2.ints("BBBB"), (std::vector<int32_t>{-1, 5}));

  HaRead all(path("all.har"));
  ASSERT_TRUE(all.ok);
  // Only the presence of headers is checked here; the next test checks which headers the sets get.
  EXPECT_FALSE(all.headers().empty());

  const std::string txt = read("xout.txt");
  const std::vector<float> nums = text_numbers(txt);
  // The loop below indexes the first three numbers, so a shorter list has to end the test here.
  ASSERT_GE(nums.size(), 3u) << txt;
  // TOT is the first thing written to this file, so its numbers lead. Text carries rounded values,
  // hence a tolerance where the header array was compared exactly.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(nums[static_cast<size_t>(i)], tot[i], 1e-4) << txt;
  EXPECT_TRUE(has(txt, "agr")) << txt;
  EXPECT_TRUE(has(txt, "svc")) << txt;

  // The display page, and the write to the terminal.
  const std::string dis = read("run.dis");
  EXPECT_TRUE(has(dis, "Display of (all of) 'TOT(REG)'.")) << dis;
  for (float v : tot) {
    char f[32];
    // The display is searched for each value with six decimals, so a change in its number format
    // shows up here.
    std::snprintf(f, sizeof f, "%.6f", static_cast<double>(v));
    EXPECT_TRUE(has(dis, f)) << f << "\n" << dis;
  }
  EXPECT_TRUE(has(r.out, "! Values of TOT(REG) - an array of size 3")) << r.out;
  // The model's own file still holds the model's writes.
  HaRead out(path("out.har"));
  ASSERT_TRUE(out.ok);
  EXPECT_TRUE(holds(trimmed_headers(out), "TOT"));
  // No scratch file outlives the run.
  EXPECT_FALSE(exists("run.exs"));
  EXPECT_FALSE(exists("run.inx"));
}

// Every set whose elements are known, each at its own header: a set
// without an element header at its number, two sets whose elements come
// from the same header at their numbers plus the number of sets.
TEST_F(ExtrasRun, AllSetsAreWrittenEachAtItsHeader) {
  const BaseData b;
  // The set XR reads the same header as the model's COM, which makes the two sets that share a
  // header.
  const Result r =
      go("xfile (new) XALL;\n"
         "file XALL = all.har;\n"
         "xset XR #again# read elements from file BASE header \"COM\";\n"
         "xwrite (ALLSETS) to file XALL;\n",
         b);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, "(Writing all sets with known elements.)")) << r.out;
  HaRead all(path("all.har"));
  ASSERT_TRUE(all.ok);
  std::vector<std::string> hs = trimmed_headers(all);
  // Headers beginning with XX are dropped before the comparison, since they are not sets' headers;
  // rfind with position 0 matches only at the start of the name.
  hs.erase(std::remove_if(hs.begin(), hs.end(),
                          [](const std::string& h) { return h.rfind("XX", 0) == 0; }),
           hs.end());
  // There are eight sets with XR as the last. COM is number 2 and XR number 8, and as they share
  // an element header they go to 2 + 8 = 0010 and 8 + 8 = 0016. The others keep their own numbers,
  // and the file follows set order, so 0010 stands second.
  EXPECT_EQ(hs, (std::vector<std::string>{"0001", "0010", "0003", "0004", "0005", "0006", "0007",
                                          "0016"}));
  struct Set {
    const char* header;
    const char* longname;
    std::vector<std::string> elements;
  };
  // The long name is made of the set's name, padded to a fixed column, and its description; for XR
  // that is the text between the # signs. CR has 3 x 3 = 9 elements, with the commodity running
  // fastest within each region.
  const std::vector<Set> sets = {
      {"0001", "Set REG          Regions", b.reg},
      {"0010", "Set COM          Commodities", b.com},
      {"0003", "Set TRD          Traded commodities", {"agr", "mfg"}},
      {"0005", "Set DEM          Commodities and factors", {"agr", "mfg", "svc", "lab", "cap"}},
      {"0007",
       "Set CR           Commodities by region",
       {"agr_nth", "mfg_nth", "svc_nth", "agr_sth", "mfg_sth", "svc_sth", "agr_wst", "mfg_wst",
        "svc_wst"}},
      {"0016", "Set XR           again", b.com},
  };
  for (const Set& s : sets) {
    std::string ln;
    EXPECT_EQ(all.texts(s.header, &ln), s.elements) << s.header;
    EXPECT_EQ(ln, s.longname) << s.header;
  }
}

TEST_F(ExtrasRun, TwoFaultyStatementsAreBothReportedAndNothingIsWritten) {
  // The first and third statements are faulty and the second is sound, so the reports name numbers
  // 7 and 9: checking goes on after a fault, and the run stops only once the statements have been
  // looked at.
  const Result r =
      go("xwrite NOSUCH to file OUT header \"N\";\n"
         "xdisplay TOT;\n"
         "xset ;\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "error in Command file statement number 7")) << r.out;
  EXPECT_TRUE(has(r.out, "error in Command file statement number 9")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "  %% Stopping because errors have been found in\n"
                  "   the \"extra\" QORDA-like statements on the Command file.\n"
                  "  \n   (ERROR RETURN FROM ROUTINE: QGPEND)\n"
                  "   (E-Errors found in \"extra\" statements on Command file)\n"
                  "   (ERROR RETURN FROM ROUTINE: QGPEAC)\n"
                  "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"))
      << r.out;
  // The list is compared whole, so an output file of the model or of the extra statements would
  // make it fail.
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "run.cmf", "run.log", "years.txt"}));
}

// Set names are found through an index while the statements are checked:
// a name taken back with its faulty statement is free again, one kept is
// taken, whatever its letter case.
TEST_F(ExtrasRun, ASetNameTakenBackWithItsStatementIsFreeAgain) {
  // The repeated element a1 spoils statement 7, so XA is free for statement 8. Statement 9 then
  // meets the XA kept from statement 8, although it writes the name in small letters.
  const Result r =
      go("xset XA (a1, a1);\n"
         "xset XA (b1, b2);\n"
         "xset xa (c1);\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "error in Command file statement number 7")) << r.out;
  EXPECT_FALSE(has(r.out, "error in Command file statement number 8")) << r.out;
  EXPECT_TRUE(has(r.out, "error in Command file statement number 9")) << r.out;
  // The message has to appear exactly once. The second search starts one character past the first
  // hit, so it can find only another occurrence.
  const size_t used = r.out.find(" This has already been used as a set.");
  EXPECT_NE(used, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" This has already been used as a set.", used + 1), std::string::npos)
      << r.out;
}

// Extra sets are formed on the preliminary pass, before the reads and
// formulas give the coefficients their values: a set ranked by one is
// refused as a fault of the statement, not met later as an internal one.
TEST_F(ExtrasRun, ASetRankedByACoefficientIsRefused) {
  const Result r = go("xset XK = REG ranked down by TOT ;\n");
  EXPECT_EQ(r.code, 1);
  // The lines break where the terminal's width puts them.
  std::string flat;
  // Each run of white space becomes one blank and leading white space is dropped: "a \n b" turns
  // into "a b". The cast is needed because isspace is undefined for negative char values.
  for (char ch : r.out)
    if (!(std::isspace(static_cast<unsigned char>(ch)) && (flat.empty() || flat.back() == ' ')))
      flat += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
  EXPECT_TRUE(has(flat,
                  " Coefficient 'TOT' used in \"extra\" statement to define set 'XK'. %% Semantic "
                  "problem. A set in an \"extra\" statement cannot be RANKED BY a coefficient. "
                  "Extra sets are formed before coefficients are given their values. "))
      << r.out;
  EXPECT_TRUE(has(r.out, "(E-Errors found in \"extra\" statements on Command file)")) << r.out;
  // This text would mean that the fault was met later as an internal error.
  EXPECT_FALSE(has(r.out, "A fatal error has occurred")) << r.out;
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "run.cmf", "run.log", "years.txt"}));
}

TEST_F(ExtrasRun, AUsersScratchNamedFilesAreLeftAlone) {
  // The two names are those that the first test expects to be gone after a run. Here they exist
  // beforehand with known contents, so deleting or overwriting either one shows.
  write("run.exs", "mine");
  write("run.inx", "also mine");
  const Result r = go("xdisplay TOT;\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(read("run.exs"), "mine");
  EXPECT_EQ(read("run.inx"), "also mine");
  // Nor is another left behind.
  for (const std::string& f : files()) {
    const std::string ext = std::filesystem::path(f).extension().string();
    if (f != "run.exs" && f != "run.inx") {
      EXPECT_TRUE(ext != ".exs" && ext != ".inx") << f;
    }
  }
  // The display was still produced, so the run did its work without taking over the two names.
  EXPECT_TRUE(has(read("run.dis"), "TOT"));
}

TEST_F(ExtrasRun, AnExtraFileNeverReplacesAFileTheRunReads) {
  // The data file is put in place first and its bytes are kept, so that the comparison after the
  // run can show any change to it.
  const std::string before = [&] {
    data(BaseData{});
    return read("base.har");
  }();
  const Result r =
      go("xfile (new) XBAD;\n"
         "file XBAD = base.har;\n"
         "xwrite TOT to file XBAD header \"XTOT\";\n");
  // The fault lies in opening as new a file that the model reads as its data; the run has to fail
  // and name that file.
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read("base.har"), before);
  EXPECT_TRUE(has(r.out, "base.har")) << r.out;
}

TEST_F(ExtrasRun, PostSimulationStatementsAreIgnoredInADataOnlyRun) {
  // The two writes differ only in their header and in standing inside or outside the xpostsim
  // block, so the headers found in out.har tell which of them was carried out.
  const Result r =
      go("xpostsim (begin);\n"
         "xwrite TOT to file OUT header \"PTOT\";\n"
         "xpostsim (end);\n"
         "xwrite TOT to file OUT header \"NTOT\";\n");
  // Ignoring the block is not an error: the run ends normally and says so on the terminal.
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, "statements will be ignored.")) << r.out;
  HaRead out(path("out.har"));
  const auto hs = trimmed_headers(out);
  EXPECT_FALSE(holds(hs, "PTOT"));
  EXPECT_TRUE(holds(hs, "NTOT"));
}

TEST_F(ExtrasRun, NoTransferToTheUpdatedVersionOfAFileInADataOnlyRun) {
  const Result r = go("xtransfer \"XXXX\" from file BASE to updated file;\n");
  EXPECT_EQ(r.code, 1);
  // The gap before the full stop is where the updated file's name would stand; it is blank because
  // nothing is being updated.
  EXPECT_TRUE(has(r.out,
                  " %% Semantic problem. Nothing on file 'BASE' is being\n"
                  "    updated, so updated version of this file is  .\n"
                  "   Hence transferring to updated version is not allowed.\n"))
      << r.out;
  // The run stops before the model's own writes, so even the model's output file is absent.
  EXPECT_FALSE(exists("out.har"));
}

}  // namespace
