// Fuzzes the READ executor on header-array files: statements that read
// whole coefficients, parts with fixed elements and parts over subsets,
// optional headers, an integer mapping, under every check-on-read setting.
// The first bytes choose the settings and the statements; the file read is
// made from the next bytes (arrays whose set names, element names and
// sizes may or may not be the model's) or, when the first byte says so, is
// the rest of the bytes as they are.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/farray.hpp"
#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/program_state.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"
#include "includes/statement_executor.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "startup/quiet_run.hpp"
#include "tests/support/coefficient_store.hpp"
#include "tests/support/model_tables.hpp"

namespace {

constexpr int kStmtUnit = 80, kReadUnit = 81, kWriteUnit = 82;

// The model's coefficient arrays (support::CoefficientStore): V(COM,REG)
// real, P(COM) real, N(COM,REG,REG) integer, M(COM) integer (a mapping
// from COM to REG).
using Store = support::CoefficientStore;

void copy(kv::Run& run, int csno, bool in, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
          kv::Status& st) {
  support::copy_coefficient(run, csno, in, drcmem, rcmem, dicmem, icmem, st);
}
void to_memory(kv::Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
               kv::Status& st) {
  copy(run, csno, true, drcmem, rcmem, dicmem, icmem, st);
}
void from_memory(kv::Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
                 kv::Status& st) {
  copy(run, csno, false, drcmem, rcmem, dicmem, icmem, st);
}

// Sets COM (food, mfg, svc), REG (usa, eu), SUB (food, svc) within COM, and
// YR of two elements whose names are not known.
void define_model(kv::Run& run, kv::Status& st) {
  support::define_sets(run,
                       {{"COM", {"food", "mfg", "svc"}, -1, "a set"},
                        {"REG", {"usa", "eu"}, -1, "a set"},
                        {"SUB", {"food", "svc"}, -1, "a set"},
                        {"YR", {}, 2, "a set"}},
                       {{3, 1, {1, 3}}}, st);
  support::define_coeffs(run,
                         {{"V", 'r', {1, 2}, "a coefficient"},
                          {"P", 'r', {1}, "a coefficient"},
                          {"N", 'i', {1, 2, 2}, "a coefficient"},
                          {"M", 'i', {1}, "a coefficient"},
                          {"W", 'r', {4, 2}, "a coefficient"}},
                         1.5f, 1, st);
  auto& m1 = run.mod<kv::RVINC1>();
  auto& m5 = run.mod<kv::RVINC5>();
  m1.CSMPDM(4) = 1;
  m1.CSMPCD(4) = 2;
  auto& procs = run.mod<kv::SSCOPY>();
  procs.to_memory = to_memory;
  procs.from_memory = from_memory;

  std::vector<std::string> files;
  for (int f = 1; f <= 3; ++f) files.push_back(fuzzfiles::folder() + "/file" + std::to_string(f));
  support::define_reads(run, files, st);
  for (int f = 1; f <= 3; ++f) m5.FLTYP(f) = "old";
  auto& lf = run.mod<kv::QGLFST>();
  lf.RDUN = kReadUnit;
  lf.WRUN = kWriteUnit;
  lf.LFNORD = 1;
  lf.LFVSRD = 1;
  lf.NUMFL = 2;
}

// Reads the input's bytes one at a time (zero once they are used up).
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t next() { return at < n ? p[at++] : 0; }
};

// An array of the file made from the bytes: its header, type and sets, each
// set the model's or another, of the model's size or not.
void put_array(kv::Run& run, int unit, Bytes& b, kv::Status& st) {
  const char* headers[] = {"VALS", "PRCS", "NUMS", "MAPS", "YRVS", "ZZZZ"};
  const char* const setnames[] = {"COM", "REG", "SUB", "YR", "OTHER"};
  const char* const elnames[] = {"food", "mfg", "svc", "usa", "eu", "xyz", "y1", "y2"};
  const char* header = headers[b.next() % 6];
  const uint8_t kind = b.next();
  const int nargs = kind % 4;
  std::vector<kv::FixedStr<12>> el;
  kv::HaSetInfo si;
  si.dimsmatch = 1;
  si.setknown = (kind & 0x10) != 0 ? 0 : 1;
  si.coeff = "V";
  int n[7] = {1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < nargs; ++i) {
    const uint8_t s = b.next();
    si.nargs++;
    si.sets[i] = setnames[s % 5];
    const int size = 1 + (s >> 3) % 3;
    n[i] = size;
    si.status[i] = (s & 0x80) != 0 ? 'u' : 'k';
    si.elpos[i] = static_cast<int>(el.size()) + 1;
    for (int e = 0; e < size; ++e) el.emplace_back(elnames[b.next() % 8]);
  }
  if (el.empty()) el.emplace_back("none");
  int64_t total = 1;
  for (int i = 0; i < 7; ++i) total *= n[i];
  if ((kind & 0x20) != 0) {
    std::vector<int32_t> v(static_cast<size_t>(total));
    for (auto& x : v) x = static_cast<int8_t>(b.next());
    const int n1 = n[0], n2 = static_cast<int>(total / n[0]);
    kv::PUTIM(run, unit, header, v.data(), n1, n2, n1, n2, "integers", st);
    return;
  }
  std::vector<float> v(static_cast<size_t>(total));
  for (auto& x : v) x = static_cast<float>(static_cast<int8_t>(b.next())) * 0.25f;
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::PUT7RE(run, unit, header, v.data(), kv::Section7{n, one, n}, 1, si,
             static_cast<int>(el.size()), kv::CStrs(el), "reals", 100, 0, st);
}

void put_rec(kv::Run& run, int unit, const kv::PayloadOut& o) {
  kv::rl_write(run, unit, o.data(), o.size(), true);
}

// One READ statement from four bytes.
void write_statement(kv::Run& run, int unit, Bytes& b, int readno) {
  const char* headers[] = {"VALS", "PRCS", "NUMS", "MAPS", "YRVS", "ZZZZ"};
  const uint8_t c = b.next(), h = b.next(), a = b.next(), x = b.next();
  const int csno = 1 + c % 5;
  const auto& m1 = run.mod<kv::RVINC1>();
  const int nargs = m1.CSNIND(csno);
  std::vector<int> argset;
  for (int k = 0; k < nargs; ++k) argset.push_back(m1.CSSTN(m1.CSSTNP(csno) + k));
  const char actp = "scSs"[a % 4];
  kv::PayloadOut o;
  o.blanks(4);
  o.text("rd", 2);
  o.int4(readno);
  put_rec(run, unit, o);
  o.clear();
  o.blanks(4);
  o.text(std::string(1, actp), 1);
  o.int4(csno);
  o.int4(nargs);
  for (int s : argset) o.int4(s);
  o.int4(1 + (x & 1));  // the file
  o.int4(0);
  o.text("h", 1);
  o.text(headers[h % 6], 4);
  o.text("", 4);
  o.int4(0);
  o.text(std::string(1, m1.CSTP(csno)), 1);
  o.int4(0);
  o.text(m1.CSNAM(csno).str(), 15);
  o.int4(0);
  o.text("y", 1);
  o.text("row", 3);
  o.text(" ", 1);
  o.int4(readno);
  o.text("n", 1);
  o.text("", 80);
  o.blanks(1);
  o.int4(0);
  o.text((x & 2) != 0 ? "y" : "n", 1);
  put_rec(run, unit, o);
  if (actp == 'c' || actp == 'S') {
    o.clear();
    o.blanks(4);
    // A fixed element (or none) for each argument.
    for (int k = 0; k < nargs; ++k) o.int4((x >> (2 + k)) & 1 ? 1 + (a >> 4) % 3 : 0);
    if (actp == 'S') {
      // The first argument over the subset SUB when it ranges over COM.
      for (int k = 0; k < nargs; ++k) o.int4(k == 0 && argset[0] == 1 && (a & 8) ? 3 : argset[k]);
      for (int k = 0; k < nargs; ++k) o.int4(k == 0 && argset[0] == 1 && (a & 8) ? 1 : 0);
      o.int4(0);
    }
    o.int4(0);
    put_rec(run, unit, o);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_run(run, st);
  define_model(run, st);
  if (st.error()) return 0;
  Bytes b{data, size};
  const uint8_t mode = b.next();
  // The check-on-read setting: for each of its four letters, one of its values.
  const char* letters = "wyn";
  kv::FixedStr<4> cor;
  const uint8_t c = b.next();
  for (int k = 0; k < 4; ++k) cor[k + 1] = letters[(c >> (2 * k)) % 3];
  run.mod<kv::QGPROGM>().OPTS.checkOnRead = cor;

  const auto& m5 = run.mod<kv::RVINC5>();
  kv::FlOpenSpec create;
  create.status = kv::FlStatus::Replace;
  create.form = kv::FlForm::Unformatted;
  // The statements.
  const std::string stmts = fuzzfiles::folder() + "/stmts.axs";
  if (kv::fl_open(run, kStmtUnit, stmts, create) != 0) return 0;
  const int nst = 1 + b.next() % 4;
  for (int k = 1; k <= nst; ++k) write_statement(run, kStmtUnit, b, k);
  kv::fl_close(run, kStmtUnit);
  // The two files read.
  for (int f = 1; f <= 2; ++f) {
    const std::string name(m5.AFN(f, 1).trim());
    if (f == 1 && (mode & 1) != 0) {
      const std::string raw = fuzzfiles::write_input("file1", data + b.at, size - b.at);
      if (raw.empty()) return 0;
      b.at = size;
      continue;
    }
    if (kv::fl_open(run, kReadUnit, name, create) != 0) return 0;
    const int narrays = b.next() % 4;
    for (int k = 0; k < narrays && !st.error(); ++k) put_array(run, kReadUnit, b, st);
    kv::fl_close(run, kReadUnit);
    st.clear();
  }
  kv::FlOpenSpec old;
  old.form = kv::FlForm::Unformatted;
  old.readonly = true;
  if (kv::fl_open(run, kStmtUnit, stmts, old) != 0) return 0;
  if (kv::fl_open(run, kReadUnit, std::string(m5.AFN(1, 1).trim()), old) != 0) return 0;
  kv::StatementCall call;
  call.STMTUN = kStmtUnit;
  call.FIRSTP = true;
  call.PASSNO = 1;
  call.SUBNO = 1;
  for (int k = 0; k < nst && !st.error(); ++k) kv::QGSCRS(run, call, st);
  for (int unit : {kStmtUnit, kReadUnit, kWriteUnit}) kv::fl_close(run, unit);
  return 0;
}
