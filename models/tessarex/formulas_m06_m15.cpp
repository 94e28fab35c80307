// The rows and slice families of statement routines M00006 to M00015 as the
// model's tables take them.
#include "models/tessarex/formulas_m06_m15.hpp"

#include "models/tessarex/coefficient_table.hpp"

namespace kv::tessarex {

const std::vector<SliceFamily>& m06_m15_families() {
  using namespace coef;
  // Coefficient numbers of the tables, their temporaries and first slices.
  enum : int {
    C12 = 12,  // the capital stock of each region
    EVFA_ = 110,
    EVFA_t,
    EVFA01,
    VKB_t = 132,
    VKB01,
    VALEXPREV_ = 156,
    EXPREVCC_t,
    EXPREVCC01,
    VALEXPTAX_ = 168,
    EXPTAXCC_t,
    EXPTAXCC01,
    VALIMPCOS_ = 180,
    IMPCOSCC_t,
    IMPCOSCC01,
    VALIMPTAX_ = 192,
    IMPTAXCC_t,
    IMPTAXCC01,
    CIFDECOMP_ = 204,
    CIFCOMP_t = 206,
    CIFCOMP01,
    CIFDECFOB_ = 227,
    CIFFOBCC_t,
    CIFFOBCC01,
    CIFDECTRN_ = 239,
    CIFTRNCC_t,
    CIFTRNCC01,
    OUTDISP = 251,
    DOMSALESDISP,
    IMPSALESDISP = 255,
    VALOUTPUT = 258,
    SUFFICIENCY = 260,
    OUTDISP_t,
    OUTDISP01,
    DOMSALDISP_t = 282,
    DOMSALDISP01,
    IMPSALDISP_t = 303,
    IMPSALDISP01,
    VALOUT_t = 324,
    VALOUT01,
    SUFFICIENCY_ = 345,
    SUFFIC01,
  };
  static const std::vector<SliceFamily> f = [] {
    std::vector<SliceFamily> v = {
        // The last six current-account slices; slices 1 to 14 come before.
        {"CURACCT", CURRENTACCT, CURACCT_t, CURACCT01, 15, 20, 1, {1, 2, 0}, 1, 152, 365},
        // EVFA_ is held over the slice regions themselves.
        {"EVFA", EVFA_, EVFA_t, EVFA01, 1, 20, 2, {0, 1, 2}, 0, 166, 401},
        // One value per region: each slice is a single value.
        {"VKB", C12, VKB_t, VKB01, 1, 20, 0, {0}, 1, 206, 462},
        // The commodity slices of the trade tables (commodity, exporter, importer).
        {"EXPREVCC", VALEXPREV_, EXPREVCC_t, EXPREVCC01, 1, 10, 0, {0, 1, 2}, 0, 253, 524},
        {"EXPTAXCC", VALEXPTAX_, EXPTAXCC_t, EXPTAXCC01, 1, 10, 0, {0, 1, 2}, 0, 274, 557},
        {"IMPCOSCC", VALIMPCOS_, IMPCOSCC_t, IMPCOSCC01, 1, 10, 0, {0, 1, 2}, 0, 295, 590},
        {"IMPTAXCC", VALIMPTAX_, IMPTAXCC_t, IMPTAXCC01, 1, 10, 0, {0, 1, 2}, 0, 316, 623},
        // CIFDECOMP_(row, exporter, part): the exporter is sliced.
        {"CIFCOMP", CIFDECOMP_, CIFCOMP_t, CIFCOMP01, 1, 20, 1, {0, 1, 2}, 1, 339, 669},
        {"CIFFOBCC", CIFDECFOB_, CIFFOBCC_t, CIFFOBCC01, 1, 10, 0, {0, 1, 2}, 0, 380, 722},
        {"CIFTRNCC", CIFDECTRN_, CIFTRNCC_t, CIFTRNCC01, 1, 10, 0, {0, 1, 2}, 0, 401, 755},
        // The disposition tables have the region last, the value of output
        // in the middle, the self-sufficiency ratio last.
        {"OUTDISP", OUTDISP, OUTDISP_t, OUTDISP01, 1, 20, 2, {0, 1, 2}, 1, 455, 842},
        {"DOMSALDISP", DOMSALESDISP, DOMSALDISP_t, DOMSALDISP01, 1, 20, 2, {0, 1, 2}, 1, 495, 903},
        {"IMPSALDISP", IMPSALESDISP, IMPSALDISP_t, IMPSALDISP01, 1, 20, 2, {0, 1, 2}, 1, 535, 964},
        {"VALOUT", VALOUTPUT, VALOUT_t, VALOUT01, 1, 20, 1, {0, 1, 2}, 1, 575, 1025},
        // Slices 1 to 18 and the temporary of slice 19; the rest follows
        // in the next routines.
        {"SUFFIC", SUFFICIENCY, SUFFICIENCY_, SUFFIC01, 1, 19, 1, {0, 1}, 1, 615, 1086},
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
