// The test model's coefficient table.
#include "models/testmodel2/model.hpp"

namespace kv::testmodel2 {

namespace {

// Indexed by coefficient number from 1, so the order of the rows matters. Entry 0 is a nameless
// shape without dimensions, which coefficient() returns for a number out of range instead of
// reading outside the table.
constexpr CoefShape kTable[kNumCoefficients + 1] = {
    {"", 'r', 0, {}},
    {"NYEAR", 'i', 0, {}},
    {"VAL", 'r', 2, {set::COM, set::REG}},
    {"FLOW", 'r', 3, {set::COM, set::NAT, set::REG}},
    {"TOT", 'r', 1, {set::REG}},
    {"SHR", 'r', 2, {set::COM, set::REG}},
    {"PROJ", 'r', 2, {set::COM, set::REG}},
    {"VCR", 'r', 1, {set::CR}},
    {"COMOF", 'i', 1, {set::CR}},
};

bool valid(int n) { return n >= 1 && n <= kNumCoefficients; }

}  // namespace

const CoefShape& coefficient(int n) { return kTable[valid(n) ? n : 0]; }

CoefficientShape coefficient_shape(int n) {
  const CoefShape& c = coefficient(n);
  CoefficientShape s;
  s.name = c.name;
  s.type = c.type;
  s.nargs = c.nargs;
  // Copies just the nargs sets in use: three for FLOW, none for NYEAR.
  for (int k = 0; k < c.nargs; ++k) s.sets[static_cast<size_t>(k)] = c.sets[static_cast<size_t>(k)];
  return s;
}

}  // namespace kv::testmodel2
