// Fuzzes the readers of typed component choices: component lists under
// each end rule, over one or several texts (one a line), and argument
// lists turned into component numbers over a small set table with a
// subset, in batch and recovery modes. Lists never grow beyond their room.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "fuzz/run_start.hpp"
#include "modules/set_tables.hpp"
#include "simulation/argument_lists.hpp"
#include "simulation/component_parser.hpp"

namespace {

// Sets COM (3), REG (2), CM2 (2) a subset of COM with a reversed map.
void small_sets(kv::Run& run) {
  auto& t = run.mod<kv::RVINC5>();
  auto& e = run.mod<kv::RVINC3>();
  auto& m = run.mod<kv::RVINC6>();
  t.MMNST = t.NUMST = 3;
  t.STNM.allocate({3});
  t.SSZ.allocate({3});
  t.ELAD.allocate({3});
  t.STTP.allocate({3}, 'n');
  t.STELST.allocate({3}, 'k');
  const char* names[3] = {"COM", "REG", "CM2"};
  const int sizes[3] = {3, 2, 2}, elad[3] = {1, 4, 6};
  for (int s = 1; s <= 3; ++s) {
    t.STNM(s) = names[s - 1];
    t.SSZ(s) = sizes[s - 1];
    t.ELAD(s) = elad[s - 1];
  }
  e.MMEL = 7;
  e.STEL.allocate({7});
  const char* els[7] = {"food", "mfg", "svc", "usa", "eu", "mfg", "food"};
  for (int k = 1; k <= 7; ++k) e.STEL(k) = els[k - 1];
  t.MMNSS = t.NUMSS = 1;
  for (auto* a : {&t.SSLTSN, &t.SSBGSN, &t.SSIOS, &t.SSMPST}) a->allocate({2});
  t.SSPOSTSIM.allocate({1}, 'n');
  t.SSLTSN(1) = 3;
  t.SSBGSN(1) = 1;
  t.SSMPST(1) = 1;
  m.DSSMP = 2;
  m.SSMP.allocate({2});
  m.SSMP(1) = 2;
  m.SSMP(2) = 1;
}

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream is(s);
  for (std::string l; std::getline(is, l) && v.size() < 16;) v.push_back(l);
  if (v.empty()) v.emplace_back();
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 6;
  const bool recovery = (data[0] / 6) % 2 != 0;
  const std::vector<std::string> texts =
      split_lines(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  kv::Run run;
  std::ostringstream sink;
  std::istringstream in;
  run.out = &sink;
  run.err = &sink;
  run.in = &in;
  kv::kvrcon_defaults(run);
  kv::Status st;
  fuzzrun::begin_run(run, st, recovery);
  small_sets(run);

  if (which <= 3) {
    // Component lists: word, semicolon and count modes, checked against a
    // variable of 6 components; room for 8 entries after 2 held.
    std::vector<int32_t> store(10, -1);
    kv::ComponentStore cs{store.data(), 10, "DCOMP", 2};
    kv::ListEnd rule;
    if (which == 0) rule.ENDNI = 1;
    if (which == 1) rule.ENDSCO = 1;
    if (which == 2) rule.NTOT = 4;
    if (which == 3) {
      rule.ENDNI = 1;
      rule.dups = 1;
    }
    int OK = 1, DONE = 0, endpos = 0;
    for (size_t i = 0; i < texts.size() && OK == 1 && !st.error() && DONE == 0; ++i) {
      const kv::ListText a = texts.size() == 1       ? kv::ListText::Whole
                             : i == 0                ? kv::ListText::First
                             : i + 1 == texts.size() ? kv::ListText::Last
                                                     : kv::ListText::Further;
      kv::CLCMP2(run, a, texts[i], 1, "v", 6, cs, rule, OK, DONE, endpos, st);
    }
    if (cs.count < 0 || (OK == 1 && !st.error() && cs.NUM + cs.count > cs.DCOMP)) std::abort();
    return 0;
  }

  // Argument lists: parsed, then turned into components of x(COM,REG) or
  // y(COM).
  kv::ParsedArgs a(7);
  const auto& t = run.mod<kv::RVINC5>();
  for (size_t i = 0; i < texts.size() && !st.error(); ++i) {
    const kv::ArgText at = texts.size() == 1 ? kv::ArgText::Whole
                           : i == 0          ? kv::ArgText::First
                                             : kv::ArgText::Further;
    kv::CLAS(run, at, texts[i], t.NUMST, kv::CStrs(t.STNM.data()), 1, a, which == 5 ? 1 : 0, st);
    if (a.endfound != 0 || a.syntaxok == 0) break;
  }
  if (a.NARG < 0) std::abort();
  if (which == 4 && !st.error() && a.syntaxok != 0 && a.meaningok != 0 && a.endfound != 0) {
    const kv::FixedStr<15> names[2] = {"x", "y"};
    const int32_t nind[2] = {2, 1}, stn[3] = {1, 2, 1};
    const kv::VarTable vt{2, kv::CStrs(names), kv::CStrs(), kv::VarArgs{2, nind, 3, stn}};
    std::vector<int32_t> list(6, 0);
    kv::NumberStore out{list.data(), 6, "LIST", 0};
    int count = 0, OK = 0, sorted = 0;
    kv::CLCMPA(run, a.NARG == 1 ? "y" : "x", a, vt, out, count, 0, OK, sorted, st);
    if (OK == 1 && (count < 0 || count > 6)) std::abort();
    for (int k = 0; OK == 1 && k < count; ++k)
      if (list[static_cast<size_t>(k)] < 1 || list[static_cast<size_t>(k)] > 6) std::abort();
  }
  return 0;
}
