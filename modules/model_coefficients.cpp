#include "modules/model_coefficients.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "core/large_memory.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Allocation statuses reported through KVAERR.
constexpr int kAlreadyAllocated = 2;
constexpr int kNoMemory = 41;
// No coefficient array is allowed more elements than a 4-byte count.
constexpr int64_t kMaxElements = 2147483647;

bool valid_number(const CoefficientArrays& m, int n) { return n >= 1 && n <= m.count; }

int64_t element_count(const Dims7& d) {
  int64_t n = 1;
  for (int e : d) n *= e < 0 ? 0 : e;
  return n;
}

// The fill value of an integer array: truncated toward zero; outside the
// 4-byte range (or not a number) the processor's conversion gives the
// smallest integer, which is made here without raising a flag.
int32_t integer_fill(float v) {
  if (!(std::isgreater(v, -2147483649.0f) && std::isless(v, 2147483648.0f))) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

// The array with the extents d, every element `fill` (one pass over a
// large array, not two).
template <class T>
int allocate(FArray<T>& a, const Dims7& d, int nargs, T fill) {
  if (a.allocated()) return kAlreadyAllocated;
  if (element_count(d) > kMaxElements) return kNoMemory;
  // A coefficient without arguments holds one value.
  std::vector<int64_t> ext(d.begin(), d.begin() + std::max(nargs, 1));
  try {
    a.allocate(ext, fill);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (const std::length_error&) {
    return kNoMemory;
  }
  return 0;
}

// The machine's physical memory in bytes; 0 when it cannot be told.
int64_t physical_memory() {
  static const int64_t bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : int64_t{0};
  }();
  return bytes;
}

// The bytes of coefficient k's array outside the post-simulation part with
// the set sizes known now (0 for one in it), at most limit + 1.
int64_t coefficient_bytes(Run& run, const SSALCK& ck, int k, int64_t limit) {
  const RVINC1& c = run.get<RVINC1>();
  if (k <= c.CSPOSTSIM.size() && c.CSPOSTSIM(k) == 'y') return 0;
  Dims7 d{};
  if (!coefficient_extents(run, ck.shapes[static_cast<size_t>(k - 1)], d)) return 0;
  int64_t n = 4;  // a real or an integer
  for (int e : d) {
    if (e <= 0) return 0;
    // n * e past the limit (or past the integers) is n > limit / e,
    // without the division.
    int64_t ne = 0;
    if (__builtin_mul_overflow(n, static_cast<int64_t>(e), &ne) || ne > limit) return limit + 1;
    n = ne;
  }
  return n;
}

// The bytes of every coefficient array outside the post-simulation part
// with the set sizes known now, at most limit + 1. Counted afresh when the
// coefficients, the post-simulation part or the limit differ from the last
// count's, else for the coefficients of the sets whose sizes changed.
int64_t coefficient_bytes(Run& run, const CoefficientArrays& m, int64_t limit) {
  SSALCK& ck = run.mod<SSALCK>();
  const IArray& sizes = run.get<RVINC5>().SSZ;
  const CArray& post = run.get<RVINC1>().CSPOSTSIM;
  const size_t count = static_cast<size_t>(std::max(m.count, 0));
  const bool afresh = ck.shapes_of != m.shape || ck.shapes.size() != count ||
                      ck.last_phys != limit || ck.last_count != m.count ||
                      post.vec() != ck.last_post || ck.bytes.size() != count;
  if (afresh) {
    ck.shapes.clear();
    for (int k = 1; k <= m.count; ++k) ck.shapes.push_back(m.shape(k));
    ck.shapes_of = m.shape;
    ck.users.clear();
    for (int k = 1; k <= m.count; ++k) {
      const CoefficientShape& c = ck.shapes[static_cast<size_t>(k - 1)];
      for (int i = 0; i < c.nargs && i < 7; ++i) {
        const int set = c.sets[static_cast<size_t>(i)];
        if (c.fixed[static_cast<size_t>(i)] > 0 || set < 1) continue;
        if (ck.users.size() <= static_cast<size_t>(set))
          ck.users.resize(static_cast<size_t>(set) + 1);
        std::vector<int>& u = ck.users[static_cast<size_t>(set)];
        if (u.empty() || u.back() != k) u.push_back(k);
      }
    }
    ck.bytes.assign(count, 0);
    ck.total = 0;
    for (int k = 1; k <= m.count; ++k)
      ck.total += ck.bytes[static_cast<size_t>(k - 1)] = coefficient_bytes(run, ck, k, limit);
  } else {
    const auto& now = sizes.vec();
    const size_t n = std::max(now.size(), ck.last_sizes.size());
    for (size_t s = 1; s <= n && s < ck.users.size(); ++s) {
      const bool had = s - 1 < ck.last_sizes.size(), has = s - 1 < now.size();
      if (had && has && ck.last_sizes[s - 1] == now[s - 1]) continue;
      for (const int k : ck.users[s]) {
        int64_t& b = ck.bytes[static_cast<size_t>(k - 1)];
        ck.total -= b;
        ck.total += b = coefficient_bytes(run, ck, k, limit);
      }
    }
  }
  return ck.total > limit ? limit + 1 : static_cast<int64_t>(ck.total);
}

// A megabyte figure for the messages, with two decimals.
std::string megabytes_text(int64_t bytes) {
  const int64_t hundredths =
      bytes / (1024 * 1024) * 100 + bytes % (1024 * 1024) * 100 / (1024 * 1024);
  const int64_t part = hundredths % 100;
  return edit_i(hundredths / 100, 0) + (part < 10 ? ".0" : ".") + edit_i(part, 0);
}

// The line that closes a refusal.
void nothing_made(Run& run) {
  KVTOWE(run, 't', 0, 'x',
         run.get<SSALCK>().made == 0 ? " (No coefficient array has been made.)"
                                     : " (No further coefficient array has been made.)");
}

// Refuses a run whose coefficient arrays cannot fit the machine's memory.
bool memory_suffices(Run& run, const CoefficientArrays& m, Status& st) {
  const int64_t limit = run.get<SSALCK>().limit;
  const int64_t phys = limit > 0 ? limit : physical_memory();
  if (phys <= 0) return true;
  // The bytes are counted again only when the set sizes, the coefficients
  // or the memory differ from the last check's.
  SSALCK& ck = run.mod<SSALCK>();
  const IArray& sizes = run.mod<RVINC5>().SSZ;
  const CArray& post = run.mod<RVINC1>().CSPOSTSIM;
  const bool same = ck.last_phys == phys && ck.last_count == m.count &&
                    sizes.vec() == ck.last_sizes && post.vec() == ck.last_post;
  if (!same) {
    ck.last_need = coefficient_bytes(run, m, phys);
    ck.last_phys = phys;
    ck.last_count = m.count;
    ck.last_sizes.assign(sizes.vec().begin(), sizes.vec().end());
    ck.last_post.assign(post.vec().begin(), post.vec().end());
  }
  const int64_t need = ck.last_need;
  if (need <= phys) return true;
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x',
         " %% With these set sizes the coefficients of this model need more than " +
             megabytes_text(phys) + " MB,");
  KVTOWE(
      run, 't', 0, 'x',
      limit > 0 ? "    the memory this run may use." : "    the physical memory of this machine.");
  nothing_made(run);
  st.set("E-Insufficient memory");
  return false;
}

// Every READ of a header-array data file the run reads needs its header
// there (an optional READ excepted): a database that lacks one is refused
// before the first coefficient array is made, rather than after gigabytes
// have been filled.
bool read_headers_present(Run& run, Status& st) {
  const RVINC1& c = run.get<RVINC1>();
  const RVINC5& t = run.get<RVINC5>();
  const SSALCK& ck = run.get<SSALCK>();
  if (!ck.required_known) return true;
  std::map<int, std::vector<FixedStr<4>>> onfile;
  for (int k = 1; k <= c.NUMRD && k <= c.RDFLN.size() && k <= c.RDHD.size(); ++k) {
    if (static_cast<size_t>(k) >= ck.required.size() || ck.required[static_cast<size_t>(k)] != 'y')
      continue;
    const int f = c.RDFLN(k);
    if (f < 1 || f > t.MMNFL || f > t.FLTYP.size() || f > t.FLFM.size()) continue;
    if (!(t.FLTYP(f) == "old") || t.FLFM(f) != 'h' || c.RDHD(k).is_blank()) continue;
    const std::string name(t.AFN(f, 1).trim());
    if (name.empty()) continue;
    auto it = onfile.find(f);
    if (it == onfile.end()) {
      // A file that cannot be read here is left to the READ to report.
      std::vector<FixedStr<4>> list;
      Status own;
      int u = 0;
      KVUNIT(run, "new", u, own);
      if (own.error()) return true;
      FlOpenSpec how;
      how.form = FlForm::Unformatted;
      how.readonly = true;
      if (fl_open(run, u, name, how) == 0) {
        LSTHD2(run, u, list, own);
        fl_close(run, u);
      } else {
        own.set("E-not read");
      }
      Status back;
      KVUNIT(run, "end", u, back);
      it = onfile.emplace(f, own.error() ? std::vector<FixedStr<4>>{} : list).first;
      if (own.error()) it->second.emplace_back(c.RDHD(k));  // not checked
    }
    bool found = false;
    for (const FixedStr<4>& h : it->second) found = found || eq_fixed_nocase(h, c.RDHD(k));
    if (found) continue;
    const int cs = k <= c.RDCSN.size() ? c.RDCSN(k) : 0;
    const std::string coef = cs >= 1 && cs <= c.CSNAM.size() ? std::string(c.CSNAM(cs).trim()) : "";
    KVTOWE(run, 't', 0, 'x', " ");
    KVTOWE(
        run, 't', 0, 'x',
        " %% There is no header '" + c.RDHD(k).str() + "' on the file '" + fl_absolute(name) + "'");
    KVTOWE(run, 't', 0, 'x',
           "    (logical file '" + std::string(t.FLLNAM(f).trim()) + "')" +
               (coef.empty() ? std::string(".") : ", which the READ of '" + coef + "' needs."));
    nothing_made(run);
    st.set("E-HEADER NOT FOUND");
    return false;
  }
  return true;
}

}  // namespace

bool coefficient_extents(Run& run, const CoefficientShape& c, Dims7& d) {
  const auto& t = run.get<RVINC5>();
  d.fill(1);
  for (int k = 0; k < c.nargs; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (c.fixed[i] > 0) {
      d[i] = c.fixed[i];
      continue;
    }
    const int s = c.sets[i];
    if (s < 1 || s > t.SSZ.size()) return false;
    d[i] = t.SSZ(s);
  }
  return true;
}

void allocate_coefficient(Run& run, const CoefficientArrays& m, int csno, Status& st) {
  Trace tr(run, "SSAL1C    ", st);
  if (!valid_number(m, csno)) return;
  const CoefficientShape c = m.shape(csno);
  const size_t n = static_cast<size_t>(csno);
  // While the initialisation setting is on the new array holds its value;
  // otherwise it is still defined: 0.
  const RVINC4& g = run.get<RVINC4>();
  const float fill = g.CSINIT ? g.CSINVL : 0.0f;
  // Before the first array, and before each further one the memory.
  SSALCK& once = run.mod<SSALCK>();
  if (!once.checked) {
    once.checked = true;
    if (!read_headers_present(run, st)) return tr.fail();
  }
  if (!memory_suffices(run, m, st)) return tr.fail();
  Dims7 d{};
  int status = kNoMemory;
  if (coefficient_extents(run, c, d)) {
    // The model's arrays live together: one after the other in the shared
    // area.
    SharedAreaScope together;
    status = c.type == 'i' ? allocate(m.I[n], d, c.nargs, integer_fill(fill))
                           : allocate(m.R[n], d, c.nargs, fill);
  }
  if (status == 0) {
    ++once.made;
    return;
  }
  KVAERR(run, status, st);
  tr.fail();
}

void allocate_coefficients(Run& run, const CoefficientArrays& m, Status& st) {
  Trace tr(run, "SSALAC", st);
  const RVINC1& c = run.get<RVINC1>();
  for (int k = 1; k <= c.NUMCS && k <= c.CSPOSTSIM.size(); ++k) {
    if (c.CSPOSTSIM(k) != 'n') continue;
    allocate_coefficient(run, m, k, st);
    if (st.error()) return;
  }
}

void free_coefficients(Run& run, const CoefficientArrays& m, Status& st) {
  Trace tr(run, "SSDAAC    ", st);
  for (int n = 1; n <= m.count; ++n) {
    m.R[static_cast<size_t>(n)].deallocate();
    m.I[static_cast<size_t>(n)].deallocate();
  }
}

void copy_coefficient(Run& run, const CoefficientArrays& m, Text name, int csno, int drcmem,
                      float* rcmem, int dicmem, int32_t* icmem, bool to_area, Status& st) {
  Trace tr(run, name, st);
  if (!valid_number(m, csno)) return tr.fail("E-Unexpected CSNO");
  const CoefficientShape c = m.shape(csno);
  Dims7 d{};
  if (!coefficient_extents(run, c, d)) return tr.internal("E-Unexpected set number");
  const int64_t n = element_count(d);
  const bool integer = c.type == 'i';
  const size_t k = static_cast<size_t>(csno);
  const int64_t have = integer ? m.I[k].size() : m.R[k].size();
  const bool allocated = integer ? m.I[k].allocated() : m.R[k].allocated();
  if (!allocated) return tr.internal("E-Coefficient array not allocated");
  // The array keeps the extents of its allocation; sizes that changed since
  // would move the wrong elements.
  if (have != n) return tr.internal("E-Set sizes differ from the array's extents");
  if (n > (integer ? dicmem : drcmem)) return tr.internal("E-Area smaller than the coefficient");
  if (integer) {
    int32_t* a = m.I[k].data();
    if (to_area) {
      KVEQI7(run, d, a, icmem, st);
    } else {
      KVEQI7(run, d, icmem, a, st);
    }
  } else {
    float* a = m.R[k].data();
    if (to_area) {
      KVEQR7(run, d, a, rcmem, st);
    } else {
      KVEQR7(run, d, rcmem, a, st);
    }
  }
}

bool coefficient_area(Run& run, const CoefficientArrays& m, int csno, float*& rvals,
                      int32_t*& ivals, int64_t& n) {
  if (!valid_number(m, csno)) return false;
  const CoefficientShape c = m.shape(csno);
  Dims7 d{};
  if (!coefficient_extents(run, c, d)) return false;
  n = element_count(d);
  if (n < 1) return false;  // nothing to hold in place; the copy road takes it
  const size_t k = static_cast<size_t>(csno);
  if (c.type == 'i') {
    if (!m.I[k].allocated() || m.I[k].size() != n) return false;
    ivals = m.I[k].data();
  } else {
    if (!m.R[k].allocated() || m.R[k].size() != n) return false;
    rvals = m.R[k].data();
  }
  return true;
}

}  // namespace kv
