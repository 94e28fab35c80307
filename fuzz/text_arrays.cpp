// Fuzzes the text-file array routines as the READ and WRITE executors call
// them: a real array of up to seven dimensions or an integer array of up to
// two, in vector or array mode, over sets of known and unknown elements, in
// every order. The first bytes choose the call; the rest is the text file
// a read takes its values from. A write is read back in the same shape.
#include <cstdint>
#include <string>
#include <vector>

#include "core/farray.hpp"
#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "output/integer_text_arrays.hpp"
#include "output/real_text_arrays.hpp"
#include "output/set_labels.hpp"
#include "startup/quiet_run.hpp"

namespace {

// Four sets: two with element names, one with names known only later, one
// without names.
struct Sets {
  kv::TArray<12> STNM, STEL;
  kv::TArray<80> STLB;
  kv::TArray<4> STELHD;
  kv::CArray STELST, STPOSTSIM;
  kv::IArray ELAD, SSZ;
  kv::SetTables view;
  Sets() {
    const char* names[4] = {"REG", "COM", "YR", "NUM"};
    const char status[4] = {'k', 'k', 'u', 'n'};
    const int sizes[4] = {2, 3, 2, 4};
    STNM.allocate({4});
    STLB.allocate({4});
    STELHD.allocate({4});
    STELST.allocate({4}, ' ');
    STPOSTSIM.allocate({4}, 'n');
    ELAD.allocate({4});
    SSZ.allocate({4});
    STEL.allocate({11});
    int pos = 1;
    for (int i = 1; i <= 4; ++i) {
      STNM(i) = names[i - 1];
      STLB(i) = "a set";
      STELST(i) = status[i - 1];
      SSZ(i) = sizes[i - 1];
      ELAD(i) = status[i - 1] == 'k' ? pos : 0;
      if (status[i - 1] == 'k')
        for (int e = 1; e <= sizes[i - 1]; ++e)
          STEL(pos++) = std::string(names[i - 1]).substr(0, 1) + std::to_string(e);
    }
    view.MMNST = 4;
    view.STNM = &STNM;
    view.STELST = &STELST;
    view.ELAD = &ELAD;
    view.MMEL = 11;
    view.STEL = &STEL;
    view.SSZ = &SSZ;
    view.STLB = &STLB;
    view.STELHD = &STELHD;
    view.STPOSTSIM = &STPOSTSIM;
    view.NUMST = 4;
  }
};

const char* const kOrders[] = {"row", "col", "sso", "sse"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 12;
  if (size < kHead) return 0;
  const std::string in = fuzzfiles::write_input("array.txt", data + kHead, size - kHead);
  const std::string out = fuzzfiles::folder() + "/written.txt";
  if (in.empty()) return 0;
  static Sets sets;
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_run(run, st);

  const bool write = (data[0] & 1) != 0;
  const bool integer = (data[0] & 2) != 0;
  const bool inplace = (data[0] & 4) != 0;
  const bool nolabs = (data[0] & 8) != 0;
  const char* order = kOrders[(data[0] >> 4) % 4];
  const int nargs = integer ? data[1] % 3 : data[1] % 8;
  int setno[7] = {0, 0, 0, 0, 0, 0, 0}, ext[7] = {1, 1, 1, 1, 1, 1, 1};
  int first[7] = {1, 1, 1, 1, 1, 1, 1}, part[7] = {1, 1, 1, 1, 1, 1, 1};
  int eltno[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < nargs; ++i) {
    const uint8_t b = data[2 + i];
    setno[i] = 1 + b % 4;
    ext[i] = sets.view.size(setno[i]);
    // A part of the set: the whole of it, or one element.
    if ((b & 0x10) != 0 && ext[i] > 1) {
      eltno[i] = 1 + (b >> 5) % ext[i];
      first[i] = eltno[i];
      part[i] = 1;
    } else {
      part[i] = ext[i];
    }
  }
  const int sswid = data[9] < 128 ? 0 : 40 + data[9];
  const char sep = static_cast<char>(data[10] % 3 == 0 ? ',' : (data[10] % 3 == 1 ? ';' : '\t'));
  const bool echo = (data[11] & 1) != 0;

  int64_t n = 1;
  for (int i = 0; i < 7; ++i) n *= ext[i];
  std::vector<float> rvals(static_cast<size_t>(n), 0.0f), work(64, 0.0f);
  std::vector<int32_t> ivals(static_cast<size_t>(n), 0);
  for (int64_t k = 0; k < n; ++k) {
    rvals[static_cast<size_t>(k)] = 0.5f * static_cast<float>(k) - 3.0f;
    ivals[static_cast<size_t>(k)] = static_cast<int32_t>(k * 7 - 11);
  }

  constexpr int kUnit = 60;
  auto open = [&](const std::string& name, bool create) {
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Formatted;
    how.status = create ? kv::FlStatus::Replace : kv::FlStatus::Old;
    how.readonly = !create;
    return kv::fl_open(run, kUnit, name, how) == 0;
  };
  // One call as the executors make it; false when it did not go through.
  auto call = [&](kv::TextAct act) {
    int rwok = 0;
    if (!integer) {
      kv::RealTextArray a;
      a.ACTTP = act;
      a.ACTUN = kUnit;
      a.AVCH = inplace ? 'a' : 'v';
      a.NARG = nargs;
      for (int i = 0; i < 7; ++i) {
        a.ADIM[i] = inplace ? ext[i] : 1;
        a.ORST[i] = inplace ? first[i] : 1;
        a.ORSZ[i] = part[i];
        a.SETNO[i] = i < nargs ? setno[i] : 0;
        a.ELTNO[i] = eltno[i];
      }
      a.ARRAY = inplace ? rvals.data() : nullptr;
      a.VEC = inplace ? work.data() : rvals.data();
      a.VECSZ = inplace ? static_cast<int>(work.size()) : static_cast<int>(rvals.size());
      a.DFTOPT = order;
      a.SSSEP = sep;
      a.SSWID = sswid;
      a.NOLABS = nolabs ? 1 : 0;
      a.COEFNM = "PRICE";
      a.sets = sets.view;
      a.ECHORW = echo ? 1 : 0;
      kv::RWR7TX(run, a, rwok, st);
    } else {
      kv::IntTextArray a;
      a.ACTTP = act;
      a.ACTUN = kUnit;
      a.DFTOPT = order;
      a.NARG = nargs;
      a.IARRAY = ivals.data();
      a.SSSEP = sep;
      a.SSWID = sswid;
      a.LD1 = inplace ? ext[0] : std::max(part[0], 1);
      a.LD2 = inplace ? ext[1] : std::max(part[1], 1);
      a.IST1 = inplace ? first[0] : 1;
      a.IST2 = inplace ? first[1] : 1;
      a.NROW = part[0];
      a.NCOL = part[1];
      a.NOLABS = nolabs ? 1 : 0;
      a.COEFNM = "COUNT";
      a.SETD1 = nargs >= 1 ? setno[0] : 0;
      a.SETD2 = nargs >= 2 ? setno[1] : 0;
      a.sets = sets.view;
      a.ECHORW = echo ? 1 : 0;
      kv::RWI2TX(run, a, rwok, st);
    }
    return rwok == 1 && !st.error();
  };

  if (write) {
    if (!open(out, true)) return 0;
    const bool done = call(kv::TextAct::Write);
    kv::fl_close(run, kUnit);
    if (done && open(out, false)) {
      call(kv::TextAct::Read);
      kv::fl_close(run, kUnit);
    }
  } else if (open(in, false)) {
    call(kv::TextAct::Read);
    kv::fl_close(run, kUnit);
  }
  return 0;
}
