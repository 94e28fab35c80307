// The sparse LU factorisation behind the step solve, with the call forms the
// solve chain uses: MA48A/MA48B (analyse, factorise) and MA48C (solve), and
// MA28A (factorise) and MA28C (solve) for the second solver. The factors are
// the library's (KLU, in double precision) of the matrix with its rows and
// columns scaled by powers of two, and live in a SparseLU object; the
// matrix itself is kept beside them, in single precision, in the caller's
// arrays, laid out as the residual checks read it:
//
// MA48 form, for order N (1-based positions):
//   KEEP(i), i = 1..N      row position of equation i
//   KEEP(N+j), j = 1..N    variable at column position j
//   the column at position j has its entries at positions KEEP(4N+j) to
//   KEEP(4N+j+1)-1 and KEEP(5N+1+j) to KEEP(5N+2+j)-1 of A and of IRN (IRN
//   counted from its start position); IRN holds row positions. The first
//   range holds the entries on and below the pivot (row position >= j), the
//   second those above it. KEEP(2N+1..4N) is not used.
// Coordinate form (MA28A): entry k at A(p+k-1), ICN(p+k-1), IRN(s+k-1).
//
// The row and column positions are the library's final pivot order, so the
// permutations are those the factors were made with. No solve writes to A,
// IRN, ICN or KEEP.
//
// Status codes. MA48A INFO(1): 0; -1 N < 1; -2 NE < 0 or an index outside
// 1..N; -4 structurally singular (INFO(10) the structural rank); -10 out of
// memory. MA48B INFO(1): 0; -1 not analysed or values missing; 2
// numerically singular; -9 (kNotFinite) an entry not finite; -10 out of
// memory. A matrix is numerically singular when its factors meet a zero
// pivot, or when it is within rounding of a singular matrix. That is judged
// with the factors, which are those of the matrix in units where no
// equation's or variable's swamp the rest. The scaling's rule, case by case
// (the test of tests/simulation/sparse_lu_test.cpp that reaches each):
//   1. A forest (below): its own units (ForestsAreSingularOnlyAtAZeroPivot).
//   2. Its largest entries' equilibration (rows and columns scaled together
//      by powers of two until every row's and column's largest entry is in
//      [1/2, 2)) settles within two sweeps: those units
//      (SolvesKnownSystemsAndTheirTransposes).
//   3. It does not, every step of its first sweep one power of two at most:
//      its entries' binary exponents centred on each row and column, then
//      equilibrated again (ScaledFullRankMatricesFactorise).
//   4. A step of its first sweep is larger (units that vary widely from one
//      row or column to the next): its diagonal pinned to [1/2, 1) in one
//      pass over the columns (each row's scale the mean of its entries'
//      estimates, kept near those of its largest), taken where the diagonal
//      is its matching and no entry is left at 32 or more
//      (BandedMatricesInWidelyVaryingUnits, which also reaches the drift
//      of the scales taken away along a large matrix).
//   5. As 4, with rows left with an entry of 32 or more: they are brought
//      down to it (PinningBringsDownARowItsEstimateLeftLarge), and the
//      columns that leaves small, or with a small diagonal, up as far as
//      their entries stay below 32
//      (PinningRaisesAColumnABroughtDownRowLeftSmall).
//   6. As 4, the pinning left (the diagonal not the matching, or an entry
//      still large): as 3 (SweepsOfSoundAndDependentMatrices).
//   7. Any of 2 to 6 leaving no matching of the rows to the columns through
//      entries of at least 1/4: the units of its best matching, whose
//      entries become 1 and no entry larger
//      (PlantedDependenciesAreSingularInAnyUnits).
// In those units, inverse iteration with the factors finds a vector y whose
// every residual (A y)_i is no more than n ulps of the largest of what the
// equations' residuals carried, the sums of magnitudes (|A| |y|)_i of
// their computation and (|L| |U| |y|)_i of the factors' rounding, through
// which y was found. A matrix whose factors' pivots spread little, or whose
// condition estimate leaves singular beyond the reach of rounding, is not
// singular (an estimate below the inverse of the pivots' spread, or not
// finite, is not believed: the search runs); a search (three steps at most
// from each of two starts) is left once its residual is far above that
// tolerance (above a 2^-20 part of what it carried) or shrinks less than
// 16 times in a step. A matrix of order
// below 32768 whose entries link its rows and columns as a forest (the
// library's blocks single entries, no column with more than one entry
// beside its pivot) is factorised in its own units and is singular only at
// a zero pivot: its factors are its entries, and in the units that bring
// them to 1 its condition is at most 8n.
//
// The tolerance is n ulps of what the residual carried, and (|L| |U| |y|)
// exceeds (|A| |y|) by the growth of the factors, which the library's
// pivoting (a pivot down to a thousandth of its column's largest) leaves
// unbounded: relative to the matrix's own entries the tolerance is n ulps
// times that growth, so that a matrix 1e-6 from singular, relative to its
// entries, is refused where its factors grow more than 1e-6 / (n 2^-52)
// (2 10^5 at order 20,000), provided its pivots spread more than 2^4 and
// the estimate of its condition reaches 2^52 / (16 n^2). The verdict is the same in any units of
// the equations and the variables (rows and columns scaled) for a forest (a zero pivot in any
// units), for an exact dependency (a row or column an exact sum of others: singular in any units)
// and for a matrix whose condition estimate stays below that threshold in every set of units (a
// diagonally dominant one, say). It is not the same for a matrix near the threshold: the units it
// is judged in are alike from one set of given units to another, not the same (the equilibration
// starts from the given exponents, the pinning is taken in some units and left in others, decimal
// units round the entries anew), so that a matrix ill-conditioned only in its given units, beside
// a sound block whose pivots spread little, is refused in some units of
// powers of two and factorised in others.
// INFO(5) is then the rank:
// the matrix brought into the units of its best matching (left in its
// units where its entries admit no matching, which a forest with a zero
// pivot reaches in ForestsAreSingularOnlyAtAZeroPivot) and its rows' and
// columns' sums of magnitudes balanced (SingularMatrixGivesItsRank; scales
// unique but for one factor wherever they exist, and rounded to powers of
// two), the steps of a
// Householder QR with column pivoting whose |r_kk| exceeds n ulps of
// |r_11|, at most N-1; -1 when the order is above 1100 and it is not worked
// out. The count is the same in any units wherever the balanced scales
// exist (the matrix has a matching through every nonzero entry that some
// matching uses; else the balancing stops where its sweeps do, which
// depends on the units) but for their rounding; it has no growth in its
// tolerance, so that a matrix refused through its factors' growth is said
// of rank N-1 (the cap), and where the verdict moves with the units the
// rank said beside it moves by one.
//
// MA48C INFO(1): 0; -1 the order is not that of the factors; -2 JOB
// outside 1..4; -3 LA or the kept arrays too short for the entries;
// -5 the kept layout is damaged; -8 JOB 3 or 4: the iterative refinement
// did not converge within ICNTL(9) steps (the best solution is returned);
// -9 an element of the solution not finite; -10 out of memory or a failure
// of the library. MA28A IFLAG: 0; -1 structurally singular; -2 numerically
// singular; -7 N < 1, NZ < 0 or an index outside 1..N; -9 an entry not
// finite; -10 out of memory.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kv {

struct QGMNZ;

// The code of MA48B's INFO(1), MA28A's IFLAG and MA48C's INFO(1) for a value
// that is not finite: an entry of the matrix (NaN or infinite, or infinite
// once repeated entries are summed in single precision), which no
// factorisation takes, or an element of MA48C's solution, which a solve
// never hands on as a success.
constexpr int kNotFinite = -9;

// Lengths of the control and information arrays (used from position 1).
constexpr int kMa48CntlLen = 10;
constexpr int kMa48IcntlLen = 20;
constexpr int kMa48InfoLen = 20;

// Start value of ICNTL(9): refinement steps of MA48C with JOB 3 or 4, and the
// refinement limit of the step solve.
constexpr int kMa48DefaultRefine = 10;

// The run's figures of the sizes its sparse arrays needed (NEEDNZ, NEEDNZ1,
// NEEDNZ2 of QGMNZ, reported at the end of a simulation) are raised by the
// routines below: MA48A and MA28A to the entries they were given, MA48B and
// MA28A also, for the values and the row indices, to the entries of the
// factors they made (L below its unit diagonal, U with its diagonal, and
// the entries outside the diagonal blocks). The figures are never lowered.
class SparseLU {
 public:
  explicit SparseLU(QGMNZ& needs);
  ~SparseLU();
  SparseLU(SparseLU&&) noexcept;
  SparseLU& operator=(SparseLU&&) noexcept;
  SparseLU(const SparseLU&) = delete;
  SparseLU& operator=(const SparseLU&) = delete;

  // Order of the analysed matrix (0 before MA48A or MA28A).
  int order() const;
  // The factors exist and can solve.
  bool factorised() const;
  // Number of solves made with the factors (each MA48C or MA28C call, and
  // each refinement step of MA48C with JOB 3 or 4, counts one).
  long long solves() const;
  // Number of ranks worked out densely (one at most for each numerically
  // singular verdict of MA48B).
  long long dense_ranks() const;
  // The factorisations made in the units of the matrix's best matching
  // (its equilibration having left no matching through large entries).
  long long matching_scalings() const;
  // The peak of the bytes the library held for the analysis and the factors
  // while making them; bytes of the adapter's own scratch.
  size_t library_peak_bytes() const;
  size_t scratch_bytes() const;
  // Drops the analysis and factors.
  void clear();

  struct Impl;

 private:
  std::unique_ptr<Impl> p_;
  friend Impl& sparse_impl(SparseLU& lu);
};

// Start values of the controls: every CNTL and ICNTL entry 0 but ICNTL(9),
// the refinement steps (the library's own defaults rule its pivoting and
// orderings).
void MA48I(std::span<float> CNTL, std::span<int> ICNTL);

// Analyses the pattern of the N x N matrix of NE entries (IRN, JCN: 1-based
// rows and columns; repeated entries are summed by MA48B).
void MA48A(SparseLU& lu, int N, int NE, const int* IRN, const int* JCN, std::span<const int> ICNTL,
           std::span<int> INFO);

// Factorises the values VAL (the NE entries given to MA48A, in the same
// order) and lays the matrix out in MA48 form: A and IRN are sized for the
// entries (IRN from position irn_start), KEEP gets 6N+2 integers.
void MA48B(SparseLU& lu, const float* VAL, std::vector<float>& A, std::vector<int>& IRN,
           int irn_start, std::vector<int>& KEEP, std::span<const float> CNTL,
           std::span<const int> ICNTL, std::span<int> INFO);

// Solves A x = b (TRANS false) or A' x = b (TRANS true) with the factors:
// X(1..N) gets the solution for RHS(1..N). JOB 1 or 2: one solve; JOB 3 or
// 4: then iterative refinement against the kept matrix (MA48 form in A, IRN,
// KEEP) for at most ICNTL(9) steps; ERROR(1), when ERROR has room, gets the
// size of the last correction relative to the solution. RHS and X may not
// overlap. W and IW are not used (the adapter keeps its own scratch).
void MA48C(SparseLU& lu, int M, int N, bool TRANS, int JOB, int LA, std::span<const float> A,
           std::span<const int> IRN, std::span<const int> KEEP, std::span<const float> CNTL,
           std::span<const int> ICNTL, std::span<const float> RHS, std::span<float> X,
           std::span<float> ERROR, std::span<float> W, std::span<int> IW, std::span<int> INFO);

// Factorises the N x N matrix of NZ entries (VAL, ROW, COL; repeated entries
// summed) for MA28C, and keeps them in coordinate form: A and ICN from
// position first, IRN from position irn_start (each vector grown to hold
// them); IKEEP gets 5N integers (row positions, then the variables at the
// column positions, then zeros).
void MA28A(SparseLU& lu, int N, int NZ, const float* VAL, const int* ROW, const int* COL,
           std::vector<float>& A, std::vector<int>& ICN, int first, std::vector<int>& IRN,
           int irn_start, std::vector<int>& IKEEP, int& IFLAG);

// Overwrites RHS(1..N) with the solution of A x = RHS (MTYPE 1) or of the
// transposed system (any other MTYPE). The solver has no flag: with no
// factors of order N, RHS is left as it is (the solve chain checks the
// factors before it solves); a failure of the library leaves NaN in RHS, and
// the caller refuses an answer that is not finite.
void MA28C(SparseLU& lu, int N, std::span<const float> A, int LICN, std::span<const int> ICN,
           std::span<const int> IKEEP, std::span<float> RHS, std::span<float> W, int MTYPE);

}  // namespace kv
