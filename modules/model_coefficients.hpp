// The arrays of a model's coefficients, one allocatable array per
// coefficient number, and the procedures that allocate, free and copy them
// to and from the generic coefficient memory. Each model keeps its arrays in
// its own module and its shapes in its own table; the procedures here are
// driven by both.
//
//   allocate_coefficient     allocates coefficient n with the set sizes of the
//                            moment (nothing for a number outside the model),
//                            filled with the coefficient-initialisation value
//                            while that setting is on (the model's SSAL1C)
//   allocate_coefficients    every coefficient outside the post-simulation
//                            part, in number order (SSALAC)
//   free_coefficients        frees every allocated array (SSDAAC)
//   copy_coefficient         coefficient n whole to or from an area, first
//                            index fastest (SSCTRI, SSRITC)
//   coefficient_area         coefficient n's own array, when it is allocated
//                            with the current set sizes (SSAREA)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/section_copy.hpp"
#include "modules/coefficient_copy.hpp"

namespace kv {

// A coefficient's array: the type of its elements and, dimension by
// dimension, the set it ranges over and the size the model fixes for it.
struct CoefficientShape {
  std::string_view name;       // "" for the arrays the program knows by number only
  char type = 'r';             // 'i' integer, 'r' real
  int nargs = 0;               // 0 (one value) to 7 dimensions
  std::array<int, 7> sets{};   // 0: a dimension without a set
  std::array<int, 7> fixed{};  // > 0: the size, whatever the set's size; 0: the set's size
};

// A model's arrays as the procedures see them: its module's arrays by
// number (place 0 unused; a real coefficient in R, an integer one in I) and
// its table of shapes for 1..count.
struct CoefficientArrays {
  std::span<RArray> R;
  std::span<IArray> I;
  int count = 0;
  CoefficientShape (*shape)(int n) = nullptr;
};

// The checks made before coefficient arrays are made: once, before the
// first, that the header-array data files hold every header the READs
// need; before each, that all the arrays fit the memory (the machine's
// physical memory, or limit bytes when a test sets it).
struct SSALCK {
  bool checked = false;
  int64_t limit = 0;
  int made = 0;  // arrays made so far
  // By READ number, "y" for a READ of the model's statements that must find
  // its header (not an optional one); the headers are checked only once
  // the statements have been looked through (required_known).
  bool required_known = false;
  std::vector<char> required;
  // The last memory check: what it counted for and the bytes it found.
  int64_t last_phys = -1;
  int last_count = -1;
  std::vector<int32_t> last_sizes;
  std::vector<char> last_post;
  int64_t last_need = 0;
  // The model's table of shapes as the memory check last took it: a
  // table does not change while the run lasts, so it is asked once.
  CoefficientShape (*shapes_of)(int n) = nullptr;
  std::vector<CoefficientShape> shapes;
  // The last check's bytes of each coefficient (place k - 1, at most one
  // past the memory) and, by set number, the coefficients whose extents
  // take that set's size: a change of set sizes counts again only the
  // coefficients of the sets changed.
  std::vector<int64_t> bytes;
  std::vector<std::vector<int>> users;
  __int128 total = 0;  // the sum of bytes, kept with it (wide enough for any count)
};

// The extents of a shape from the current set sizes, padded with 1 to seven;
// false when a set is not in the set table.
bool coefficient_extents(Run& run, const CoefficientShape& c, Dims7& d);

void allocate_coefficient(Run& run, const CoefficientArrays& m, int csno, Status& st);
void allocate_coefficients(Run& run, const CoefficientArrays& m, Status& st);
void free_coefficients(Run& run, const CoefficientArrays& m, Status& st);
void copy_coefficient(Run& run, const CoefficientArrays& m, Text name, int csno, int drcmem,
                      float* rcmem, int dicmem, int32_t* icmem, bool to_area, Status& st);
bool coefficient_area(Run& run, const CoefficientArrays& m, int csno, float*& rvals,
                      int32_t*& ivals, int64_t& n);

// A model's procedures over its module M (arrays R and I by number) of N
// coefficients whose shapes S gives; the model names them SSAL1C, SSALAC,
// SSDAAC, SSCTRI and SSRITC.
template <class M, int N, CoefficientShape (*S)(int)>
struct CoefficientProcedures {
  static CoefficientArrays arrays(Run& run) {
    M& m = run.mod<M>();
    return {m.R, m.I, N, S};
  }
  static void allocate_one(Run& run, int csno, Status& st) {
    allocate_coefficient(run, arrays(run), csno, st);
  }
  static void allocate_all(Run& run, Status& st) { allocate_coefficients(run, arrays(run), st); }
  static void free_all(Run& run, Status& st) { free_coefficients(run, arrays(run), st); }
  static void to_area(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
                      Status& st) {
    copy_coefficient(run, arrays(run), "SSCTRI    ", csno, drcmem, rcmem, dicmem, icmem, true, st);
  }
  static void from_area(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
                        Status& st) {
    copy_coefficient(run, arrays(run), "SSRITC    ", csno, drcmem, rcmem, dicmem, icmem, false, st);
  }
  static bool area(Run& run, int csno, float*& rvals, int32_t*& ivals, int64_t& n) {
    return coefficient_area(run, arrays(run), csno, rvals, ivals, n);
  }
  // Makes the two copies and the arrays in place the procedures the
  // statement executors call.
  static void install(Run& run) {
    SSCOPY& p = run.mod<SSCOPY>();
    p.to_memory = &to_area;
    p.from_memory = &from_area;
    p.area = &area;
  }
};

}  // namespace kv
