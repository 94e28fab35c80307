// The unit table: unit numbers 51 to 290, each with an in-use flag, a
// 6-character description (named in I/O error reports), an output width
// (80 when handed out) and a temporary-copy mark ("y", "n"; "?" when free).

#pragma once

#include <array>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// State private to KVUNI2.
struct KVUNI2M {
  static constexpr int kSize = 240;
  std::array<int, kSize + 1> UN{};  // [POS] = 50 + POS
  std::array<int, kSize + 1> INUSE{};
  std::array<FixedStr<6>, kSize + 1> UNDESC{};
  std::array<int, kSize + 1> WIDTH{};
  std::array<char, kSize + 1> IsTempCopyOpen{};
  KVUNI2M() {
    for (int p = 1; p <= kSize; ++p) {
      UN[p] = 50 + p;
      WIDTH[p] = 80;
      IsTempCopyOpen[p] = '?';
    }
  }
};

// desc/desclen: the description argument (read by "new", written by "desc"
// and "tempc?").
void KVUNI2(Run& run, Text action, int& unit, char* desc, int desclen, Status& st);
inline void KVUNI2(Run& run, Text action, int& unit, Text desc, Status& st) {
  FixedText d(desc.len, desc);
  KVUNI2(run, action, unit, d.data(), d.len(), st);
}
template <int N>
void KVUNI2(Run& run, Text action, int& unit, FixedStr<N>& desc, Status& st) {
  KVUNI2(run, action, unit, desc.c, N, st);
}

// Takes the lowest free unit ("new"), gives it back ("end"), sets its width ("w512") or gives the
// width ("width": unit becomes it).
void KVUNIT(Run& run, Text action, int& unit, Status& st);

// connected := 1 when a file is connected to the unit, else 0 (reported when
// report is non-zero; kind "fatal" or another word, normally "internal").
void KVFLATUN(Run& run, int unit, int report, Text kind, int& connected, Status& st);

}  // namespace kv
