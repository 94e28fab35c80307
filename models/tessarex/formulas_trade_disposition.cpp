// The rows and slice families of the trade and disposition group of
// statement routines as the model's tables take them.
#include "models/tessarex/formulas_trade_disposition.hpp"

#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/engine_formulas.hpp"

namespace kv::tessarex {

const std::vector<SliceFamily>& trade_disposition_families() {
  using namespace coef;
  static const std::vector<SliceFamily> f = [] {
    std::vector<SliceFamily> v = {
        // The last six current-account slices; slices 1 to 14 come before.
        {.family = family::CURACCT,
         .source = CURRENTACCT,
         .temp = CURACCT_t,
         .first = 15,
         .last = 20,
         .rdim = 1,
         .from = {1, 2, 0},
         .subset = subset::SLICE_REG_in_REG},
        // EVFA_ is held over the slice regions themselves.
        {.family = family::EVFA,
         .source = EVFA_,
         .temp = EVFA_t,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = 0},
        // One value per region: each slice is a single value.
        {.family = family::VKB,
         .source = CAPSTOCK,
         .temp = VKB_t,
         .first = 1,
         .last = 20,
         .rdim = 0,
         .from = {0},
         .subset = subset::SLICE_REG_in_REG},
        // The commodity slices of the trade tables (commodity, exporter, importer).
        {.family = family::EXPREVCC,
         .source = VALEXPREV_,
         .temp = EXPREVCC_t,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0},
        {.family = family::EXPTAXCC,
         .source = VALEXPTAX_,
         .temp = EXPTAXCC_t,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0},
        {.family = family::IMPCOSCC,
         .source = VALIMPCOS_,
         .temp = IMPCOSCC_t,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0},
        {.family = family::IMPTAXCC,
         .source = VALIMPTAX_,
         .temp = IMPTAXCC_t,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0},
        // CIFDECOMP_(row, exporter, part): the exporter is sliced.
        {.family = family::CIFCOMP,
         .source = CIFDECOMP_,
         .temp = CIFCOMP_t,
         .first = 1,
         .last = 20,
         .rdim = 1,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG},
        {.family = family::CIFFOBCC,
         .source = CIFDECFOB_,
         .temp = CIFFOBCC_t,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0},
        {.family = family::CIFTRNCC,
         .source = CIFDECTRN_,
         .temp = CIFTRNCC_t,
         .first = 1,
         .last = 10,
         .rdim = 0,
         .from = {0, 1, 2},
         .subset = 0},
        // The disposition tables have the region last, the value of output
        // in the middle, the self-sufficiency ratio last.
        {.family = family::OUTDISP,
         .source = OUTDISP,
         .temp = OUTDISP_t,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG},
        {.family = family::DOMSALDISP,
         .source = DOMSALESDISP,
         .temp = DOMSALDISP_t,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG},
        {.family = family::IMPSALDISP,
         .source = IMPSALESDISP,
         .temp = IMPSALDISP_t,
         .first = 1,
         .last = 20,
         .rdim = 2,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG},
        {.family = family::VALOUT,
         .source = VALOUTPUT,
         .temp = VALOUT_t,
         .first = 1,
         .last = 20,
         .rdim = 1,
         .from = {0, 1, 2},
         .subset = subset::SLICE_REG_in_REG},
        // Slices 1 to 18 and the temporary of slice 19; the rest follows
        // in the next routines.
        {.family = family::SUFFIC,
         .source = SUFFICIENCY,
         .temp = SUFFICIENCY_,
         .first = 1,
         .last = 19,
         .rdim = 1,
         .from = {0, 1},
         .subset = subset::SLICE_REG_in_REG},
    };
    v.back().ends_with_temporary = true;
    return v;
  }();
  return f;
}

std::vector<SliceFamily> slice_families_trade_disposition() { return trade_disposition_families(); }

std::vector<FormulaRow> formula_rows_trade_disposition() { return trade_disposition_formulas(); }

std::vector<ExportedChain> subset_chains_trade_disposition() {
  std::vector<ExportedChain> v;
  for (const formula::Formula& f : trade_disposition_singles()) engine::chains_of(f, v);
  return v;
}

}  // namespace kv::tessarex
