// Header-array files: writers, readers, header search and listing, size
// queries, duplicate headers, file properties, creation information,
// model-description headers and header copy.
//
// Stores are passed as in the original: a pointer to the first element with
// the declared extents; positions and indices are 1-based. String stores are
// views of contiguous fixed-width elements (FixedStr<N> arrays qualify).
// Every routine ends with the status; files are untrusted: every count read
// is checked before it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// A read-only view of an array of fixed-width strings.
struct CStrs {
  const char* p = nullptr;
  int elen = 1;
  CStrs() = default;
  CStrs(const char* base, int len) : p(base), elen(len) {}
  template <int N>
  CStrs(const FixedStr<N>* a) : p(a ? a->c : nullptr), elen(N) {}
  template <int N>
  CStrs(const std::vector<FixedStr<N>>& v) : p(v.empty() ? nullptr : v[0].c), elen(N) {}
  const char* at(int64_t i1) const { return p + (i1 - 1) * elen; }
};
// A writable view of an array of fixed-width strings.
struct Strs {
  char* p = nullptr;
  int elen = 1;
  Strs() = default;
  Strs(char* base, int len) : p(base), elen(len) {}
  template <int N>
  Strs(FixedStr<N>* a) : p(a ? a->c : nullptr), elen(N) {}
  template <int N>
  Strs(std::vector<FixedStr<N>>& v) : p(v.empty() ? nullptr : v[0].c), elen(N) {}
  char* at(int64_t i1) const { return p + (i1 - 1) * elen; }
  operator CStrs() const { return CStrs(p, elen); }
};

// A caller's real store for values read: they go to vec[first], vec[first
// + 1], ... (1-based) and never beyond vec[cap]; reports name the capacity
// by capname.
struct RealStore {
  float* vec = nullptr;
  int64_t cap = 0;
  Text capname = " ";
  int64_t first = 1;
  // Places first .. first + count - 1 all lie in the store.
  bool holds(int64_t count) const { return first >= 1 && first + count - 1 <= cap; }
};

// A caller's store for element names read, with room for cap names; reports
// name the capacity by capname.
struct NameStore {
  Strs names;
  int cap = 1;
  Text capname = " ";
};

// A section of a seven-dimensional array with declared extents d: along
// dimension i it starts at index s[i] (1-based) and takes n[i] values.
struct Section7 {
  const int* d = nullptr;
  const int* s = nullptr;
  const int* n = nullptr;
  // Along every dimension the section starts at 1 or later and ends within
  // the extent.
  bool within() const {
    for (int i = 0; i < 7; ++i)
      if (s[i] < 1 || int64_t(s[i]) + n[i] - 1 > d[i]) return false;
    return true;
  }
};

// Set and element information of an "RE" array, per argument (7 slots):
// what PUT7RE writes and what the real-array readers return.
struct HaSetInfo {
  int dimsmatch = 0;                                     // logical
  int nargs = 0;                                         // argument count
  FixedStr<12> coeff;                                    // coefficient name
  int setknown = 0;                                      // logical: set information known
  FixedStr<12> sets[7];                                  // set names
  char status[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};  // "k", "e", "u"
  int argpos[7] = {};                                    // argument positions
  int elpos[7] = {};                                     // element positions
  int argmap[7] = {};                                    // argument map (readers)
};

// Work values handed from the first half of the set-and-element reading to
// the second.
struct HaSetWork {
  int nelarrays = 0;       // element-array count
  int nelnames = 0;        // element-name count
  FixedStr<12> ellist[7];  // element-name list
  int tpstel = 0;          // element total
  int nread = 0;           // element-name arrays read
  int counts[7] = {};      // names in each of them
};

// ---- record capacities (installation parameters) ----
int ha_mmrlch(Run& run);
int ha_mmrli(Run& run);
int ha_mmrlr(Run& run);

// ---- counted data record writers ----
void XMPWCB(Run& run, int unit, int dcount, CStrs store, int first, int n, int used, int cap,
            Text blanks, Status& st);
void XW1I2B(Run& run, int unit, int dsize, const int32_t* store, int first, int n1, int n2, int cap,
            Text blanks, Status& st);
void XW1R2B(Run& run, int unit, int dsize, const float* store, int first, int n1, int n2, int cap,
            Text blanks, Status& st);
void XW2I2B(Run& run, int unit, int d1, int d2, const int32_t* store, int i0, int j0, int n1,
            int n2, int cap, Text blanks, Status& st);
void XW2R2B(Run& run, int unit, int d1, int d2, const float* store, int i0, int j0, int n1, int n2,
            int cap, Text blanks, Status& st);
void WR1C1B(Run& run, int unit, int dsize, CStrs store, int first, int n, int cap, Text blanks,
            Status& st);
void WR1I1B(Run& run, int unit, int dsize, const int32_t* store, int first, int n, int cap,
            Text blanks, Status& st);
void WR1R1B(Run& run, int unit, int dsize, const float* store, int first, int n, int cap,
            Text blanks, Status& st);
void WR1C1(Run& run, int unit, int dsize, CStrs store, int first, int n, int cap, Status& st);
void WR1I1(Run& run, int unit, int dsize, const int32_t* store, int first, int n, int cap,
           Status& st);
void WR1R1(Run& run, int unit, int dsize, const float* store, int first, int n, int cap,
           Status& st);

// ---- blocked real-array records ----
// access "seq" or "dir"; sec: the section of store written.
void WR7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const float* store,
           Section7 sec, int reccap, Status& st);

// ---- array writers ----
void PUTCV(Run& run, int unit, Text header, CStrs strs, int dcount, int first, int n, int used,
           Text longname, Status& st);
void PUTIV(Run& run, int unit, Text header, const int32_t* store, int dsize, int first, int n1,
           int n2, Text longname, Status& st);
void PUTRV(Run& run, int unit, Text header, const float* store, int dsize, int first, int n1,
           int n2, Text longname, Status& st);
void PUTIS(Run& run, int unit, Text header, const int32_t* store, int d1, int d2, int i0, int j0,
           int n1, int n2, Text longname, Status& st);
void PUTRS(Run& run, int unit, Text header, const float* store, int d1, int d2, int i0, int j0,
           int n1, int n2, Text longname, Status& st);
void PUTIM(Run& run, int unit, Text header, const int32_t* store, int d1, int d2, int n1, int n2,
           Text longname, Status& st);
void PUTRM(Run& run, int unit, Text header, const float* store, int d1, int d2, int n1, int n2,
           Text longname, Status& st);
void PUTCSHA(Run& run, Text longtext, int unit, Text header, Text longname, int piece, Status& st);
// The section sec of store as a seven-dimensional array; setinfo nonzero:
// "RE" with the set-and-element record from si (status, argpos, elpos per
// argument) and the element table eltab of eltabsize names.
void PUT7RE(Run& run, int unit, Text header, const float* store, Section7 sec, int setinfo,
            const HaSetInfo& si, int eltabsize, CStrs eltab, Text longname, int reccap, int echo,
            Status& st);
void PUT7R(Run& run, int unit, Text header, const float* store, Section7 sec, Text longname,
           int reccap, int echo, Status& st);

// ---- array-definition record ----
// type, storage, longname: receiving texts (their lengths are checked).
void RDR2HA(Run& run, int unit, char* type, int typelen, char* storage, int storlen, int cap,
            int& ndim, int* sizes, char* longname, int lnlen, Status& st);
void RDR2HA(Run& run, int unit, FixedStr<2>& type, FixedStr<4>& storage, int cap, int& ndim,
            int* sizes, FixedStr<70>& longname, Status& st);

// ---- header search and positioning ----
void PS4BFS(Run& run, int unit, Text header, bool& found, Status& st);
void PS4BFSBS(Run& run, int unit, Text header, bool& found, Status& st);
void POSFIL(Run& run, int unit, Text header, char* buf, int buflen, Status& st);
void PSFILS(Run& run, int unit, Text header, char* buf, int buflen, bool& found, Status& st);
void PSFIL2(Run& run, int unit, Text header, char* buf, int buflen, bool ignorecase, bool mustfind,
            bool& found, char* asfound, int asfoundlen, Status& st);
void CKHLN(Run& run, Text header, Text longname, char* lnout, int lnoutlen, Status& st);
void FNDARR(Run& run, int unit, Text header, FixedStr<2>& type, int& size1, int& size2,
            FixedStr<70>& longname, bool& found, Status& st);

// ---- counted data record readers and skippers ----
void XMRCBD(Run& run, int unit, int cap, Text capname, Strs store, int first, int lentoread,
            int& nread, Text blanks, Status& st);
void R1C1BD(Run& run, int unit, int cap, Text capname, Strs store, int first, int& nread,
            Text blanks, Status& st);
void R1I1BD(Run& run, int unit, int cap, Text capname, int32_t* store, int first, int& nread,
            Text blanks, Status& st);
void R1R1BD(Run& run, int unit, int cap, Text capname, float* store, int first, int& nread,
            Text blanks, Status& st);
void RD1I1B(Run& run, int unit, int cap, int32_t* store, int first, int& nread, Text blanks,
            Status& st);
void RD1C1(Run& run, int unit, int cap, Strs store, int first, int& nread, Status& st);
void RD1I1(Run& run, int unit, int cap, int32_t* store, int first, int& nread, Status& st);
void RD1R1(Run& run, int unit, int cap, float* store, int first, int& nread, Status& st);
void XR2I1B(Run& run, int unit, int cap, int32_t* store, int first, int& rows, int& cols,
            Text blanks, Status& st);
void XR2R1B(Run& run, int unit, int cap, float* store, int first, int& rows, int& cols, Text blanks,
            Status& st);
void XR2I2B(Run& run, int unit, int d1, int d2, int32_t* store, int i0, int j0, int& rows,
            int& cols, Text blanks, Status& st);
void XR2R2B(Run& run, int unit, int d1, int d2, float* store, int i0, int j0, int& rows, int& cols,
            Text blanks, Status& st);
void SKAR(Run& run, int unit, int nseq, Status& st);
void SKARB(Run& run, int unit, int nseq, Text blanks, Status& st);

// ---- character and integer arrays ----
void GETCVC(Run& run, int unit, Text header, Strs store, int cap, int first, int nstr, int slen,
            FixedStr<70>& longname, Status& st);
void GETCVN(Run& run, int unit, Text header, Strs store, int cap, int first, int& nstr, int& slen,
            FixedStr<70>& longname, Status& st);
void GETISC(Run& run, int unit, Text header, int32_t* store, int d1, int d2, int i0, int j0,
            int rows, int cols, FixedStr<70>& longname, Status& st);
void GETIMC(Run& run, int unit, Text header, int32_t* store, int d1, int d2, int rows, int cols,
            FixedStr<70>& longname, Status& st);
void GETIVN(Run& run, int unit, Text header, int32_t* store, int cap, int first, int& rows,
            int& cols, FixedStr<70>& longname, Status& st);

// ---- set and element information ----
// mode: 'T' read the record, 't' skip it, 'B' read the element-name arrays,
// 'b' skip them. sizes: the array's 7 sizes.
void RDHSE(Run& run, int unit, const int sizes[7], char mode, HaSetInfo& si, HaSetWork& w,
           int ddset, NameStore el, Status& st);
void RDHSET(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, Status& st);
void RDHSEB(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, NameStore el, Status& st);

// ---- real arrays ----
void RD7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const int d[7], float* store,
           const int s[7], int sizes[7], Status& st);
void RD7RB1(Run& run, int unit, Text blanks, int cap, float* vec, int first, int sizes[7],
            Status& st);
void RDHASE(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, NameStore el, Status& st);
// The array at header into the section sec of store, through work when the
// section's layout differs from the file's; element names into el.
void FGR7CE(Run& run, int unit, Text header, float* store, Section7 sec, int echo,
            FixedStr<70>& longname, int request, HaSetInfo& si, int ddset, NameStore el,
            RealStore work, Status& st);
void FGTR7C(Run& run, int unit, Text header, float* store, Section7 sec, int echo,
            FixedStr<70>& longname, RealStore work, Status& st);
void GRVDET(Run& run, int unit, Text header, int sizes[7], int ndimuse, FixedStr<70>& longname,
            int request, HaSetInfo& si, int ddset, FixedStr<2>& type, FixedStr<4>& storage,
            HaSetWork& w, Status& st);
// The values of the array at header, one after another, into the store to.
void GRVDEB(Run& run, int unit, Text header, RealStore to, const int sizes[7], int ndimuse,
            int request, HaSetInfo& si, int ddset, NameStore el, int echo, const FixedStr<2>& type,
            const FixedStr<4>& storage, HaSetWork& w, Status& st);
void GRVADE(Run& run, int unit, Text header, RealStore to, int sizes[7], int ndimuse,
            FixedStr<70>& longname, int request, HaSetInfo& si, int ddset, NameStore el, int echo,
            Status& st);
void GTRVAD(Run& run, int unit, Text header, RealStore to, int sizes[7], int ndimuse,
            FixedStr<70>& longname, int echo, Status& st);

// ---- header listing and size queries ----
void HAHMD1(Run& run, int unit, Text header, int64_t& count, Status& st);
void HAHMD0(Run& run, int unit, int64_t& count, Status& st);
void RHMD1(Run& run, int unit, bool blanks, int64_t& count, Status& st);
void RHMDV2(Run& run, int unit, Text wtype, Text header, bool mustfind, bool& found, int64_t& count,
            Status& st);
void LSTHD2(Run& run, int unit, bool countonly, int cap, Text capname, FixedStr<4>* list,
            int& count, Status& st);
// The same listing in one pass, into a list as long as the file needs.
void LSTHD2(Run& run, int unit, std::vector<FixedStr<4>>& list, Status& st);
void KVCHMD(Run& run, const int expected[7], int fdim, const int found[7], bool& same, bool& exact,
            Status& st);
void KVCXSZ(Run& run, int ndim, const int sizes[7], char* text, int textlen, int& used, Status& st);
void KVCXSZ2(Run& run, int& ndim, const int sizes[7], char* text, int textlen, int& used,
             Status& st);
void RPRWHS(Run& run, Text action, Text vtype, int ndim, const int sizes[7], bool hasheader,
            Text header, int linelimit, Status& st);

// ---- duplicate headers and closing new files (the policy: startup/duplicate_policy.hpp) ----
void DUPHD(Run& run, int cap, int count, const FixedStr<4>* list, bool& nodup, Status& st);
void CLNWHF(Run& run, int unit, Text closestatus, Status& st);

// ---- file properties ----
void KVFLWT(Run& run, Text action, int unit, FixedStr<2>& wtype, Status& st);
void KVFLNB(Run& run, Text action, int unit, int& nblanks, Status& st);
void RHMD1H(Run& run, int unit, Text header, int64_t& count, Status& st);

// ---- creation information, program and model headers ----
void WRCREF(Run& run, int unit, Text progline, Text ftype, Status& st);
void RCREPW(Run& run, int unit, Text ftype, bool report, int repunit, Status& st);
void KVWPRI(Run& run, int unit, Status& st);
void WRTMDT(Run& run, int unit, Text form, Text remark, Text header, Text longname, Status& st);
void RDTMDT(Run& run, int unit, Text form, Text header, bool& found, char* remark, int remarklen,
            FixedStr<70>& longname, Status& st);
void WMODEL(Run& run, int unit, Text wtype, Text model, int version, Text ident, Status& st);
void RMODEL(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, char* model, int modellen,
            int& version, char* ident, int identlen, Status& st);

// ---- variable and set information headers ----
void RDVARS(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, int cap, Text capname,
            int& maxcmp, int& nvar, Strs names, int32_t* ncmp, Status& st);
void RDSTS(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, int cap, Text capname,
           bool& complete, int& nset, Strs names, int32_t* sizes, Strs labels, Status& st);
void KVHMEL(Run& run, int unit, int cap, int nset, const int32_t* sizes, bool& present,
            Strs statuses, int64_t& nel, Status& st);

}  // namespace kv
