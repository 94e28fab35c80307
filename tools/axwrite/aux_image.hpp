// The contents of a model's two auxiliary files, derived from its model
// description: the records of the Auxiliary Statement file in file order
// and the arrays of the Auxiliary Table file. Writing them out is a
// separate step (aux_emit.hpp), so the derivation can be checked on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/axwrite/model_desc.hpp"

namespace kv::axw {

inline constexpr int kAuxVersion = 55;

// One array of the Auxiliary Table file: "1C" strings or "2I" integers.
struct AxtArray {
  std::string header;
  bool chars = false;
  int slen = 1;                   // 1C: string length
  std::vector<std::string> strs;  // 1C: each exactly slen characters
  int n1 = 0, n2 = 1;             // 2I: sizes
  std::vector<int32_t> ints;      // 2I: n1 x n2, first index fastest
};

// One record of the Auxiliary Statement file: a header record (4
// characters) or a plain record's payload.
struct AxsRecord {
  bool is_header = false;
  std::vector<unsigned char> payload;
};

struct AuxImage {
  std::vector<AxsRecord> axs;
  std::vector<AxtArray> axt;
  // The counts the Statement file carries.
  int NUMCS = 0, NUMFL = 0, NUMST = 0, NUMSS = 0, NUMRD = 0, NUMWR = 0, NUMDS = 0, NUMAS = 0,
      NUMTR = 0;
  int NUMIG = 0, NCSSTN = 0, NCSRIG = 0;
  // A model that simulates: variables, equations and the condensed and
  // condensed-and-backsolved lists, with their argument counts.
  int NUMVC = 0, NUMEQ = 0, NVCSTN = 0, NEQSTN = 0, NUMCVC = 0, NCVCSN = 0, NUMBVC = 0, NBVCSN = 0;
  int NUMCP = 0;  // complementarities
  int flags[17] = {};
  const AxtArray* find(std::string_view header) const;
};

// Derives the image. The description has been checked by parse(); derive
// only refuses what needs the whole model (err names the line).
bool derive(const ModelDesc& d, AuxImage& img, DescError& err);

}  // namespace kv::axw
