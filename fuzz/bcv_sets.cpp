// Fuzzes the readers of the set part of a BCV file (counts, set and subset
// tables, element names) with the calls the main program makes, over the
// tables of a model of two sets and one subset.
#include <cstdint>
#include <sstream>
#include <string>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "fuzz/fuzz_files.hpp"
#include "fuzz/run_start.hpp"
#include "modules/allocators.hpp"
#include "modules/bcv_sets.hpp"
#include "modules/set_tables.hpp"
#include "startup/quiet_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzfiles::write_input("sets.bcv", data, size);
  if (in.empty()) return 0;
  kv::QuietRun q(kv::QuietRun::Reports::Untouched);
  kv::Run& run = q.run;
  kv::Status st;
  fuzzrun::begin_units(run, st);
  kv::FlOpenSpec r;
  r.form = kv::FlForm::Unformatted;
  r.readonly = true;
  constexpr int kUnit = 73;
  if (kv::fl_open(run, kUnit, in, r) != 0) return 0;
  const int numst = 2, numss = 1;
  auto& t = run.mod<kv::RVINC5>();
  kv::ALLST(run, 'p', numst + 50, st);
  kv::ALLSS(run, 'p', numss + 50, st);
  kv::ALLSSM(run, 'p', 1, st);
  kv::ALLEL(run, 'p', 1, st);
  if (st.error()) return 0;
  t.NUMST = numst;
  t.NUMSS = numss;
  int nstf = 0, nssf = 0, nssmp = 0;
  kv::QGNTB1(run, kUnit, numst, numss, nstf, nssf, nssmp, st);
  if (st.error()) return 0;
  if (nssf > t.NUMSS) t.NUMSS = nssf;
  if (nssmp > run.mod<kv::RVINC6>().DSSMP) kv::ALLSSM(run, 'd', nssmp, st);
  if (st.error()) return 0;
  int nel = 0;
  kv::QGRTB1(run, kUnit, nstf, nssmp, false, nel, st);
  if (st.error()) return 0;
  for (int s = 1; s <= nstf; ++s) t.SZUB(s) = t.SSZ(s);
  t.NUMST = nstf;
  if (nel > run.mod<kv::RVINC3>().MMEL) kv::ALLEL(run, 'd', nel + 1, st);
  if (st.error()) return 0;
  kv::QGRTB2(run, kUnit, false, st);
  return 0;
}
