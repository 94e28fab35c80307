// The rows and slice families of statement routines M00006 to M00015 as the
// model's tables take them.
#include "models/tessarex/formulas_m06_m15.hpp"

#include "models/tessarex/coefficient_table.hpp"

namespace kv::tessarex {

const std::vector<SliceFamily>& m06_m15_families() {
  using namespace coef;
  static const std::vector<SliceFamily> f = [] {
    std::vector<SliceFamily> v = {
        // The last six current-account slices; slices 1 to 14 come before.
        {.name = "CURACCT",
         .source = CURRENTACCT,
         .temp = CURACCT_t,
         .slice1 = CURACCT01,
         .first = 15,
         .last = 20,
         .rdim = 1,
         .from = {1, 2, 0},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 152},
        // EVFA_ is held over the slice regions themselves.
        {.name = "EVFA",
         .source = EVFA_,
         .temp = EVFA_t,
         .slice1 = EVFA01,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 166},
        // One value per region: each slice is a single value.
        {.name = "VKB",
         .source = CAPSTOCK,
         .temp = VKB_t,
         .slice1 = VKB01,
         .first = 1,
         .last = 20,
         .rdim = 0,
         .from = {0},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 206},
        // The commodity slices of the trade tables (commodity, exporter, importer).
        {.name = "EXPREVCC",
         .source = VALEXPREV_,
         .temp = EXPREVCC_t,
         .slice1 = EXPREVCC01,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 253},
        {.name = "EXPTAXCC",
         .source = VALEXPTAX_,
         .temp = EXPTAXCC_t,
         .slice1 = EXPTAXCC01,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 274},
        {.name = "IMPCOSCC",
         .source = VALIMPCOS_,
         .temp = IMPCOSCC_t,
         .slice1 = IMPCOSCC01,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 295},
        {.name = "IMPTAXCC",
         .source = VALIMPTAX_,
         .temp = IMPTAXCC_t,
         .slice1 = IMPTAXCC01,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 316},
        // CIFDECOMP_(row, exporter, part): the exporter is sliced.
        {.name = "CIFCOMP",
         .source = CIFDECOMP_,
         .temp = CIFCOMP_t,
         .slice1 = CIFCOMP01,
         .first = 1,
         .last = 20,
         .rdim = 1,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 339},
        {.name = "CIFFOBCC",
         .source = CIFDECFOB_,
         .temp = CIFFOBCC_t,
         .slice1 = CIFFOBCC01,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 380},
        {.name = "CIFTRNCC",
         .source = CIFDECTRN_,
         .temp = CIFTRNCC_t,
         .slice1 = CIFTRNCC01,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0,
         .routine1 = 401},
        // The disposition tables have the region last, the value of output
        // in the middle, the self-sufficiency ratio last.
        {.name = "OUTDISP",
         .source = OUTDISP,
         .temp = OUTDISP_t,
         .slice1 = OUTDISP01,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 455},
        {.name = "DOMSALDISP",
         .source = DOMSALESDISP,
         .temp = DOMSALDISP_t,
         .slice1 = DOMSALDISP01,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 495},
        {.name = "IMPSALDISP",
         .source = IMPSALESDISP,
         .temp = IMPSALDISP_t,
         .slice1 = IMPSALDISP01,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 535},
        {.name = "VALOUT",
         .source = VALOUTPUT,
         .temp = VALOUT_t,
         .slice1 = VALOUT01,
         .first = 1,
         .last = 20,
         .rdim = 1,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 575},
        // Slices 1 to 18 and the temporary of slice 19; the rest follows
        // in the next routines.
        {.name = "SUFFIC",
         .source = SUFFICIENCY,
         .temp = SUFFICIENCY_,
         .slice1 = SUFFIC01,
         .first = 1,
         .last = 19,
         .rdim = 1,
         .from = {0, 1},
         .subset = subset::SLICE_REG_in_REG,
         .routine1 = 615},
    };
    v.back().ends_with_temporary = true;
    return v;
  }();
  return f;
}

std::vector<SliceFamily> slice_families_m06_m15() { return m06_m15_families(); }

std::vector<FormulaRow> formula_rows_m06_m15() { return m06_m15_formulas(); }

std::vector<ExportedChain> subset_chains_m06_m15() {
  // member set, indexed set, the subsets from the first to the second
  return {
      {2, 1, {1}},    {7, 13, {12}},    {12, 13, {13}},   {3, 14, {14}},
      {12, 14, {15}}, {4, 3, {2}},      {4, 14, {2, 14}}, {3, 9, {4}},
      {6, 9, {5}},    {3, 11, {4, 10}}, {22, 24, {18}},
  };
}

}  // namespace kv::tessarex
