// The names by which a model's code and tests call its coefficient store:
// included inside the model's namespace, after it has named its
// `Store` (a ModelStore of models/model_kit.hpp), so that every model has
// the same ones. No include guard: each model's namespace takes it once.
//
//   real_coefficient(run, n), integer_coefficient(run, n)
//                        the arrays of coefficient n
//   SSAL1C(run, n, st)   allocates coefficient n with the current set sizes
//   SSDAAC(run, st)      frees every allocated array
//   SSALAC(run, st)      allocates every coefficient outside the
//                        post-simulation part, in number order
//   SSCTRI / SSRITC      copy coefficient n whole to / from an area
//   install_copy_procedures(run)
//                        makes SSCTRI and SSRITC the copy procedures the
//                        statement executors call, and gives them the
//                        arrays in place

inline RArray& real_coefficient(Run& run, int n) { return Store::real(run, n); }
inline IArray& integer_coefficient(Run& run, int n) { return Store::integer(run, n); }
inline constexpr auto SSAL1C = &Store::allocate_one;
inline constexpr auto SSDAAC = &Store::free_all;
inline constexpr auto SSALAC = &Store::allocate_all;
inline constexpr auto SSCTRI = &Store::to_area;
inline constexpr auto SSRITC = &Store::from_area;
inline constexpr auto install_copy_procedures = &Store::install;
