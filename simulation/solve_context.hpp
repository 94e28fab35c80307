// The sparse solve context: the arrays and switches of one simulation step
// that the step solve (QGS3C, QGS1C), the refinement (M4828I) and the
// residual checks (VORSID, VORSOS) share. The caller owns every array and
// fills it before QGS3C: the factors (in `lu`), the kept matrix entries in
// the layout of the storage form chosen by `ma48` and `on_file`, the scale
// factors and the work vectors. The chain hands the record on unchanged and
// allocates nothing but the two permutation vectors of the transposed
// residuals. Arrays are views; positions are 1-based as in the layouts of
// simulation/sparse_lu.hpp.
#pragma once

#include <array>
#include <span>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "simulation/sparse_lu.hpp"

namespace kv {

struct SparseSolveContext {
  int n = 0;                     // order: equations and variables solved for in the step
  std::span<float> rhs_copy;     // right-hand side of the column being solved (n)
  int licn1 = 0, licn2 = 0;      // the two length limits; MA28C gets the smaller
  int LA = 0;                    // length of the factor array, for MA48C
  std::span<float> A;            // factor array: the kept entries at the positions of the form
  std::span<int> ICN;            // column indices (coordinate form), parallel to A
  std::span<int> IRN;            // row indices, used from irn_start on
  int irn_start = 1;             // position in IRN of the first row index
  std::span<int> KEEP;           // MA48's KEEP or MA28's IKEEP
  std::span<float> W;            // solver work; also the row maxima of the checks (n)
  bool refine = false;           // iterative refinement wanted
  bool check = false;            // accuracy check of each solution wanted
  int first_entry = 1;           // position in A and ICN of the first kept entry (coordinate form)
  int nz = 0;                    // kept entries (coordinate form); a matrix file may replace it
  std::span<float> resid;        // residuals and corrections (n)
  std::span<float> refined;      // the solution being refined (n)
  std::span<double> dsums;       // row sums of the terms (n)
  std::span<float> asums;        // row sums of the absolute terms (n); MA48C's RHS
  bool on_file = false;          // coordinate entries read from the matrix file
  int matrix_unit = 0;           // unit of the matrix file
  bool cpu = false;              // CPU-time reports wanted
  std::span<float> ERROR;        // MA48C's error estimates
  std::span<const int> debg;     // the run's debug flags, indexed by flag number
  bool ma48 = true;              // MA48 factors and MA48C, else MA28 factors and MA28C
  std::span<float> CNTL;         // MA48's control reals
  std::span<int> ICNTL;          // MA48's control integers; ICNTL(9) the refinement limit
  std::span<int> INFO;           // MA48's information; INFO(1) tested after each MA48C
  std::span<int> IW;             // MA48C's integer work
  bool trans = false;            // the transposed system is solved, and its residuals formed
  bool scale = false;            // the matrix was scaled by rows and columns before factorising
  std::span<float> row_factors;  // row scale factors (n)
  std::span<float> col_factors;  // column scale factors (n)
  SparseLU* lu = nullptr;        // the factors behind the factor array

  // Debug flag k is set.
  bool flag(int k) const {
    return k >= 0 && static_cast<size_t>(k) < debg.size() && debg[static_cast<size_t>(k)] != 0;
  }
};

// Cells of the run that the step solves add to: the count of equations
// found not satisfied accurately, which the end of a simulation reports.
struct QGSOLVE {
  int ACCWARN = 0;  // equations found not satisfied accurately, over the run
};

// The context's work vectors (and, with scaling, its factors) are long
// enough for its order, the row indices start within their vector, the
// MA48 controls and information have their positions, and the factors are
// of the context's order. Each routine of the chain that solves checks it
// first (an internal error otherwise).
bool solve_context_fits(const SparseSolveContext& c);

}  // namespace kv
