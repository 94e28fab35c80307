// The model description parser and checker, and the records and arrays
// derived from a description.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hafile/ha_payload.hpp"
#include "tests/support/files.hpp"
#include "tools/axwrite/aux_image.hpp"
#include "tools/axwrite/model_desc.hpp"

namespace {

using kv::axw::AuxImage;
using kv::axw::DescError;
using kv::axw::ModelDesc;

// The smallest description the tests build on. Numbers follow the order of declaration, so REG is
// set 1, COM is set 2 and V is coefficient 1. REG has fixed element names, while the names of COM
// come from a file at run time, which is what several refusals below turn on. V is declared but
// never given a value here. A line added, removed or moved shifts the line numbers expected
// throughout the tests.
const char* kHead =
    "model tiny\n"
    "stamp \"tiny 1\"\n"
    "file IN old\n"
    "file OUT new\n"
    "set REG elements north south\n"
    "set COM read IN header \"COM\" maxsize 5\n"
    "coefficient real V(COM,REG)\n";

struct BadCase {
  const char* body;  // appended to kHead (7 lines)
  // Counted from 1 over the head and the body together. With kHead in front, the first line of the
  // body is 8 and its third is 10.
  int line;
  // Matched as a substring, so the rest of the wording can change without breaking the case.
  const char* words;  // part of the message
};

TEST(ModelDescription, RefusesInconsistenciesNamingTheLine) {
  const BadCase cases[] = {
      {"read W from IN header \"W\"\n", 8, "unknown coefficient \"W\""},
      {"coefficient real W(IND)\n", 8, "unknown set \"IND\""},
      {"read V(COM) from IN header \"V\"\n", 8, "has 2 arguments, not 1"},
      {"read V(REG,REG) from IN header \"V\"\n", 8, "is not \"COM\" or a subset of it"},
      {"read V(COM,\"east\") from IN header \"V\"\n", 8,
       "\"east\" is not an element of set \"REG\""},
      {"read V(\"c1\",REG) from IN header \"V\"\n", 8, "whose names are not fixed"},
      {"read V from IN header \"VALUE\"\n", 8, "longer than 4 characters"},
      {"read V from IN header \"XXAB\"\n", 8, "begins with XX"},
      {"read V from OUT header \"V\"\n", 8, "nothing can be read from it"},
      {"coefficient real ABCDEFGHIJKLM\n", 8, "longer than 12 characters"},
      {"set REG elements a b\n", 8, "duplicate name \"REG\" (a set of line 5)"},
      {"coefficient integer reg\n", 8, "duplicate name \"reg\""},
      {"set S elements a b a\n", 8, "duplicate element \"a\""},
      {"write V to OUT header \"V\"\n", 8, "used before any READ or FORMULA"},
      {"model other\n", 8, "must come before the first statement"},
      {"read V from IN header \"V\"\nwrite V to OUT header \"V\"\nwrite V to OUT header \"v\"\n",
       10, "written twice to file \"OUT\""},
      {"set N size 3\nsubset N of COM\n", 9, "needs sets with element names"},
      {"set TRD elements east\nsubset TRD of REG\n", 9, "\"east\" of \"TRD\" is not in \"REG\""},
      {"set BIG read IN header \"BIG\" maxsize 9\nsubset BIG of COM\n", 9,
       "may have more elements"},
      {"formula V reads V\n", 8, "used before any READ or FORMULA"},
      {"check V >= zero\n", 8, "used before"},
      {"frobnicate V\n", 8, "unknown statement"},
      {"variable p(IND)\n", 8, "unknown set \"IND\""},
      {"variable p\nvariable P\n", 9, "duplicate name \"P\" (line 8)"},
      {"variable abcdefghijklmnop\n", 8, "longer than 15 characters"},
      {"equation E backsolved\n", 8, "backsolved"},
      {"read V from IN header \"V\" extra\n", 8, "unexpected \"extra\""},
      {"set S label \"unclosed\n", 8, "not closed"},
      {"mapping M from REG to REG\n", 8, "\"REG\" is not a product set"},
      {"set P product COM REG\nset X elements x\nmapping M from P to X\n", 10,
       "\"X\" is not a factor of \"P\""},
      {"set P product REG REG\n", 8, "with itself"},
      {"set N size 4\nset P union REG N\n", 9, "needs sets with element names"},
      {"set C complement REG COM\n", 8, "\"COM\" to be a subset of \"REG\""},
      {"set P product COM REG\nmapping V from P to COM\n", 9, "duplicate name \"V\""},
      {"read V from IN header \"V\"\nwrite mapping V to OUT header \"M\"\n", 9,
       "\"V\" is not a mapping"},
      {"write sets to terminal\n", 8, "go to a header-array file"},
      {"set N size 3\nwrite set N to OUT header \"N\"\n", 9, "has no element names to write"},
      {"file U new updated\n", 8, "only an old file can be updated"},
      {"postsim begin\npostsim begin\n", 9, "already begun (line 8)"},
      {"postsim end\n", 8, "without \"postsim begin\""},
      {"postsim begin\nset S elements a\n", 8, "has no \"postsim end\""},
      {"postsim begin\nvariable p\npostsim end\n", 9, "cannot be in the post-simulation part"},
      {"postsim begin\ntransfer unread from IN to OUT\npostsim end\n", 9,
       "cannot be in the post-simulation part"},
      // Ordinary statements cannot use what the post-simulation part declares.
      {"postsim begin\nset S elements north\nsubset S of REG\npostsim end\n"
       "read V(COM,S) from IN header \"V\"\n",
       12, "\"S\" belongs to the post-simulation part"},
      {"postsim begin\ncoefficient real P(REG)\nformula P\npostsim end\nformula V reads P\n", 12,
       "\"P\" belongs to the post-simulation part"},
      {"postsim begin\nset S elements a b\npostsim end\ncoefficient real W(S)\n", 11,
       "\"S\" belongs"},
      {"variable p(REG)\nwrite variable p to terminal\n", 9,
       "a variable is written only in the post-simulation part"},
      {"postsim begin\nwrite variable q to terminal\npostsim end\n", 9, "unknown variable \"q\""},
      {"variable t omitted\npostsim begin\nwrite variable t to terminal\npostsim end\n", 10,
       "omitted or substituted"},
  };
  // Non-fatal checks let the remaining cases run after one fails, and the body is printed to tell
  // which it was.
  for (const BadCase& c : cases) {
    // A new description and error for each case, so that no names declared by one case, nor its
    // line or message, can satisfy the next.
    ModelDesc d;
    DescError e;
    EXPECT_FALSE(kv::axw::parse(std::string(kHead) + c.body, d, e)) << c.body;
    EXPECT_EQ(e.line, c.line) << c.body << " -> " << e.text();
    EXPECT_NE(e.message.find(c.words), std::string::npos) << c.body << " -> " << e.text();
  }
}

// Variables and equations make a model that has equations and simulates:
// the counts, the program flags that go with them and the tables the
// readers of a simulating model's files take.
TEST(ModelDescription, VariablesAndEquationsMakeASimulatingModel) {
  ModelDesc d;
  DescError e;
  AuxImage img;
  // Three variables that differ in what matters to the counts: p has two sets and stays in the
  // model, w has one set and is backsolved, t has no sets and is omitted. One equation and one
  // complementarity go with them.
  ASSERT_TRUE(kv::axw::parse(std::string(kHead) +
                                 "variable p(COM,REG) label \"Prices\" levels\n"
                                 "variable w(REG) backsolved change\n"
                                 "variable t omitted\n"
                                 "equation E_p(COM,REG) label \"Price equations\"\n"
                                 "complementarity C_p\n",
                             d, e))
      << e.text();
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  // The omitted t is counted here too.
  EXPECT_EQ(img.NUMVC, 3);
  EXPECT_EQ(img.NUMEQ, 1);
  // Set arguments summed over the variables: 2 for p, 1 for w and 0 for t give 3. The equation's
  // two sets give NEQSTN 2 in the same way.
  EXPECT_EQ(img.NVCSTN, 3);
  EXPECT_EQ(img.NEQSTN, 2);
  EXPECT_EQ(img.NUMCVC, 1);  // p
  EXPECT_EQ(img.NCVCSN, 2);
  // The backsolved w joins p in this count but not in NUMCVC. The argument totals follow: 2 for p
  // alone, and 2 + 1 = 3 for p and w.
  EXPECT_EQ(img.NUMBVC, 2);  // p and w
  EXPECT_EQ(img.NBVCSN, 3);
  // Flags 2 (equations), 3 (final updates), 4, 5 (simulates) and 14.
  for (int f : {2, 3, 4, 5, 14}) EXPECT_EQ(img.flags[f - 1], 1) << f;
  // The array starts at 0, so flag n is flags[n - 1] and this is flag 6.
  EXPECT_EQ(img.flags[5], 0);
  // One letter per variable in the order declared: p as it stands, w backsolved, t omitted.
  EXPECT_EQ(img.find("VCST")->strs, (std::vector<std::string>{"c", "b", "o"}));
  // The "c" comes from the word "change" on w; p and t, which have no such word, get "p".
  EXPECT_EQ(img.find("VCTP")->strs, (std::vector<std::string>{"p", "c", "p"}));
  // The set numbers of the variables' arguments run together: COM, REG for p give 2, 1, then REG
  // for w gives 1. The scalar t adds nothing, so the length is NVCSTN.
  EXPECT_EQ(img.find("VSTN")->ints, (std::vector<int32_t>{2, 1, 1}));
  EXPECT_EQ(img.find("CVTP")->strs, (std::vector<std::string>{"p"}));
  EXPECT_EQ(img.find("BVTP")->strs, (std::vector<std::string>{"p", "c"}));
  // Compares the start of the entry alone, so what fills the rest of the name's field does not
  // matter.
  EXPECT_EQ(img.find("EQNM")->strs[0].substr(0, 3), "E_p");
  EXPECT_EQ(img.find("ESTN")->ints, (std::vector<int32_t>{2, 1}));
  // p has levels values; the complementarity has its 11 integers and its
  // name in characters 4 to 23.
  EXPECT_EQ(img.find("VCLV")->ints, (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(img.NUMCP, 1);
  EXPECT_EQ(img.find("CPIN")->n1, 11);
  EXPECT_EQ(img.find("CPIN")->n2, 1);
  EXPECT_EQ(img.find("CPCH")->strs[0].substr(0, 8), "   C_p  ");
  // A model without them has none of the tables.
  ModelDesc plain;
  AuxImage pimg;
  // kHead alone, to show that the tables and flags above come from the added lines.
  ASSERT_TRUE(kv::axw::parse(kHead, plain, e));
  ASSERT_TRUE(kv::axw::derive(plain, pimg, e));
  EXPECT_EQ(pimg.find("VCNM"), nullptr);
  EXPECT_EQ(pimg.flags[1], 0);
  EXPECT_EQ(pimg.flags[4], 0);
  EXPECT_EQ(pimg.NUMCP, 0);
  // Unlike the variables' table, this array is present in a model without complementarities: it
  // keeps its 11 rows and has no columns, so a lookup still finds it.
  EXPECT_EQ(pimg.find("CPIN")->n1, 11);
  EXPECT_EQ(pimg.find("CPIN")->n2, 0);
}

// The statements between "postsim begin" and "postsim end", and the sets,
// subsets and coefficients they declare, are flagged as the
// post-simulation part; the SET and SUBSET records carry the flag; an
// updated file is flagged in "FLUS".
TEST(ModelDescription, PostSimulationPartIsFlagged) {
  ModelDesc d;
  DescError e;
  AuxImage img;
  // The display after "postsim end" shows that the flag is taken off again. Neither the variable's
  // declaration nor the two postsim lines become actions, which is why the list below has 12
  // entries.
  ASSERT_TRUE(kv::axw::parse(std::string("model tiny\nstamp \"tiny 1\"\n"
                                         "file IN old updated\nfile OUT new\n"
                                         "set REG elements north south\n"
                                         "coefficient real V(REG)\nread V from IN header \"V\"\n"
                                         "variable p(REG)\n"
                                         "postsim begin\n"
                                         "set S elements south\nsubset S of REG\n"
                                         "coefficient real P(S)\nformula P reads V\n"
                                         "write V(S) to OUT header \"V\"\n"
                                         "write variable p to terminal\n"
                                         "postsim end\n"
                                         "display V\n"),
                             d, e))
      << e.text();
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  // Actions: 2 files, the set, V, its READ, then six of the part, the display.
  std::string igps;
  // The entries are single letters, so joining them gives one string with a position per action:
  // five before the part, six in it and one after.
  for (const std::string& f : img.find("IGPS")->strs) igps += f;
  EXPECT_EQ(igps, "nnnnnyyyyyyn");
  const auto joined = [&](const char* h) {
    std::string t;
    for (const std::string& f : img.find(h)->strs) t += f;
    return t;
  };
  // V and then P, in the order of the coefficients; the sets below are REG and then S in the same
  // way.
  EXPECT_EQ(joined("CSPI"), "ny");
  EXPECT_EQ(joined("STPS"), "ny");
  EXPECT_EQ(joined("SSPS"), "y");
  // IN is updated and OUT is not; the third entry is the extra one the array has beyond the two
  // files.
  EXPECT_EQ(joined("FLUS"), "ynn");
  // The write of the variable takes no coefficient (value type "v"); its
  // record is that of variable 1, ISVAR 1 (the integer before the last
  // byte); the write of V has ISVAR 0.
  EXPECT_EQ(joined("WRVL"), "cv");
  std::vector<std::pair<int, int>> writes;  // CSNO, ISVAR
  // A tag record is followed by the data it announces, so the loop stops one short of the end to
  // keep i + 1 valid. A WRITE's tag is recognised by its length of 10, which is 4 blanks, 2
  // letters and a 4-byte integer, together with the letters "wr".
  for (size_t i = 0; i + 1 < img.axs.size(); ++i) {
    const auto& tag = img.axs[i].payload;
    if (img.axs[i].is_header || tag.size() != 10 ||
        std::string(tag.begin() + 4, tag.begin() + 6) != "wr")
      continue;
    const auto& p = img.axs[i + 1].payload;
    kv::PayloadIn in(p);
    // Skips the 4 blanks and the one-letter field before the coefficient or variable number.
    in.take(5);
    const int csno = in.int4();
    // The last five bytes are the 4-byte ISVAR and one more byte. Counting from the end avoids
    // stepping through the fields between.
    const std::vector<unsigned char> last(p.end() - 5, p.end());
    kv::PayloadIn end(last);
    writes.emplace_back(csno, end.int4());
  }
  // V is coefficient 1 and p is variable 1, so the two records have the same number and differ
  // here by ISVAR alone.
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
  // The last byte of the SET records: REG outside, S inside the part; of
  // the SUBSET record: inside.
  std::string sets, subsets;
  // Tags of SET and SUBSET are 6 bytes long, 4 blanks and 2 letters, with no action number after
  // them as a WRITE's has. The flag is the last byte of the record that follows the tag.
  for (size_t i = 0; i + 1 < img.axs.size(); ++i) {
    const auto& p = img.axs[i].payload;
    if (img.axs[i].is_header || p.size() != 6) continue;
    const std::string tag(p.begin() + 4, p.end());
    if (tag == "st") sets += static_cast<char>(img.axs[i + 1].payload.back());
    if (tag == "ss") subsets += static_cast<char>(img.axs[i + 1].payload.back());
  }
  EXPECT_EQ(sets, "ny");
  EXPECT_EQ(subsets, "y");
  // Without the part, everything is "n".
  ModelDesc plain;
  AuxImage pimg;
  ASSERT_TRUE(kv::axw::parse(kHead, plain, e));
  ASSERT_TRUE(kv::axw::derive(plain, pimg, e));
  // SSPS is left out because kHead declares no subset.
  for (const char* h : {"IGPS", "CSPI", "STPS", "FLUS"})
    for (const std::string& f : pimg.find(h)->strs) EXPECT_EQ(f, "n") << h;
}

// A mapping is kept as an integer coefficient over its domain, so it takes a coefficient number
// after V and a FORMULA can name it in its reads.
TEST(ModelDescription, ProductSetAndProjectionMapping) {
  ModelDesc d;
  DescError e;
  AuxImage img;
  ASSERT_TRUE(kv::axw::parse(std::string(kHead) +
                                 "set P product COM REG\nmapping PCOM from P to COM\n"
                                 "formula V reads PCOM\n",
                             d, e))
      << e.text();
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  // V is the first and PCOM the second. PCOM runs over set 3, which is P, declared after REG and
  // COM.
  ASSERT_EQ(d.coefs.size(), 2u);
  EXPECT_EQ(d.coefs[1].type, 'i');
  EXPECT_EQ(d.coefs[1].sets, std::vector<int>{3});
  // Upper bounds of the set sizes. COM can have 5 elements at most and REG has 2, so their product
  // is bounded by 5 * 2 = 10.
  EXPECT_EQ(img.find("SZUB")->ints, (std::vector<int32_t>{2, 5, 10}));
  // Every statement has its action, the declarations of files and
  // coefficients included.
  EXPECT_EQ(img.find("IGTP")->strs,
            (std::vector<std::string>{"fl", "fl", "st", "st", "cd", "st", "pm", "fm"}));
  // The product's SET record: operation "p" over sets 2 and 1.
  size_t i = 0;
  // Finds the header record that the sets follow. Three sets with a tag and a data record each
  // fill the six records after it, so the data of P, the third, is at i + 6 and the mapping's tag
  // comes next at i + 7.
  while (!(img.axs[i].is_header && img.axs[i].payload[0] == 'B' && img.axs[i].payload[1] == 'C'))
    ++i;
  // The reader moves forward with each call, so the skips must add up exactly to the fields passed
  // over; a field added to the record means changing them here.
  kv::PayloadIn set(img.axs[i + 6].payload);
  set.take(4);
  EXPECT_EQ(set.int4(), 3);
  set.take(12);
  // The same bound as in SZUB, 5 * 2.
  EXPECT_EQ(set.int4(), 10);
  const unsigned char* letters = set.take(3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters), 3), "nfp");
  set.take(4 + 4 + 4 + 4 + 4);
  EXPECT_EQ(set.int4(), -140);
  EXPECT_EQ(set.int4(), -140);
  set.take(6);
  EXPECT_EQ(*set.take(1), 'p');
  // The factors are in the order the product names them, COM and then REG, not in the order of
  // their numbers.
  EXPECT_EQ(set.int4(), 2);
  EXPECT_EQ(set.int4(), 1);
  // The mapping's tag and record.
  EXPECT_EQ(std::string(img.axs[i + 7].payload.begin() + 4, img.axs[i + 7].payload.end()), "pm");
  // The 3 is the domain P and the 2 after it the range COM. Nothing may remain once the five
  // integers are read, so an added field fails the test too.
  kv::PayloadIn pm(img.axs[i + 8].payload);
  pm.take(4);
  for (int w : {2, 3, 2, 1, 2}) EXPECT_EQ(pm.int4(), w);
  EXPECT_EQ(pm.left(), 0u);
}

// A family's lines stand for the lines they expand to: the same
// statements, numbers, records and tables as those lines written out.
TEST(ModelDescription, FamilyLinesAreTheLinesTheyStandFor) {
  const std::string head = std::string(kHead) +
                           "file OUT2 new\n"
                           "set ONE elements one\n"
                           "read V from IN header \"V\"\n"
                           "coefficient real V_t(COM,REG)\n";
  // Covers the two ways to name slices, a single number and a range, here a range of one. In the
  // patterns "%n" gives 1 and "%nn" gives 01.
  const std::string family =
      "family VS(COM) table V work V_t over REG slices 2 label \"V of region %n\"\n"
      "formula family VS 1\n"
      "formula family VS 2-2\n"
      "write family VS to OUT header \"VS%nn\" longname \"V: slice %n\"\n";
  // The order matters as much as the lines: the FORMULA of V_t stands just before that of each
  // slice, and the coefficients of both slices are declared before any FORMULA.
  const std::string written =
      "coefficient real VS01(COM) label \"V of region 1\"\n"
      "coefficient real VS02(COM) label \"V of region 2\"\n"
      "formula V_t\nformula VS01\nformula V_t\nformula VS02\n"
      "write VS01 to OUT header \"VS01\" longname \"V: slice 1\"\n"
      "write VS02 to OUT header \"VS02\" longname \"V: slice 2\"\n";
  ModelDesc a, b;
  DescError e;
  AuxImage ia, ib;
  ASSERT_TRUE(kv::axw::parse(head + family, a, e)) << e.text();
  ASSERT_TRUE(kv::axw::parse(head + written, b, e)) << e.text();
  ASSERT_TRUE(kv::axw::derive(a, ia, e)) << e.text();
  ASSERT_TRUE(kv::axw::derive(b, ib, e)) << e.text();
  // The sizes are compared first, and fatally, because the loops index both sides with the same i.
  ASSERT_EQ(a.stmts.size(), b.stmts.size());
  ASSERT_EQ(ia.axs.size(), ib.axs.size());
  // Whole payloads are compared byte for byte, so names, numbers and labels must all agree.
  for (size_t i = 0; i < ia.axs.size(); ++i) EXPECT_EQ(ia.axs[i].payload, ib.axs[i].payload) << i;
  ASSERT_EQ(ia.axt.size(), ib.axt.size());
  for (size_t i = 0; i < ia.axt.size(); ++i) {
    EXPECT_EQ(ia.axt[i].header, ib.axt[i].header);
    EXPECT_EQ(ia.axt[i].strs, ib.axt[i].strs) << ia.axt[i].header;
    EXPECT_EQ(ia.axt[i].ints, ib.axt[i].ints) << ia.axt[i].header;
  }
  ASSERT_EQ(a.families.size(), 1u);
  // The coefficient number of the first slice: V is 1 and V_t is 2, so VS01 is 3 and VS02 is 4.
  EXPECT_EQ(a.families[0].first, 3);
  EXPECT_EQ(a.families[0].line, 12);
  // Faults of a family line, and of a line it stands for, at its line.
  const BadCase bad[] = {
      {"family VS(COM) table V work V_t over ONE slices 2\n", 12, "is not held over"},
      {"family VS(COM) table V work V_t over REG slices 100\n", 12, "1 to 99 slices"},
      {"formula family VS\n", 12, "unknown family \"VS\""},
      {"family VS(COM) table V work V_t over REG slices 2\nformula family VS 2-3\n", 13,
       "slices \"2-3\" of family \"VS\", which has 2"},
      {"family VS(IND) table V work V_t over REG slices 2\n", 12,
       "in \"coefficient real VS01(IND)\": unknown set \"IND\""},
      {"family VS(COM) table V work V_t over REG slices 2\n"
       "formula family VS\n"
       "write family VS to OUT header \"VSX\"\n",
       14, "written twice to file \"OUT\""},
      // The element of a slice ("%e"): once, in the WRITE of a slice only,
      // and room for a name of 12 characters.
      {"family VS(COM) table V work V_t over REG slices 2\n"
       "formula family VS\n"
       "write family VS to OUT header \"VS%nn\" longname \"%e, %e\"\n",
       14, "names its slice's element (\"%e\") once"},
      {"write V to OUT header \"V\" longname \"V of %e\"\n", 12,
       "only the long name of a slice of a family names its element"},
      {"family VS(COM) table V work V_t over REG slices 2\n"
       "formula family VS\n"
       "write VS01 to OUT header \"VS01\" longname "
       "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx: %e\"\n",
       14, "long name longer than 70 characters with an element name of 12"},
  };
  for (const BadCase& c : bad) {
    ModelDesc d;
    EXPECT_FALSE(kv::axw::parse(head + c.body, d, e)) << c.body;
    EXPECT_EQ(e.line, c.line) << c.body << " -> " << e.text();
    EXPECT_NE(e.message.find(c.words), std::string::npos) << e.message;
  }
}

// The three kinds of WRITE that are not of an ordinary coefficient: one set, all the sets of the
// model, and a mapping.
TEST(ModelDescription, WritesOfSetsAndMappings) {
  ModelDesc d;
  DescError e;
  AuxImage img;
  ASSERT_TRUE(kv::axw::parse(std::string(kHead) +
                                 "set P product COM REG\nmapping PCOM from P to COM\n"
                                 "write set REG to OUT header \"REG\"\nwrite sets to OUT\n"
                                 "write mapping PCOM to OUT header \"PCOM\" names\n",
                             d, e))
      << e.text();
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  EXPECT_EQ(img.NUMWR, 3);
  // The two set writes have "v" and the mapping has "c", as it is a coefficient.
  EXPECT_EQ(img.find("WRVL")->strs, (std::vector<std::string>{"v", "v", "c"}));
  // Headers are filled with blanks to 4 characters. The write of all sets names no header, so its
  // entry is blank.
  EXPECT_EQ(img.find("WRHD")->strs, (std::vector<std::string>{"REG ", "    ", "PCOM"}));
  // Entries: set writes name no coefficient; the mapping write its coefficient.
  const std::vector<int32_t>& cr = img.find("CSRI")->ints;
  // Takes the last three entries, one for each WRITE; those of the FORMULAs and other actions
  // would come before them. The 2 is PCOM, the coefficient after V.
  EXPECT_EQ(std::vector<int32_t>(cr.end() - 3, cr.end()), (std::vector<int32_t>{0, 0, 2}));
  // Records from the first write on: tag, data, long name (set REG) ...
  size_t i = img.axs.size() - 10;
  // Characters of record r from byte `at` on. Byte 4 is the first after the 4 blanks that open a
  // record.
  auto text = [&](size_t r, size_t at, size_t n) {
    return std::string(img.axs[r].payload.begin() + static_cast<long>(at),
                       img.axs[r].payload.begin() + static_cast<long>(at + n));
  };
  EXPECT_EQ(text(i, 4, 2), "wr");
  kv::PayloadIn w(img.axs[i + 1].payload);
  w.take(4);
  EXPECT_EQ(*w.take(1), 's');
  // The set's number is stored negated, where a coefficient's own number would be positive.
  EXPECT_EQ(w.int4(), -1);  // set 1
  EXPECT_EQ(w.int4(), 0);
  EXPECT_EQ(text(i + 3, 4, 2), "wr");
  // The sum spells out the fields passed over: 4 blanks, a letter, four integers, a letter and
  // three integers, which makes byte 34.
  EXPECT_EQ(text(i + 4, 4 + 1 + 4 + 4 + 4 + 4 + 1 + 4 + 4 + 4, 1), "S");
  // ... and the mapping write: tag "wm", the mapping record, data, long name.
  EXPECT_EQ(text(i + 6, 4, 2), "wm");
  // The mapping record holds a letter, the coefficient's number, 12 bytes passed over here, and
  // then the domain and range sets.
  kv::PayloadIn m(img.axs[i + 7].payload);
  m.take(4);
  EXPECT_EQ(*m.take(1), 'c');
  EXPECT_EQ(m.int4(), 2);
  m.take(12);
  EXPECT_EQ(m.int4(), 3);  // domain P
  EXPECT_EQ(m.int4(), 2);  // range COM
  EXPECT_EQ(m.left(), 0u);
  EXPECT_EQ(text(i + 8, 4, 1), "s");
  // The 4 opening bytes alone, with no text after them.
  EXPECT_EQ(img.axs[i + 9].payload.size(), 4u);  // blank long name
}

// The first text is a valid SET that lacks the model line, and is judged by its message. The
// second has a model line but a stamp of 41 characters, which is refused at the stamp's own line.
TEST(ModelDescription, NeedsModelAndStamp) {
  ModelDesc d;
  DescError e;
  EXPECT_FALSE(kv::axw::parse("set A elements x\n", d, e));
  EXPECT_NE(e.text().find("no \"model\" line"), std::string::npos);
  EXPECT_FALSE(kv::axw::parse("model m\nstamp \"" + std::string(41, 'x') + "\"\n", d, e));
  EXPECT_EQ(e.line, 2);
}

using support::read_file;

// Fields of a plain record after its 4 blanks.
struct Rec {
  // Reads from the front and moves on with each call, so a test must take the fields in the order
  // of the record.
  kv::PayloadIn in;
  explicit Rec(const kv::axw::AxsRecord& r) : in(r.payload) { in.take(4); }
  // The next w bytes as text. When `take` gives null the result is an empty string, so a record
  // that is too short fails the comparison instead of building a string from a null pointer.
  std::string text(int w) {
    const unsigned char* p = in.take(static_cast<size_t>(w));
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(w)) : "";
  }
};

// Parses and derives the test model anew for each test, as the framework makes a new fixture
// object every time. The tests below then check different parts of the same derived image.
class TestModel : public ::testing::Test {
 protected:
  void SetUp() override {
    DescError e;
    // A fatal failure in SetUp keeps the test body from running, so the tests can use d and img
    // without checking them again.
    ASSERT_TRUE(kv::axw::parse(read_file(MK_SOURCE_DIR "/tools/models/testmodel.txt"), d, e))
        << e.text();
    ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  }
  // Index of the record after the header record h.
  size_t after(const char* h) const {
    // Header records are compared from their first byte, without the 4 blanks a plain record has.
    // A match gives at least 1, so the 0 returned when none is found cannot be mistaken for a
    // position.
    for (size_t i = 0; i < img.axs.size(); ++i)
      if (img.axs[i].is_header &&
          std::string(img.axs[i].payload.begin(), img.axs[i].payload.end()) == h)
        return i + 1;
    return 0;
  }
  ModelDesc d;
  AuxImage img;
};

// Expects the counts that the model file leads to; a statement added to that file changes them,
// and the action list in the next test.
TEST_F(TestModel, CountsAndFlags) {
  EXPECT_EQ(img.NUMST, 4);
  EXPECT_EQ(img.NUMSS, 2);
  EXPECT_EQ(img.NUMCS, 5);
  EXPECT_EQ(img.NUMRD, 4);
  EXPECT_EQ(img.NUMWR, 2);
  EXPECT_EQ(img.NUMDS, 1);
  EXPECT_EQ(img.NUMAS, 1);
  EXPECT_EQ(img.NUMTR, 1);
  // All actions together. The counts above make 4 + 2 + 4 + 2 + 1 + 1 + 1 = 15; the 3 files, 5
  // coefficient declarations and 3 FORMULAs of the list below bring it to 26.
  EXPECT_EQ(img.NUMIG, 26);
  EXPECT_EQ(img.flags[0], 1);
  // Flag 2, which a model with equations has set; this one has none.
  EXPECT_EQ(img.flags[1], 0);
  EXPECT_EQ(img.flags[7], 1);
  EXPECT_EQ(img.flags[15], 1);
  // The second record after the header. It holds exactly 15 integers after its blanks, and the
  // check that nothing is left catches a field added at the end.
  Rec r(img.axs[after("BPNF") + 1]);
  const int want[15] = {5, 0, 0, 3, 4, 2, 4, 2, 1, 0, 0, 6, 1, 1, 0};
  for (int w : want) EXPECT_EQ(r.in.int4(), w);
  EXPECT_EQ(r.in.left(), 0u);
}

TEST_F(TestModel, ActionListMarksReadsForThePreliminaryPass) {
  const kv::axw::AxtArray* tp = img.find("IGTP");
  const kv::axw::AxtArray* nc = img.find("NCSR");
  const kv::axw::AxtArray* cr = img.find("CSRI");
  // The three arrays are used through their pointers from here on, so a missing one must end the
  // test.
  ASSERT_TRUE(tp && nc && cr);
  const char* kinds[] = {"fl", "fl", "fl", "st", "st", "st", "ss", "st", "ss",
                         "cd", "cd", "cd", "cd", "cd", "rd", "rd", "rd", "rd",
                         "fm", "fm", "fm", "cv", "wr", "wr", "ds", "tr"};
  ASSERT_EQ(tp->strs.size(), 26u);
  for (size_t i = 0; i < 26; ++i) EXPECT_EQ(tp->strs[i], kinds[i]) << i;
  // How many entries of CSRI belong to each action, in step with IGTP. They add up to 19, the
  // length of the list below, so an action's entries start at the sum of the counts before it.
  const std::vector<int32_t> n = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 2, 2, 2, 2, 2, 3, 2, 1, 1, 1, 1, 0};
  EXPECT_EQ(nc->ints, n);
  // A READ has two entries, the coefficient and -1: the first is 1, -1. A FORMULA has the
  // coefficient it writes and then those it reads, so 4, 2, 3 is a FORMULA of coefficient 4 that
  // reads 2 and 3.
  const std::vector<int32_t> e = {1, -1, 2, -1, 2, -1, 5, -1, 3, 2, 4, 2, 3, -100, 4, 4, 3, 4, 4};
  EXPECT_EQ(cr->ints, e);
  // READ keys: the part read, -element for a fixed argument.
  const kv::axw::AxtArray* ag = img.find("RDAG");
  // Rows are the four READs and columns the arguments, stored column by column. READ r with
  // argument a is at 4 * (a - 1) + r - 1, which gives 2 and 6 for the two checked below.
  ASSERT_EQ(ag->n1, 4);
  EXPECT_EQ(ag->ints[2], 4);       // READ 3, argument 1: subset TRD (set 4)
  EXPECT_EQ(ag->ints[4 + 2], -3);  // READ 3, argument 2: element 3 of REG
}

TEST_F(TestModel, ReadRecordsFollowTheirTags) {
  // The third READ (action 17) takes a subset and one element: part kind
  // "S" with the subset map of TRD and the element of REG.
  size_t i = after("BCBC");
  // Counts the READ tags passed. The length is tested first and the count goes up last, so records
  // of other kinds do not add to it.
  int seen = 0;
  for (; i < img.axs.size(); ++i) {
    Rec tag(img.axs[i]);
    if (img.axs[i].payload.size() == 10 && tag.text(2) == "rd" && ++seen == 3) break;
  }
  ASSERT_LT(i, img.axs.size());
  // A new reader, because the one in the loop ended with it.
  Rec tag(img.axs[i]);
  tag.text(2);
  // Actions are numbered from 1: 14 declarations of files, sets, subsets and coefficients come
  // first, so the third READ is 17.
  EXPECT_EQ(tag.in.int4(), 17);
  // The data record follows the tag. After its letter come the coefficient, the number of
  // arguments, a set for each argument and the file.
  Rec m(img.axs[i + 1]);
  EXPECT_EQ(m.text(1), "S");
  EXPECT_EQ(m.in.int4(), 2);  // VAL
  EXPECT_EQ(m.in.int4(), 2);
  EXPECT_EQ(m.in.int4(), 2);  // COM
  EXPECT_EQ(m.in.int4(), 1);  // REG
  EXPECT_EQ(m.in.int4(), 1);  // BASE
  EXPECT_EQ(m.in.int4(), 0);
  EXPECT_EQ(m.text(1), "h");
  EXPECT_EQ(m.text(4), "VALW");
  // The fields written out one by one, 162 bytes in all. A change in the width of any field must
  // be made here too.
  EXPECT_EQ(img.axs[i + 1].payload.size(), 4u + 1 + 4 + 4 + 8 + 4 + 4 + 1 + 4 + 4 + 4 + 1 + 4 + 15 +
                                               4 + 1 + 3 + 1 + 4 + 1 + 80 + 1 + 4 + 1);
  EXPECT_EQ(img.axs[i + 1].payload.back(), 'y');  // optional header
  // The subset record comes after the data. Its first pair, 0 and 3, says that argument 1 is not
  // fixed and argument 2 is element 3 of REG; the second pair, 4 and 1, names the sets TRD and
  // REG. RDAG puts the same choice into one number per argument, 4 and -3.
  Rec s(img.axs[i + 2]);
  const int want[] = {0, 3, 4, 1, 1, 0, 1, 2, 0};  // IEINT, ARGSUB, NSSMAP, NMPSK, MPSK, spare
  for (int w : want) EXPECT_EQ(s.in.int4(), w);
  EXPECT_EQ(s.in.left(), 0u);
}

TEST_F(TestModel, FixedElementNamesAndAddresses) {
  // Where a set's names start in STEL, counted from 1. The three names of set 1 take places 1 to
  // 3, so set 3 starts at 4; the 0 of set 2 goes with names read at run time.
  EXPECT_EQ(img.find("ELAD")->ints, (std::vector<int32_t>{1, 0, 4, 0}));
  const kv::axw::AxtArray* el = img.find("STEL");
  ASSERT_EQ(el->strs.size(), 4u);
  // Place 4, the first name of set 3. Names are filled with blanks to 12 characters, so the
  // comparison includes the blanks.
  EXPECT_EQ(el->strs[3], "north       ");
  EXPECT_EQ(img.find("ELST")->strs[1], "r");     // names read at run time
  EXPECT_EQ(img.find("FLUS")->strs.size(), 4u);  // one more than the files
  EXPECT_EQ(img.find("CSMD")->ints, (std::vector<int32_t>{0, 0, 0, 0, 1}));
}

}  // namespace
