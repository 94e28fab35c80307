// The statement executor's tests: the test model, statement records written
// to a real statement file, data files opened on the read and write units.
#pragma once

#include <numeric>
#include <string>
#include <vector>

// Statements are written as designated initializers naming only what a test
// needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "core/record_layer.hpp"
#include "frame/program_state.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"
#include "includes/statement_executor.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/argument_sizes.hpp"
#include "tests/output/model_fixture.hpp"

namespace exectest {

// One statement's records, as the model's Statement file holds them.
struct Rec {
  std::string kind = "rd";  // "rd", "wr", "ds", "wm"
  int ignum = 1;
  // Mapping record.
  char wmkind = 'i';
  int mpcsno = 0;
  std::string mpname;
  int mpdom = 0, mprng = 0;
  // Data record.
  char actp = 's';
  int csno = 1;
  std::vector<int> argset;
  int flno = 1;
  int nwflno = 0;
  char flkind = 'h';
  std::string header = "ABCD";
  std::string xheadr;
  char cstp = 'r';
  int csow = 0;
  std::string csname;
  int updmod = 0;
  char prepas = 'y';
  std::string txoo = "row";
  char separ = ' ';
  int readno = 1;
  char updflg = 'n';
  std::string stlabl;
  int isvar = 0;
  char optrd = 'n';
  // Element or subset record.
  std::vector<int> ieint, argsub, nssmap, mpsk;
  int nmpsk = -1;  // -1: the number of entries of mpsk
  // Long-name record (WRITEs).
  std::string longname;
  int lnglen = -1;  // -1: the long name's length
};

inline void put_rec(kv::Run& run, int unit, const kv::PayloadOut& o) {
  ASSERT_EQ(kv::rl_write(run, unit, o.data(), o.size(), true), 0);
}

inline void write_rec(kv::Run& run, int unit, const Rec& r) {
  kv::PayloadOut o;
  o.blanks(4);
  o.text(r.kind, 2);
  o.int4(r.ignum);
  put_rec(run, unit, o);
  if (r.kind == "wm") {
    o.clear();
    o.blanks(4);
    o.text(std::string(1, r.wmkind), 1);
    o.int4(r.mpcsno);
    o.text(r.mpname, 12);
    o.int4(r.mpdom);
    o.int4(r.mprng);
    put_rec(run, unit, o);
  }
  o.clear();
  o.blanks(4);
  o.text(std::string(1, r.actp), 1);
  o.int4(r.csno);
  o.int4(static_cast<int32_t>(r.argset.size()));
  for (int s : r.argset) o.int4(s);
  o.int4(r.flno);
  o.int4(r.nwflno);
  o.text(std::string(1, r.flkind), 1);
  o.text(r.header, 4);
  o.text(r.xheadr, 4);
  const int lnglen = r.lnglen >= 0 ? r.lnglen : static_cast<int>(r.longname.size());
  o.int4(lnglen);
  o.text(std::string(1, r.cstp), 1);
  o.int4(r.csow);
  o.text(r.csname, 15);
  o.int4(r.updmod);
  o.text(std::string(1, r.prepas), 1);
  o.text(r.txoo, 3);
  o.text(std::string(1, r.separ), 1);
  o.int4(r.readno);
  o.text(std::string(1, r.updflg), 1);
  o.text(r.stlabl, 80);
  o.blanks(1);
  o.int4(r.isvar);
  o.text(std::string(1, r.optrd), 1);
  put_rec(run, unit, o);
  if (r.kind == "wr" || r.kind == "wm") {
    o.clear();
    o.blanks(4);
    o.text(r.longname, std::max(lnglen, 0));
    put_rec(run, unit, o);
  }
  if (r.actp == 'c' || r.actp == 'S') {
    o.clear();
    o.blanks(4);
    for (size_t i = 0; i < r.argset.size(); ++i) o.int4(i < r.ieint.size() ? r.ieint[i] : 0);
    if (r.actp == 'S') {
      for (size_t i = 0; i < r.argset.size(); ++i)
        o.int4(i < r.argsub.size() ? r.argsub[i] : r.argset[i]);
      for (size_t i = 0; i < r.argset.size(); ++i) o.int4(i < r.nssmap.size() ? r.nssmap[i] : 0);
      o.int4(r.nmpsk >= 0 ? r.nmpsk : static_cast<int>(r.mpsk.size()));
      for (int m : r.mpsk) o.int4(m);
    }
    o.int4(0);
    put_rec(run, unit, o);
  }
}

// A real array of coefficient "V" at header over the given sets of the
// model (element positions from its tables), values first, first + 1, ...
inline void put_over_sets(kv::Run& run, int unit, const char* header, const std::vector<int>& sets,
                          float first, const char* ln, kv::Status& st) {
  kv::HaSetInfo si;
  si.dimsmatch = 1;
  si.setknown = 1;
  si.coeff = "V";
  int n[7] = {1, 1, 1, 1, 1, 1, 1};
  auto& m5 = run.mod<kv::RVINC5>();
  for (int s : sets) {
    const int i = si.nargs++;
    si.sets[i] = m5.STNM(s);
    si.status[i] = 'k';
    si.elpos[i] = m5.ELAD(s);
    n[i] = m5.SSZ(s);
  }
  std::vector<float> v(64);
  std::iota(v.begin(), v.end(), first);
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  auto& m3 = run.mod<kv::RVINC3>();
  kv::PUT7RE(run, unit, header, v.data(), kv::Section7{n, one, n}, 1, si, m3.MMEL,
             kv::CStrs(m3.STEL.data()), ln, 100, 0, st);
}

// Units of the tests.
inline constexpr int kStmtUnit = 80, kReadUnit = 81, kWriteUnit = 82;

// The model: sets COM (food, mfg, svc), REG (usa, eu), SUB (food, svc) a
// subset of COM; coefficients V(COM,REG) real with a label, P(COM) real,
// N(COM,REG,REG) integer, M(COM) integer (a mapping from COM to REG).
// Logical files 1 (read) and 2 (written), both header-array files.
class Executor : public modeltest::ModelRun {
 protected:
  void SetUp() override {
    define_sets({{"COM", {"food", "mfg", "svc"}, -1, "Commodities"},
                 {"REG", {"usa", "eu"}, -1, "Regions"},
                 {"SUB", {"food", "svc"}, -1, "Some commodities"}},
                {{3, 1, {1, 3}}});
    define_coeffs({{"V", 'r', {1, 2}, "Values by region"},
                   {"P", 'r', {1}, ""},
                   {"N", 'i', {1, 2, 2}, ""},
                   {"M", 'i', {1}, ""}});
    support::define_reads(run, {"file1", "file2", "file3"}, st);
    ASSERT_FALSE(st.error()) << out.str();
    call.STMTUN = kStmtUnit;
    auto& lf = run.mod<kv::QGLFST>();
    lf.RDUN = kReadUnit;
    lf.WRUN = kWriteUnit;
    lf.LFNORD = 1;
    lf.LFVSRD = 1;
    lf.LFNOWR = 2;
    lf.LFVSWR = 1;
    lf.LFFOWR = 'h';
    lf.NUMFL = 2;
    call.FIRSTP = true;
    call.PASSNO = 1;
  }
  // The statement file holding these statements, open on its unit.
  void statements(const std::vector<Rec>& recs) {
    kv::fl_close(run, kStmtUnit);
    open_new(kStmtUnit, "stmts.axs");
    for (const Rec& r : recs) write_rec(run, kStmtUnit, r);
    kv::fl_close(run, kStmtUnit);
    open_old(kStmtUnit, "stmts.axs");
  }
  // Carries out the next statement; returns the terminal lines.
  std::string next() {
    take();
    kv::QGSCRS(run, call, st);
    return take();
  }
  void preliminary(bool on) {
    run.mod<kv::QGPROGM>().ALLOCATION = on ? 1 : 0;
    call.PASSNO = on ? 0 : 1;
    call.FIRSTP = !on;
  }

  kv::StatementCall call;
};

}  // namespace exectest
