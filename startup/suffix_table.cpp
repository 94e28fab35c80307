// Suffix table: codeword -> 4-character file suffix, tried in a fixed order;
// temporary file names "kvxx1" ... "kvx99" followed by a suffix.
#include "startup/suffix_table.hpp"

#include <cstdlib>
#include <string>

#include <string>

#include "core/file_layer.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

struct SufRow {
  const char* code;
  const char* suffix;
};

constexpr SufRow kSufTable[] = {
    {"sln", ".sl4"}, {"eq", ".eq4"},  {"env", ".en4"}, {"lu", ".lu4"},  {"rhs", ".rh4"},
    {"lhs", ".lh4"}, {"sbt", ".sbt"}, {"stp", ".st4"}, {"smd", ".d4t"}, {"tolmir_print", ".pi5"},
    {"psr", ".psr"}, {"cdc", ".qbc"}, {"cds", ".qb7"}, {"csw", ".qb8"}, {"cmw", ".qbm"},
    {"axs", ".axs"}, {"axt", ".axt"}, {"rvs", ".rvs"}, {"rvt", ".rvt"}, {"exs", ".exs"},
    {"log", ".log"}, {"qor", ".qor"}, {"inf", ".inf"}, {"rec", ".qbr"}, {"inr", ".qb0"},
    {"tbl", ".qbt"}, {"elt", ".qbe"}, {"cve", ".qb5"}, {"cnw", ".qb3"}, {"bcv", ".bcv"},
    {"cwk", ".cwk"}, {"swk", ".swk"}, {"pwk", ".pwk"}, {"ewk", ".ewk"}, {"uwk", ".uwk"},
    {"dwk", ".dwk"}, {"iwk", ".iwk"}, {"xac", ".xac"}, {"ud3", ".ud3"}, {"ud4", ".ud4"},
    {"ud5", ".ud5"}, {"ud6", ".ud6"}, {"ud7", ".ud7"}, {"ud8", ".ud8"}, {"ud9", ".ud9"},
    {"inx", ".inx"},
};
static_assert(sizeof(kSufTable) / sizeof(kSufTable[0]) == 46);

}  // namespace

void KVSUF(Run& run, Text codeword, MutText suffix, int& suflen, Status& st) {
  Trace tr(run, "KVSUF ", st);
  suflen = 4;
  for (const SufRow& r : kSufTable) {
    if (eq_fixed(codeword, Text(r.code))) {
      suffix.assign(Text(r.suffix));
      return;
    }
  }
  tr.fail("E-Unknown codeword");
}

void KVTMN2(Run& run, Text suffix, Text avoid, MutText name, Status& st) {
  Trace tr(run, "KVTMN2", st);
  std::string base = "kvxxx";
  base.append(suffix.p, static_cast<size_t>(suffix.len));
  name.assign(Text(base));
  for (int n = 1; n <= 99; ++n) {
    FixedStr<12> digits;
    int L = 0;
    KVPITC(run, n, digits, L, st);
    if (st.error()) return;
    for (int i = 0; i < L; ++i) {
      const int pos = 6 - L + i;  // 1-based position in the name
      if (pos >= 1 && pos <= name.len) name.p[pos - 1] = digits.c[i];
    }
    int eq = 0;
    ICCHEQ(name.text(), avoid, eq, st);
    if (st.error()) return;
    if (eq) continue;
    bool exists = false, opened = false;
    int unit = 0;
    if (fl_inquire(run, trimmed(name.text()), exists, opened, unit) != 0) break;
    if (!exists) return;
  }
  for (int pos = 3; pos <= 5 && pos <= name.len; ++pos) name.p[pos - 1] = 'x';
}

std::string temp_folder_name(Text suffix, int n) {
  const char* e = std::getenv("TMPDIR");
  std::string dir = e != nullptr && *e != '\0' ? e : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/kvxx" + std::to_string(n) + std::string(trimmed(suffix));
}

void KVTMPN(Run& run, Text suffix, MutText name, Status& st) {
  Trace tr(run, "KVTMPN", st);
  KVTMN2(run, suffix, " ", name, st);
}

}  // namespace kv
