// TESSAREX's coefficient arrays: the table of their shapes against the
// model's list of arrays, allocation with fixed and data-given extents, the
// refusals with their trace names, freeing, and the copies to and from an
// area of the generic memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "models/tessarex/coefficient_store.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/models/tessarex_tables.hpp"

namespace {

namespace tx = kv::tessarex;
namespace coef = kv::tessarex::coef;
namespace set = kv::tessarex::set;
namespace desc = kv::tessarex::desc;

// The model's arrays by name, one line per run of arrays that share type,
// extents and the SET statement after which they are allocated ("-": none):
// a set's name is a dimension of its size, "K (NAME)" a dimension over the
// set whose size the model fixes at K, a bare K a fixed dimension without a
// set of its own.
const char* const kArrays = R"(
integer | MCOM | MCOM | COMMCOM
integer | DCOM | DCOM | COMDCOM
real | ENDW_COMM x REG | ENDW_COMM | ENDINCOME
real | ENDW_COMM x OUTP_COMM x REG | OUTP_COMM | ENDUSE_AGT
real | REG | REG | REGSAVING
real | TRAD_COMM x OUTP_COMM x REG | OUTP_COMM | FIRMIMP_AGT, FIRMDOM_AGT
real | TRAD_COMM x REG | TRAD_COMM | HOUIMP_AGT, HOUDOM_AGT, GOVIMP_AGT, GOVDOM_AGT
real | REG | REG | CAPSTOCK, DEPREC
real | TRAD_COMM x REG x REG | TRAD_COMM | EXPORT_MKT
real | MARG_COMM x REG | MARG_COMM | MARGSERVICE
real | ENDW_COMM x OUTP_COMM x REG | OUTP_COMM | ENDUSE_MKT
real | TRAD_COMM x OUTP_COMM x REG | OUTP_COMM | FIRMIMP_MKT, FIRMDOM_MKT
real | TRAD_COMM x REG | TRAD_COMM | HOUIMP_MKT, HOUDOM_MKT, GOVIMP_MKT, GOVDOM_MKT
real | TRAD_COMM x REG x REG | TRAD_COMM | IMPORT_MKT, EXPORT_FOB, IMPORT_CIF
real | TRAD_COMM x REG | TRAD_COMM | VPA
real | REG | REG | PRIVEXP
real | DEMD_COMM x OUTP_COMM x REG | DEMD_COMM | VFA
real | NSAV_COMM x REG | NSAV_COMM | VOA
real | REG | REG | REGINV
real | TRAD_COMM x REG | TRAD_COMM | VGA
real | REG | REG | GOVEXP, VEXPORTS, VIMPORTS
real | REG x 5 (GDPEXP_COL) | GDPEXP_COL | GDPEXP
real | REG | REG | NETFACTINC
real | TRAD_COMM x REG | TRAD_COMM | VDM
real | NSAV_COMM x REG | NSAV_COMM | VOM
real | REG | REG | NETAXES
real | REG x 3 (GDPSRC_COL) | GDPSRC_COL | GDPSRC
real | REG | REG | NETINV
real | REG x 4 (CAPACCT_COL) | CAPACCT_COL | CAPITALACCT
real | REG x 3 (CURACCT_COL) x COMM_ROWS | CURACCT_COL | CURRENTACCT
real | REG x 3 (CURACCT_COL) | CURACCT_COL | CURRENTACC_
real | REG x TRAD_COMM | TRAD_COMM | CURRENTACCX
real | SLICE_REG x 11 (GDPCOMP_COL) | GDPCOMP_COL | GDPCOMP, GDPCOMP_t
real | 11 (GDPCOMP_COL) | GDPCOMP_COL | GDPCOMP01, GDPCOMP02, GDPCOMP03, GDPCOMP04, GDPCOMP05, GDPCOMP06, GDPCOMP07, GDPCOMP08, GDPCOMP09, GDPCOMP10, GDPCOMP11, GDPCOMP12, GDPCOMP13, GDPCOMP14, GDPCOMP15, GDPCOMP16, GDPCOMP17, GDPCOMP18, GDPCOMP19, GDPCOMP20
real | SLICE_REG x 4 (CAPACCT_COL) | CAPACCT_COL | CAPACCT_t
real | 4 (CAPACCT_COL) | CAPACCT_COL | CAPACCT01, CAPACCT02, CAPACCT03, CAPACCT04, CAPACCT05, CAPACCT06, CAPACCT07, CAPACCT08, CAPACCT09, CAPACCT10, CAPACCT11, CAPACCT12, CAPACCT13, CAPACCT14, CAPACCT15, CAPACCT16, CAPACCT17, CAPACCT18, CAPACCT19, CAPACCT20
real | COMM_ROWS x SLICE_REG x 3 (CURACCT_COL) | CURACCT_COL | CURACCT_t
real | COMM_ROWS x 3 (CURACCT_COL) | CURACCT_COL | CURACCT01, CURACCT02, CURACCT03, CURACCT04, CURACCT05, CURACCT06, CURACCT07, CURACCT08, CURACCT09, CURACCT10, CURACCT11, CURACCT12, CURACCT13, CURACCT14, CURACCT15, CURACCT16, CURACCT17, CURACCT18, CURACCT19, CURACCT20
real | ENDW_ROWS x OUTP_COMM x SLICE_REG | ENDW_ROWS | EVFA_, EVFA_t
real | ENDW_ROWS x OUTP_COMM | ENDW_ROWS | EVFA01, EVFA02, EVFA03, EVFA04, EVFA05, EVFA06, EVFA07, EVFA08, EVFA09, EVFA10, EVFA11, EVFA12, EVFA13, EVFA14, EVFA15, EVFA16, EVFA17, EVFA18, EVFA19, EVFA20
real | SLICE_REG | SLICE_REG | VKB_t
real | 1 | - | VKB01, VKB02, VKB03, VKB04, VKB05, VKB06, VKB07, VKB08, VKB09, VKB10, VKB11, VKB12, VKB13, VKB14, VKB15, VKB16, VKB17, VKB18, VKB19, VKB20
real | TRAD_COMM x REG x REG x 2 (EXPVAL_PARTS) | EXPVAL_PARTS | VALEXPORTS
real | TRAD_COMM x REG x REG x 2 (IMPVAL_PARTS) | IMPVAL_PARTS | VALIMPORTS
real | TRAD_COMM x REG x REG x 2 (CIF_PARTS) | CIF_PARTS | CIFDECOMP
real | TRAD_COMM x REG x REG | TRAD_COMM | VALEXPREV_, EXPREVCC_t
real | REG x REG | REG | EXPREVCC01, EXPREVCC02, EXPREVCC03, EXPREVCC04, EXPREVCC05, EXPREVCC06, EXPREVCC07, EXPREVCC08, EXPREVCC09, EXPREVCC10
real | TRAD_COMM x REG x REG | TRAD_COMM | VALEXPTAX_, EXPTAXCC_t
real | REG x REG | REG | EXPTAXCC01, EXPTAXCC02, EXPTAXCC03, EXPTAXCC04, EXPTAXCC05, EXPTAXCC06, EXPTAXCC07, EXPTAXCC08, EXPTAXCC09, EXPTAXCC10
real | TRAD_COMM x REG x REG | TRAD_COMM | VALIMPCOS_, IMPCOSCC_t
real | REG x REG | REG | IMPCOSCC01, IMPCOSCC02, IMPCOSCC03, IMPCOSCC04, IMPCOSCC05, IMPCOSCC06, IMPCOSCC07, IMPCOSCC08, IMPCOSCC09, IMPCOSCC10
real | TRAD_COMM x REG x REG | TRAD_COMM | VALIMPTAX_, IMPTAXCC_t
real | REG x REG | REG | IMPTAXCC01, IMPTAXCC02, IMPTAXCC03, IMPTAXCC04, IMPTAXCC05, IMPTAXCC06, IMPTAXCC07, IMPTAXCC08, IMPTAXCC09, IMPTAXCC10
real | COMM_ROWS x REG x 2 (CIF_PARTS) | CIF_PARTS | CIFDECOMP_
real | REG x 2 (CIF_PARTS) | CIF_PARTS | CIFCOMP_tt
real | COMM_ROWS x SLICE_REG x 2 (CIF_PARTS) | CIF_PARTS | CIFCOMP_t
real | COMM_ROWS x 2 (CIF_PARTS) | CIF_PARTS | CIFCOMP01, CIFCOMP02, CIFCOMP03, CIFCOMP04, CIFCOMP05, CIFCOMP06, CIFCOMP07, CIFCOMP08, CIFCOMP09, CIFCOMP10, CIFCOMP11, CIFCOMP12, CIFCOMP13, CIFCOMP14, CIFCOMP15, CIFCOMP16, CIFCOMP17, CIFCOMP18, CIFCOMP19, CIFCOMP20
real | TRAD_COMM x REG x REG | TRAD_COMM | CIFDECFOB_, CIFFOBCC_t
real | REG x REG | REG | CIFFOBCC01, CIFFOBCC02, CIFFOBCC03, CIFFOBCC04, CIFFOBCC05, CIFFOBCC06, CIFFOBCC07, CIFFOBCC08, CIFFOBCC09, CIFFOBCC10
real | TRAD_COMM x REG x REG | TRAD_COMM | CIFDECTRN_, CIFTRNCC_t
real | REG x REG | REG | CIFTRNCC01, CIFTRNCC02, CIFTRNCC03, CIFTRNCC04, CIFTRNCC05, CIFTRNCC06, CIFTRNCC07, CIFTRNCC08, CIFTRNCC09, CIFTRNCC10
real | TRAD_COMM x 3 (OUTDISP_COL) x REG | OUTDISP_COL | OUTDISP
real | COMM_ROWS x 6 (SALES_COL) x REG | SALES_COL | DOMSALESDISP
real | TRAD_COMM x REG | TRAD_COMM | DOMSALESD_RT
real | 6 (SALES_COL) x REG | SALES_COL | DOMSALESD_CT
real | COMM_ROWS x 6 (SALES_COL) x REG | SALES_COL | IMPSALESDISP
real | TRAD_COMM x REG | TRAD_COMM | IMPSALESD_RT
real | 6 (SALES_COL) x REG | SALES_COL | IMPSALESD_CT
real | COMM_ROWS x REG x 3 (VALOUT_COL) | VALOUT_COL | VALOUTPUT
real | REG x 3 (VALOUT_COL) | VALOUT_COL | VALOUTPUT_
real | TRAD_COMM x REG | TRAD_COMM | SUFFICIENCY
real | TRAD_COMM x 3 (OUTDISP_COL) x SLICE_REG | OUTDISP_COL | OUTDISP_t
real | TRAD_COMM x 3 (OUTDISP_COL) | OUTDISP_COL | OUTDISP01, OUTDISP02, OUTDISP03, OUTDISP04, OUTDISP05, OUTDISP06, OUTDISP07, OUTDISP08, OUTDISP09, OUTDISP10, OUTDISP11, OUTDISP12, OUTDISP13, OUTDISP14, OUTDISP15, OUTDISP16, OUTDISP17, OUTDISP18, OUTDISP19, OUTDISP20
real | COMM_ROWS x 6 (SALES_COL) x SLICE_REG | SALES_COL | DOMSALDISP_t
real | COMM_ROWS x 6 (SALES_COL) | SALES_COL | DOMSALDISP01, DOMSALDISP02, DOMSALDISP03, DOMSALDISP04, DOMSALDISP05, DOMSALDISP06, DOMSALDISP07, DOMSALDISP08, DOMSALDISP09, DOMSALDISP10, DOMSALDISP11, DOMSALDISP12, DOMSALDISP13, DOMSALDISP14, DOMSALDISP15, DOMSALDISP16, DOMSALDISP17, DOMSALDISP18, DOMSALDISP19, DOMSALDISP20
real | COMM_ROWS x 6 (SALES_COL) x SLICE_REG | SALES_COL | IMPSALDISP_t
real | COMM_ROWS x 6 (SALES_COL) | SALES_COL | IMPSALDISP01, IMPSALDISP02, IMPSALDISP03, IMPSALDISP04, IMPSALDISP05, IMPSALDISP06, IMPSALDISP07, IMPSALDISP08, IMPSALDISP09, IMPSALDISP10, IMPSALDISP11, IMPSALDISP12, IMPSALDISP13, IMPSALDISP14, IMPSALDISP15, IMPSALDISP16, IMPSALDISP17, IMPSALDISP18, IMPSALDISP19, IMPSALDISP20
real | COMM_ROWS x SLICE_REG x 3 (VALOUT_COL) | VALOUT_COL | VALOUT_t
real | COMM_ROWS x 3 (VALOUT_COL) | VALOUT_COL | VALOUT01, VALOUT02, VALOUT03, VALOUT04, VALOUT05, VALOUT06, VALOUT07, VALOUT08, VALOUT09, VALOUT10, VALOUT11, VALOUT12, VALOUT13, VALOUT14, VALOUT15, VALOUT16, VALOUT17, VALOUT18, VALOUT19, VALOUT20
real | TRAD_COMM x SLICE_REG | TRAD_COMM | SUFFICIENCY_
real | TRAD_COMM | TRAD_COMM | SUFFIC01, SUFFIC02, SUFFIC03, SUFFIC04, SUFFIC05, SUFFIC06, SUFFIC07, SUFFIC08, SUFFIC09, SUFFIC10, SUFFIC11, SUFFIC12, SUFFIC13, SUFFIC14, SUFFIC15, SUFFIC16, SUFFIC17, SUFFIC18, SUFFIC19, SUFFIC20
real | DEMD_COMM x OUTP_COMM x REG x 2 x 2 | SOURCE | NVFA
real | TRAD_COMM x REG x 2 x 2 | SOURCE | NVPA, NVGA
real | STRUCT_ROWS x STRUCT_COLS x REG | STRUCT_COLS | BVSTRUCT
real | INPUT_ROWS x REG | INPUT_ROWS | BVSTRUCT_RT
real | STRUCT_COLS x REG | STRUCT_COLS | BVSTRUCT_CT
real | DCOM x STRUCT_COLS x REG | STRUCT_COLS | BVSTRUCT_D
real | MCOM x STRUCT_COLS x REG | STRUCT_COLS | BVSTRUCT_M
real | STRUCT_ROWS x STRUCT_COLS x REG | STRUCT_COLS | TXSTRUCT
real | INPUT_ROWS x REG | INPUT_ROWS | TXSTRUCT_RT
real | STRUCT_COLS x REG | STRUCT_COLS | TXSTRUCT_CT
real | DCOM x STRUCT_COLS x REG | STRUCT_COLS | TXSTRUCT_D
real | MCOM x STRUCT_COLS x REG | STRUCT_COLS | TXSTRUCT_M
real | STRUCT_ROWS x STRUCT_COLS x SLICE_REG | STRUCT_COLS | BVSTRUCT_, BVSTRUCT_t
real | STRUCT_ROWS x STRUCT_COLS | STRUCT_COLS | BVSTRUCT01, BVSTRUCT02, BVSTRUCT03, BVSTRUCT04, BVSTRUCT05, BVSTRUCT06, BVSTRUCT07, BVSTRUCT08, BVSTRUCT09, BVSTRUCT10, BVSTRUCT11, BVSTRUCT12, BVSTRUCT13, BVSTRUCT14, BVSTRUCT15, BVSTRUCT16, BVSTRUCT17, BVSTRUCT18, BVSTRUCT19, BVSTRUCT20
real | STRUCT_ROWS x STRUCT_COLS x SLICE_REG | STRUCT_COLS | TXSTRUCT_, TXSTRUCT_t
real | STRUCT_ROWS x STRUCT_COLS | STRUCT_COLS | TXSTRUCT01, TXSTRUCT02, TXSTRUCT03, TXSTRUCT04, TXSTRUCT05, TXSTRUCT06, TXSTRUCT07, TXSTRUCT08, TXSTRUCT09, TXSTRUCT10, TXSTRUCT11, TXSTRUCT12, TXSTRUCT13, TXSTRUCT14, TXSTRUCT15, TXSTRUCT16, TXSTRUCT17, TXSTRUCT18, TXSTRUCT19, TXSTRUCT20
real | DEMD_COMM x OUTP_COMM x SLICE_REG | DEMD_COMM | NVFADOMMKT_, NVFADOMMKT_t
real | DEMD_COMM x OUTP_COMM | DEMD_COMM | NVFADOMMKT01, NVFADOMMKT02, NVFADOMMKT03, NVFADOMMKT04, NVFADOMMKT05, NVFADOMMKT06, NVFADOMMKT07, NVFADOMMKT08, NVFADOMMKT09, NVFADOMMKT10, NVFADOMMKT11, NVFADOMMKT12, NVFADOMMKT13, NVFADOMMKT14, NVFADOMMKT15, NVFADOMMKT16, NVFADOMMKT17, NVFADOMMKT18, NVFADOMMKT19, NVFADOMMKT20
real | DEMD_COMM x OUTP_COMM x SLICE_REG | DEMD_COMM | NVFAIMPMKT_, NVFAIMPMKT_t
real | DEMD_COMM x OUTP_COMM | DEMD_COMM | NVFAIMPMKT01, NVFAIMPMKT02, NVFAIMPMKT03, NVFAIMPMKT04, NVFAIMPMKT05, NVFAIMPMKT06, NVFAIMPMKT07, NVFAIMPMKT08, NVFAIMPMKT09, NVFAIMPMKT10, NVFAIMPMKT11, NVFAIMPMKT12, NVFAIMPMKT13, NVFAIMPMKT14, NVFAIMPMKT15, NVFAIMPMKT16, NVFAIMPMKT17, NVFAIMPMKT18, NVFAIMPMKT19, NVFAIMPMKT20
real | DEMD_COMM x OUTP_COMM x SLICE_REG | DEMD_COMM | NVFADOMCTX_, NVFADOMCTX_t
real | DEMD_COMM x OUTP_COMM | DEMD_COMM | NVFADOMCTX01, NVFADOMCTX02, NVFADOMCTX03, NVFADOMCTX04, NVFADOMCTX05, NVFADOMCTX06, NVFADOMCTX07, NVFADOMCTX08, NVFADOMCTX09, NVFADOMCTX10, NVFADOMCTX11, NVFADOMCTX12, NVFADOMCTX13, NVFADOMCTX14, NVFADOMCTX15, NVFADOMCTX16, NVFADOMCTX17, NVFADOMCTX18, NVFADOMCTX19, NVFADOMCTX20
real | DEMD_COMM x OUTP_COMM x SLICE_REG | DEMD_COMM | NVFAIMPCTX_, NVFAIMPCTX_t
real | DEMD_COMM x OUTP_COMM | DEMD_COMM | NVFAIMPCTX01, NVFAIMPCTX02, NVFAIMPCTX03, NVFAIMPCTX04, NVFAIMPCTX05, NVFAIMPCTX06, NVFAIMPCTX07, NVFAIMPCTX08, NVFAIMPCTX09, NVFAIMPCTX10, NVFAIMPCTX11, NVFAIMPCTX12, NVFAIMPCTX13, NVFAIMPCTX14, NVFAIMPCTX15, NVFAIMPCTX16, NVFAIMPCTX17, NVFAIMPCTX18, NVFAIMPCTX19, NVFAIMPCTX20
real | TRAD_COMM x 2 (SOURCE) x SLICE_REG | SOURCE | NVPAMKT_, NVPAMKT_t
real | TRAD_COMM x 2 (SOURCE) | SOURCE | NVPAMKT01, NVPAMKT02, NVPAMKT03, NVPAMKT04, NVPAMKT05, NVPAMKT06, NVPAMKT07, NVPAMKT08, NVPAMKT09, NVPAMKT10, NVPAMKT11, NVPAMKT12, NVPAMKT13, NVPAMKT14, NVPAMKT15, NVPAMKT16, NVPAMKT17, NVPAMKT18, NVPAMKT19, NVPAMKT20
real | TRAD_COMM x 2 (SOURCE) x SLICE_REG | SOURCE | NVPACOMTAX_, NVPACOMTAX_t
real | TRAD_COMM x 2 (SOURCE) | SOURCE | NVPACOMTAX01, NVPACOMTAX02, NVPACOMTAX03, NVPACOMTAX04, NVPACOMTAX05, NVPACOMTAX06, NVPACOMTAX07, NVPACOMTAX08, NVPACOMTAX09, NVPACOMTAX10, NVPACOMTAX11, NVPACOMTAX12, NVPACOMTAX13, NVPACOMTAX14, NVPACOMTAX15, NVPACOMTAX16, NVPACOMTAX17, NVPACOMTAX18, NVPACOMTAX19, NVPACOMTAX20
real | TRAD_COMM x 2 (SOURCE) x SLICE_REG | SOURCE | NVGAMKT_, NVGAMKT_t
real | TRAD_COMM x 2 (SOURCE) | SOURCE | NVGAMKT01, NVGAMKT02, NVGAMKT03, NVGAMKT04, NVGAMKT05, NVGAMKT06, NVGAMKT07, NVGAMKT08, NVGAMKT09, NVGAMKT10, NVGAMKT11, NVGAMKT12, NVGAMKT13, NVGAMKT14, NVGAMKT15, NVGAMKT16, NVGAMKT17, NVGAMKT18, NVGAMKT19, NVGAMKT20
real | TRAD_COMM x 2 (SOURCE) x SLICE_REG | SOURCE | NVGACOMTAX_, NVGACOMTAX_t
real | TRAD_COMM x 2 (SOURCE) | SOURCE | NVGACOMTAX01, NVGACOMTAX02, NVGACOMTAX03, NVGACOMTAX04, NVGACOMTAX05, NVGACOMTAX06, NVGACOMTAX07, NVGACOMTAX08, NVGACOMTAX09, NVGACOMTAX10, NVGACOMTAX11, NVGACOMTAX12, NVGACOMTAX13, NVGACOMTAX14, NVGACOMTAX15, NVGACOMTAX16, NVGACOMTAX17, NVGACOMTAX18, NVGACOMTAX19, NVGACOMTAX20
real | NSAV_COMM x REG | NSAV_COMM | rTO
real | ENDW_COMM x OUTP_COMM x REG | OUTP_COMM | rTF
real | TRAD_COMM x REG | TRAD_COMM | rTPD, rTPI, rTGD, rTGI
real | TRAD_COMM x OUTP_COMM x REG | OUTP_COMM | rTFD, rTFI
real | TRAD_COMM x REG x REG | TRAD_COMM | rTXS, rTMS
)";

// One parsed line of kArrays. A dimension takes one of three forms: "REG" becomes (number of REG,
// 0), "5 (GDPEXP_COL)" becomes (number of GDPEXP_COL, 5), and a bare "2" becomes (-1, 2).
struct ArrayRun {
  char type;
  std::vector<std::pair<int, int>> dims;  // (set, fixed size or 0)
  // Number of the allocating set, 0 where the line has "-".
  int set;
  std::vector<std::string> names;
};

// The number of the set of a name (0: none).
int set_named(const std::string& name) {
  // Set numbers count from 1 while kSets is indexed from 0, so a match at index s gives number s +
  // 1.
  for (size_t s = 0; s < desc::kSets.size(); ++s)
    if (desc::kSets[s].name == name) return static_cast<int>(s) + 1;
  // ADD_FAILURE marks the test as failed without leaving the function. The ASSERT macros return
  // without a value and so cannot be used in a function that returns an int.
  ADD_FAILURE() << "no set " << name;
  return 0;
}

// Turns kArrays into one ArrayRun per line. The row pattern splits off the four fields, then the
// extents are cut at "x" and the names at commas. For example, "REG x 3 (CURACCT_COL) x COMM_ROWS"
// yields the dimensions (REG, 0), (CURACCT_COL, 3), (COMM_ROWS, 0), with each name replaced by its
// set number.
std::vector<ArrayRun> expected_runs() {
  std::vector<ArrayRun> v;
  std::istringstream in(kArrays);
  std::string line;
  // The third group admits neither blanks nor bars, so a line with three bars can be split in one
  // way only. The hyphen in its class lets "-" through for arrays without an allocating set.
  const std::regex row(R"((integer|real) \| (.*) \| ([-A-Z_0-9]+) \| (.*))");
  while (std::getline(in, line)) {
    // The raw string begins with a line break, so the first line read is empty.
    if (line.empty()) continue;
    std::smatch m;
    if (!std::regex_match(line, m, row)) {
      // A line that does not fit the pattern fails the test but is skipped, so the remaining lines
      // are still checked.
      ADD_FAILURE() << line;
      continue;
    }
    ArrayRun r;
    r.type = m[1] == "integer" ? 'i' : 'r';
    std::istringstream ext(m[2].str());
    std::string d;
    // The separator is the lower-case letter x. Set names are written in capitals, so the cut can
    // never fall inside one; a set name with a small x would break this.
    while (std::getline(ext, d, 'x')) {
      std::smatch e;
      // regex_replace replaces every match, so one call trims both ends. The blank inside "5
      // (GDPEXP_COL)" stays, and the second pattern below needs it.
      const std::string t = std::regex_replace(d, std::regex("^ +| +$"), "");
      if (std::regex_match(t, e, std::regex(R"([A-Z][A-Z_0-9]*)"))) {
        r.dims.push_back({set_named(e[0]), 0});
      } else if (std::regex_match(t, e, std::regex(R"((\d+) \(([A-Z][A-Z_0-9]*)\))"))) {
        r.dims.push_back({set_named(e[2]), std::stoi(e[1])});
      } else {
        // The -1 keeps this case apart from a real set number: the test then skips the comparison
        // of sets. The size must be above 0, because 0 would send the test to the set table with
        // index -1.
        r.dims.push_back({-1, std::stoi(t)});  // no set of its own
      }
    }
    // "-" is handled here because set_named would report it as an unknown set.
    r.set = m[3] == "-" ? 0 : set_named(m[3]);
    // Names are separated by a comma and a blank; the split leaves the blank in front of each
    // later name, and the replacement removes it.
    std::istringstream ns(m[4].str());
    std::string n;
    while (std::getline(ns, n, ',')) r.names.push_back(std::regex_replace(n, std::regex(" "), ""));
    v.push_back(r);
  }
  return v;
}

// Googletest builds a new fixture object for each test, so f and st start afresh and an array
// allocated in one test is not left over in the next.
class TxStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables are set up before the sizes are overwritten below, so the sizes the tests see are
    // the ones written here.
    kvtest::tessarex_tables(f.run, st);
    // A fatal failure in SetUp keeps the test body from running, so no test works on half-built
    // tables.
    ASSERT_FALSE(st.error());
    // Set sizes unlike every fixed size, so that a fixed extent taken from
    // the set table shows.
    for (int s = 1; s <= desc::kNumSets; ++s) sets().SSZ(s) = 7 + s % 3;
  }
  // Returns a reference, so a test can change a size through it before it allocates. SetUp leaves
  // 7, 8 or 9 in every set (set 1 has 8, set 2 has 9, set 3 has 7), none of which occurs among the
  // fixed sizes 1 to 6 and 11 of kArrays.
  kv::RVINC5& sets() { return f.run.mod<kv::RVINC5>(); }
  kvtest::FrameRun f;
  kv::Status st;
};

// Works in two passes. The first takes each name of kArrays, compares its shape and then really
// allocates it to compare the extents. The second runs over all numbers of the description and
// compares shapes only, so it also covers arrays that kArrays leaves out.
TEST_F(TxStore, EveryArrayHasTheModelsTypeExtentsNameAndAllocatingSet) {
  const std::vector<ArrayRun> runs = expected_runs();
  std::set<int> listed;
  for (const ArrayRun& r : runs)
    for (const std::string& name : r.names) {
      SCOPED_TRACE(name);
      const int n = kvtest::txn::coefficient(name);
      // n is used as an array number from here on, so a name without one ends the whole test, not
      // just this round of the loop.
      ASSERT_NE(n, 0);
      // insert returns false in second when the number was there before, which catches a name
      // listed twice or two names that lead to the same number.
      EXPECT_TRUE(listed.insert(n).second);
      const kv::CoefficientShape s = tx::coefficient_shape(n);
      EXPECT_EQ(s.type, r.type);
      EXPECT_EQ(tx::allocating_set(n), r.set);
      // The base data go by number only.
      EXPECT_TRUE(s.name.empty() ? kvtest::txn::read_in(n) : s.name == name) << s.name;
      // This has to be a fatal check: the loop below indexes r.dims by the rank of the shape.
      ASSERT_EQ(s.nargs, static_cast<int>(r.dims.size()));
      // The arrays stay allocated until the test ends. Each may be made only once, as a second
      // SSAL1C for the same number is an error.
      tx::SSAL1C(f.run, n, st);
      ASSERT_FALSE(st.error()) << st.trim();
      // Integer and real arrays are reached through separate accessors, so the type letter decides
      // which one is asked.
      const int rank = r.type == 'i' ? tx::integer_coefficient(f.run, n).rank()
                                     : tx::real_coefficient(f.run, n).rank();
      ASSERT_EQ(rank, s.nargs);
      for (int d = 1; d <= s.nargs; ++d) {
        // Inside this loop the plain name set is the set's number and hides the namespace alias.
        const auto [set, fixed] = r.dims[static_cast<size_t>(d - 1)];
        // A fixed size takes precedence over the set table. For GDPEXP, REG x 5 (GDPEXP_COL),
        // dimension 1 must follow SSZ of REG, while dimension 2 must be 5 although SSZ of
        // GDPEXP_COL holds a value from 7 to 9.
        const int64_t want = fixed > 0 ? fixed : sets().SSZ(set);
        const int64_t got = r.type == 'i' ? tx::integer_coefficient(f.run, n).extent(d)
                                          : tx::real_coefficient(f.run, n).extent(d);
        EXPECT_EQ(got, want) << "dimension " << d;
        // Bare sizes such as the two last dimensions of NVFA carry -1 here and have no set to
        // compare.
        if (set > 0) {
          EXPECT_EQ(s.sets[static_cast<size_t>(d - 1)], set);
        }
      }
    }
  // Every array of the description, listed or not, has its declaration's
  // type and sets, the fixed sizes of those sets, and its highest set for
  // the allocating one.
  for (int n = 1; n <= desc::kNumCoefficients; ++n) {
    const desc::Coefficient& d = desc::kCoefficients[static_cast<size_t>(n - 1)];
    SCOPED_TRACE(d.name);
    const kv::CoefficientShape s = tx::coefficient_shape(n);
    EXPECT_EQ(s.type, d.type);
    // Collects the highest set number among the dimensions. ENDINCOME, over sets 7 and 1, gives 7,
    // so its allocation belongs to set 7.
    int highest = 0;
    if (d.nargs == 0) {  // a single value: one place
      ASSERT_EQ(s.nargs, 1);
      EXPECT_EQ(s.sets[0], 0);
      EXPECT_EQ(s.fixed[0], 1);
      EXPECT_EQ(tx::allocating_set(n), 0);
      continue;
    }
    ASSERT_EQ(s.nargs, d.nargs);
    for (size_t k = 0; k < static_cast<size_t>(d.nargs); ++k) {
      highest = std::max(highest, d.sets[k]);
      // A dimension of the shape may have set 0 and passes; any other number must be the declared
      // one.
      if (s.sets[k] != 0) {
        EXPECT_EQ(s.sets[k], d.sets[k]) << k;
      }
      if (s.fixed[k] > 0) {
        // The size is looked up through the declared set, not through s.sets, so the check also
        // works for a dimension whose set is 0 in the shape.
        EXPECT_EQ(s.fixed[k], desc::kSets[static_cast<size_t>(d.sets[k] - 1)].fixed_size) << k;
      }
    }
    EXPECT_EQ(tx::allocating_set(n), highest);
  }
  EXPECT_EQ(f.take(), "");
}

// Runs in stages on the same two arrays, and the order matters: fill on allocation, numbers
// outside the model, a refused second allocation, freeing, and a new allocation with an empty set.
TEST_F(TxStore, FillValueNumbersOutsideTheModelAndDoubleAllocation) {
  // Reals take the fill value as it is, the two mappings truncated.
  f.run.mod<kv::RVINC4>().CSINVL = -3.7f;
  tx::SSAL1C(f.run, coef::COMMCOM, st);
  tx::SSAL1C(f.run, coef::GDPEXP, st);
  // Truncation goes toward zero: -3.7 becomes -3, where rounding or rounding down would give -4.
  EXPECT_EQ(tx::integer_coefficient(f.run, coef::COMMCOM).flat(0), -3);
  // The f suffix is needed for an exact match, since -3.7 as a double differs from its four-byte
  // value.
  EXPECT_EQ(tx::real_coefficient(f.run, coef::GDPEXP).flat(0), -3.7f);
  // REG is set 1 with size 7 + 1 % 3 = 8, so the array has 8 * 5 = 40 places.
  EXPECT_EQ(tx::real_coefficient(f.run, coef::GDPEXP).size(), sets().SSZ(set::REG) * 5);

  // The old warning serves as a marker: numbers just outside 1 to kNumCoefficients must return
  // without touching the status and without printing.
  st.set("W-left by an earlier call");
  for (int n : {0, -1, desc::kNumCoefficients + 1}) tx::SSAL1C(f.run, n, st);
  EXPECT_EQ(st.trim(), "W-left by an earlier call");
  EXPECT_EQ(f.take(), "");

  st.clear();
  // 4.0 differs from the fill value -3.7, so a refused call that still replaced or refilled the
  // array would show in the last check of this stage.
  tx::real_coefficient(f.run, coef::GDPEXP).flat(0) = 4.0f;
  tx::SSAL1C(f.run, coef::GDPEXP, st);
  // An array that already exists is reported with the same status as a real lack of memory.
  EXPECT_EQ(st.trim(), "E-Insufficient memory");
  const std::string out = f.take();
  EXPECT_NE(out.find("Unable to allocate sufficient memory."), std::string::npos) << out;
  // The routine name is padded to ten columns: the six letters of SSAL1C and four blanks.
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: SSAL1C    )"), std::string::npos) << out;
  EXPECT_EQ(tx::real_coefficient(f.run, coef::GDPEXP).flat(0), 4.0f);

  // Freed, every array is gone and can be made again; the warning stays.
  st.set("W-kept");
  tx::SSDAAC(f.run, st);
  EXPECT_EQ(st.trim(), "W-kept");
  EXPECT_FALSE(tx::real_coefficient(f.run, coef::GDPEXP).allocated());
  EXPECT_FALSE(tx::integer_coefficient(f.run, coef::COMMCOM).allocated());
  f.run.mod<kv::RVINC4>().CSINIT = false;
  // With REG at 0, GDPEXP has 0 * 5 = 0 places. That is no error, and the array still counts as
  // allocated, so allocated() and size() must be asked separately.
  sets().SSZ(set::REG) = 0;
  st.clear();
  tx::SSAL1C(f.run, coef::GDPEXP, st);
  EXPECT_FALSE(st.error());
  EXPECT_TRUE(tx::real_coefficient(f.run, coef::GDPEXP).allocated());
  EXPECT_EQ(tx::real_coefficient(f.run, coef::GDPEXP).size(), 0);
}

// Provokes a failure in the middle of SSALAC by allocating DOMSALDISP18 beforehand. Array 17 must
// then exist and 19 must not, which shows that the run goes up by number and ends at the failure.
// HOUDOM_MKT, the only one marked 'y', is expected to stay unallocated.
TEST_F(TxStore, AllocatingAllStopsAtTheFirstFailure) {
  auto& c = f.run.mod<kv::RVINC1>();
  c.NUMCS = desc::kNumCoefficients;
  for (int k = 1; k <= desc::kNumCoefficients; ++k)
    c.CSPOSTSIM(k) = k == coef::HOUDOM_MKT ? 'y' : 'n';
  // This call succeeds; the error comes when SSALAC reaches the same array again.
  tx::SSAL1C(f.run, coef::DOMSALDISP18, st);
  tx::SSALAC(f.run, st);
  EXPECT_EQ(st.trim(), "E-Insufficient memory");
  EXPECT_TRUE(tx::real_coefficient(f.run, coef::DOMSALDISP17).allocated());
  EXPECT_FALSE(tx::real_coefficient(f.run, coef::HOUDOM_MKT).allocated());
  EXPECT_FALSE(tx::real_coefficient(f.run, coef::DOMSALDISP19).allocated());
  const std::string out = f.take();
  // The position of the inner message is the starting point for the next search, so the message of
  // SSALAC must come after that of SSAL1C. The outer name is printed without padding.
  const size_t own = out.find("(ERROR RETURN FROM ROUTINE: SSAL1C    )");
  ASSERT_NE(own, std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: SSALAC)", own), std::string::npos) << out;
}

// ENDINCOME over sets 7 and 1: element (i, j) at place i + 2(j-1);
// the other area untouched; and back again bit for bit.
TEST_F(TxStore, CopiesMoveTheWholeArrayInStorageOrder) {
  // The copies below are called as kv::SSCTRI and kv::SSRITC, not through tx, so the model's
  // procedures are installed in the run first.
  tx::install_copy_procedures(f.run);
  // Sizes must be set before SSAL1C, which takes the extents from them. ENDINCOME then has 2 * 3 =
  // 6 places.
  sets().SSZ(set::ENDW_COMM) = 2;
  sets().SSZ(set::REG) = 3;
  for (int n : {coef::COMMCOM, coef::ENDINCOME, coef::GDPCOMP01, coef::VKB01})
    tx::SSAL1C(f.run, n, st);
  kv::RArray& a = tx::real_coefficient(f.run, coef::ENDINCOME);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = static_cast<float>(10 * i + j);
  // Both areas are longer than any array copied here, and no array holds -1, so a place written
  // beyond the end of an array shows.
  std::vector<float> r(20, -1.0f);
  std::vector<int32_t> k(20, -1);
  kv::SSCTRI(f.run, coef::ENDINCOME, 20, r.data(), 20, k.data(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  // The first index runs fastest: a(2, 3) = 23 lands at place 2 + 2 * (3 - 1) = 6, which is r[5].
  // The seventh value checks that the copy ends there.
  EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + 7),
            (std::vector<float>{11, 21, 12, 22, 13, 23, -1}));
  for (int32_t v : k) EXPECT_EQ(v, -1);

  // GDPCOMP01 has its 11 places whatever the set table says; VKB01 one.
  std::fill(r.begin(), r.end(), -1.0f);
  // SSZ of GDPCOMP_COL is between 7 and 9, so a copy that followed the set table would stop short
  // of r[10].
  kv::SSCTRI(f.run, coef::GDPCOMP01, 20, r.data(), 20, k.data(), st);
  EXPECT_EQ(r[10], 0.0f);
  EXPECT_EQ(r[11], -1.0f);
  // r is not refilled before this copy, so r[1] still holds the zero that GDPCOMP01 left there.
  kv::SSCTRI(f.run, coef::VKB01, 20, r.data(), 20, k.data(), st);
  EXPECT_EQ(r[1], 0.0f);

  // These values need their own checks after the way back: -0.0 equals 0.0, so only signbit tells
  // them apart, and a NaN is not equal to itself. Places 1, 2 and 6 go to a(1, 1), a(2, 1) and
  // a(2, 3).
  r[0] = -0.0f;
  r[1] = std::nanf("");
  r[5] = INFINITY;
  kv::SSRITC(f.run, coef::ENDINCOME, 20, r.data(), 20, k.data(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  EXPECT_TRUE(std::signbit(a(1, 1)));
  EXPECT_TRUE(std::isnan(a(2, 1)));
  EXPECT_EQ(a(2, 3), INFINITY);
  // Was 12 before; the zero comes from r[2], so the array really was overwritten.
  EXPECT_EQ(a(1, 2), 0.0f);

  // The mapping COMMCOM goes to the integer area only.
  tx::integer_coefficient(f.run, coef::COMMCOM).fill(5);
  kv::SSCTRI(f.run, coef::COMMCOM, 20, r.data(), 20, k.data(), st);
  // The last place of the mapping and the one after it together fix the length of the copy.
  EXPECT_EQ(k[static_cast<size_t>(sets().SSZ(set::MCOM) - 1)], 5);
  EXPECT_EQ(k[static_cast<size_t>(sets().SSZ(set::MCOM))], -1);
  EXPECT_EQ(f.take(), "");
}

// Calls the tx routines directly, so no procedures need installing. SSAL1C passes over such
// numbers in silence, but the copies answer with an error and a message.
TEST_F(TxStore, CopiesRefuseNumbersOutsideTheModel) {
  std::vector<float> r(4, 1.0f);
  std::vector<int32_t> k(4, 1);
  struct Case {
    int n;
    // Chooses the direction: true for SSCTRI, array to area, and false for SSRITC, area to array.
    bool in;
  };
  for (const Case& c : {Case{0, true}, Case{-1, false}, Case{desc::kNumCoefficients + 1, true}}) {
    // A new status for each case, so an error from one round cannot pass for that of the next.
    kv::Status s;
    if (c.in) {
      tx::SSCTRI(f.run, c.n, 4, r.data(), 4, k.data(), s);
    } else {
      tx::SSRITC(f.run, c.n, 4, r.data(), 4, k.data(), s);
    }
    EXPECT_EQ(s.trim(), "E-Unexpected CSNO");
    const std::string out = f.take();
    // The whole text is compared, which also shows that take() empties the output: nothing from
    // the round before may stand in front.
    EXPECT_EQ(out, std::string("  \n   (ERROR RETURN FROM ROUTINE: ") +
                       (c.in ? "SSCTRI" : "SSRITC") + "    )\n   (E-Unexpected CSNO)\n");
  }
  // The refused calls must leave the real area as it was.
  EXPECT_EQ(r, std::vector<float>(4, 1.0f));
}

}  // namespace
