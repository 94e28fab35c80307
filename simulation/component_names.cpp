// Full names of components of a list of variables.
#include "simulation/component_names.hpp"

#include <string>

#include "frame/trace.hpp"
#include "includes/component_text.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Builds the name by finding the variable's set numbers in the packed table, having KVCNTA fill
// one position per argument from cmpno and the set sizes, and passing these to KVATC2 for the
// text.
void KVCTA2(Run& run, int vcno, int cmpno, int nvars, CStrs names, const VarArgs& args,
            Text separator, int quote, MutText result, int& len, Status& st) {
  Trace tr(run, "KVCTA2", st);
  if (vcno < 1 || vcno > nvars) return tr.internal("E-VCNO out of range");
  const int narg = args.args(vcno);
  int64_t offset = 0;
  // With 2, 0 and 3 arguments before it, variable 4 starts after entry 5.
  for (int v = 1; v < vcno; ++v) offset += args.args(v);
  const RVINC5& t = run.get<RVINC5>();
  int setno[7] = {}, setsz[7] = {}, a[7] = {};
  for (int j = 1; j <= narg && j <= 7; ++j) {
    // An entry beyond the table reads as 0, which the next test refuses.
    const int s = offset + j <= args.stnsize ? args.set(offset + j) : 0;
    if (s < 1 || s > t.NUMST) return tr.internal("E-Unexpected set number");
    setno[j - 1] = s;
    setsz[j - 1] = t.SSZ(s);
  }
  KVCNTA(run, cmpno, narg, 7, setsz, a, st);
  if (st.error()) return;
  FixedStr<100> text;
  int clen = 0;
  KVATC2(run, narg, 7, a, setno, separator, quote, text, clen, st);
  if (st.error()) return;
  const FixedStr<20> name(Text(names.at(vcno), names.elen));
  std::string r(name.trim());
  // Only the one-argument form needs brackets added here; without arguments the bare name remains.
  if (narg == 1) {
    r += "(" + std::string(text.c, static_cast<size_t>(clen)) + ")";
  } else if (narg >= 2) {
    r += std::string(text.c, static_cast<size_t>(clen));
  }
  result.assign(Text(r));
  len = static_cast<int>(r.size());
}

}  // namespace kv
