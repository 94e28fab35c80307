// TRANSFER statements: one header, the unread and the unwritten headers, to
// a new file and to the updated version of the source, and the pass rules.
#include "includes/transfer_statements.hpp"

#include <gtest/gtest.h>

#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "model_fixture.hpp"
#include "modelfiles/data_files.hpp"

namespace {

using Headers = std::vector<std::string>;

// Each test starts with three files on disk: a source, an empty destination and an updated version
// of the source. transfer() writes a statement record, carry_out() runs QGTRHD under the rules in
// pass, and headers() lists what has arrived in a file.
class Transfers : public modeltest::Model {
 protected:
  void SetUp() override {
    Model::SetUp();
    kv::Status st;
    kv::ALLFL(run(), 2, st);
    kv::ALLRD(run(), 2, st);
    kv::ALLWR(run(), 2, st);
    kv::ALLTR(run(), 2, st);
    auto& t = sets();
    t.FLLNAM(1) = "basedata";
    t.FLTYP(1) = "old";
    t.FLFM(1) = 'h';
    t.FLLNAM(2) = "results";
    t.FLTYP(2) = "new";
    t.FLFM(2) = 'h';
    // The second index picks the version of a file: 1 is the file itself and 2 its updated
    // version. A transfer to -1 therefore goes to upd.har.
    t.AFN(1, 1) = path("src.har");
    t.AFN(1, 2) = path("upd.har");
    t.AFN(2, 1) = path("dst.har");
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 9; ++j) t.AFS(i, j) = 'n';
    }
    // The units are whatever numbers are free in this run, so TearDown closes them through the
    // same two fields.
    auto& fs = run().mod<kv::QGLFST>();
    kv::KVUNI2(run(), "new", fs.RDUN, "RDUN", st);
    kv::KVUNI2(run(), "new", fs.WRUN, "WRUN", st);
    ASSERT_FALSE(st.error()) << st.trim();
    file("src.har", {"XXCR", "ABCD", "EFGH"});
    file("dst.har", {});
    // The updated file already has an array, so that a test can see whether new headers are added
    // behind it or replace it.
    file("upd.har", {"OLD1"});
    pass.fstpas = pass.dowr = pass.doud = true;
  }
  void TearDown() override {
    auto& fs = run().mod<kv::QGLFST>();
    kv::fl_close(run(), fs.RDUN);
    kv::fl_close(run(), fs.WRUN);
    Model::TearDown();
  }
  // A header-array file holding one small integer array at each header.
  void file(const std::string& name, const Headers& headers) {
    constexpr int kU = 86;
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run(), kU, path(name), s), 0);
    kv::Status st;
    const int32_t v[2] = {1, 2};
    for (const std::string& h : headers) {
      if (h == "XXCR") {
        kv::WRCREF(run(), kU, "test program", "header", st);  // the creation information
      } else {
        kv::PUTIM(run(), kU, h, v, 2, 1, 2, 1, "Values", st);
      }
    }
    ASSERT_FALSE(st.error()) << st.trim();
    kv::fl_close(run(), kU);
  }
  Headers headers(const std::string& name) {
    constexpr int kU = 87;
    auto& fs = run().mod<kv::QGLFST>();
    kv::fl_close(run(), fs.WRUN);  // the destination stays open for writing
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Old;
    s.form = kv::FlForm::Unformatted;
    EXPECT_EQ(kv::fl_open(run(), kU, path(name), s), 0);
    kv::Status st;
    // The list has room for 20 headers, far more than the files of these tests hold.
    std::vector<kv::FixedStr<4>> list(20);
    int n = 0;
    kv::LSTHD2(run(), kU, false, 20, "MMHEAD", list.data(), n, st);
    kv::fl_close(run(), kU);
    Headers out;
    for (int k = 0; k < n; ++k) out.emplace_back(list[k].str());
    return out;
  }
  void transfer(const char* header, int fln1, int fln2) {
    auto& r = record();
    r.text(header, 4);
    r.int4(fln1);
    r.int4(fln2);
  }
  void carry_out(kv::Status& st) { kv::QGTRHD(run(), "rv", kStmt, pass, st); }
  // SetUp switches on all three conditions for a transfer, and a test switches off the one it is
  // about.
  kv::TransferPass pass;
};

TEST_F(Transfers, HeadersCopiedToANewFile) {
  // " % r" copies the headers of the source that no READ takes, and " % w" those that no WRITE
  // puts in the destination. With abcd read, only EFGH is left, whatever the case of the letters;
  // with EFGH written, only ABCD is.
  struct {
    const char* header;
    const char* read;     // a READ of this header from the source
    const char* written;  // a WRITE of this header to the destination
    Headers copied;
  } cases[] = {
      {" % r", "abcd", "", {"EFGH"}},  // XXCR is the system's, abcd is read
      {" % w", "", "EFGH", {"ABCD"}},
      {"ABCD", "ABCD", "", {"ABCD"}},  // named: copied even when read
  };
  for (const auto& c : cases) {
    reset();
    coefs().NUMRD = 1;
    coefs().RDHD(1) = c.read;
    // The file numbers matter as much as the headers: the READ is from file 1, the source, and the
    // WRITE below is to file 2, the destination.
    coefs().RDFLN(1) = 1;
    sets().NUMWR = 1;
    sets().WRHD(1) = c.written;
    sets().WRFLN(1) = 2;
    pass.echo1 = true;
    transfer(c.header, 1, 2);
    open_statements();
    kv::Status st;
    carry_out(st);
    ASSERT_TRUE(st.blank()) << st.trim() << take();
    // Only the headers of this case are expected, so the destination must begin anew each time and
    // not gather those of earlier cases.
    EXPECT_EQ(headers("dst.har"), c.copied) << c.header;
    EXPECT_EQ(run().mod<kv::QGLFST>().LFNOWR, 2);
  }
  EXPECT_NE(take().find(" Transferring \"ABCD\" from file 'basedata' to file 'results'"),
            std::string::npos);
}

TEST_F(Transfers, ToTheUpdatedFileCountsTheArrays) {
  transfer(" % r", 1, -1);
  open_statements();
  kv::Status st;
  carry_out(st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  // The arrays are added behind OLD1. XXCR is neither copied nor counted, which leaves 2 for
  // FLNTRU.
  EXPECT_EQ(headers("upd.har"), (Headers{"OLD1", "ABCD", "EFGH"}));
  EXPECT_EQ(sets().FLNTRU(1), 2);
}

TEST_F(Transfers, OnlyOnTheFirstPassWhenWritesAreDone) {
  // Each case switches off one condition: a later pass, writes not done for a new file, and
  // updates not done for the updated version.
  struct {
    bool fstpas, dowr, doud;
    int fln2;
  } cases[] = {{false, true, true, 2}, {true, false, true, 2}, {true, true, false, -1}};
  for (const auto& c : cases) {
    pass.fstpas = c.fstpas;
    pass.dowr = c.dowr;
    pass.doud = c.doud;
    transfer(" % r", 1, c.fln2);
    // A second tag follows the record, so that the test can see where reading stopped. A transfer
    // that is not due must still read its whole record, or the next statement would be misread.
    tag("xx");
    open_statements();
    kv::Status st;
    carry_out(st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(run().mod<kv::QGLFST>().LFNORD, 0);
    EXPECT_EQ(sets().FLNTRU(1), 0);
    std::vector<unsigned char> b;
    ASSERT_EQ(kv::rl_read(run(), kStmt, b), 0);  // the next statement's tag
    // The tag's text starts after the first four bytes of the record.
    EXPECT_EQ(std::string(b.begin() + 4, b.end()), "xx");
  }
}

TEST_F(Transfers, SourceWithoutHeadersCopiesNothing) {
  // This replaces the source made in SetUp by one without any header, which must count as nothing
  // to do and not as an error.
  file("src.har", {});
  transfer(" % r", 1, 2);
  open_statements();
  kv::Status st;
  carry_out(st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_TRUE(headers("dst.har").empty());
}

TEST_F(Transfers, RecordFaults) {
  // File numbers start at 1, so 0 is refused. A negative target must name the source itself, so -2
  // does not go with source 1. File 1 is of type "old" and cannot be the target of a plain
  // transfer.
  struct {
    int fln1, fln2;
    const char* status;
  } cases[] = {
      {0, 2, "E-FLN1 problem"}, {1, -2, "E-FLN2 problem"}, {2, 1, "E-FLTYP(FLN2) problem"}};
  for (const auto& c : cases) {
    transfer("ABCD", c.fln1, c.fln2);
    open_statements();
    kv::Status st;
    carry_out(st);
    EXPECT_EQ(st.trim(), c.status);
  }
}

}  // namespace
