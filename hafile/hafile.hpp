// Header-array files: writers, readers, header search and listing, size
// queries, duplicate headers, file properties, creation information,
// model-description headers and header copy.
//
// Stores are passed as in the original: a pointer to the first element with
// the declared extents; positions and indices are 1-based. String stores are
// views of contiguous fixed-width elements (FixedStr<N> arrays qualify).
// Every routine ends with the status; files are untrusted: every count read
// is checked before it is used.
//
// Names of the record and array routines:
//   W, R     write, read (WR, RD, XW, XR, R1: a record writer or reader).
//   X        the data records of a 1C, 2I or 2R array (strings at a used
//            length, matrices with their bounds); without X: counted
//            one-dimensional records (XXWT "4b" files, work files).
//   M        (XMPWCB, XMRCBD) many strings: counted 1C records.
//   1, 2     the shape on each side, source first: XW1I2B writes a vector
//            store (1) as matrix records (2), XR2I1B reads matrix records
//            (2) into a vector store (1), WR1C1 a vector into counted
//            one-dimensional records. A 2-dimensional store comes with its
//            declared rows and columns and a first row and column.
//   I, R, C  integers (int4), reals (real4), character strings.
//   B        each record begins with a blank text, the blanks argument
//            (4 blanks in arrays; the file's XXNB count in "4b" files);
//            without B the records have none.
//   D        (R1C1BD ...) the capacity is named: capname appears in the
//            capacity report.
//   GET*, PUT*, GT*, FG*  a whole array found by or written under its
//            header: CV strings, IV/RV a vector, IS/RS a section of a
//            matrix, IM/RM a matrix from (1, 1), 7R seven dimensions, RE
//            with set and element information. A final C: the caller gives
//            the sizes and they are checked; N: they come from the file.
//   blanks   the expected blank text; a reader checks every record's
//            leading bytes against it.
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
// Characters one 1C data record may hold (installation parameter).
int ha_mmrlch(Run& run);
// Integers one data record may hold (installation parameter).
int ha_mmrli(Run& run);
// Reals one data record may hold (installation parameter).
int ha_mmrlr(Run& run);

// ---- counted data record writers ----
// Strings first .. first + n - 1 of store (dcount declared), each cut to its first used characters,
// as counted 1C records of at most cap characters.
void XMPWCB(Run& run, int unit, int dcount, CStrs store, int first, int n, int used, int cap,
            Text blanks, Status& st);
// An n1 x n2 integer matrix held column by column in store from position first (dsize declared), as
// 2I data records of at most cap values.
void XW1I2B(Run& run, int unit, int dsize, const int32_t* store, int first, int n1, int n2, int cap,
            Text blanks, Status& st);
// As XW1I2B, reals: the data records of a 2R array.
void XW1R2B(Run& run, int unit, int dsize, const float* store, int first, int n1, int n2, int cap,
            Text blanks, Status& st);
// Rows i0 .. i0 + n1 - 1 and columns j0 .. j0 + n2 - 1 of the d1 x d2 integer matrix store, as 2I
// data records of at most cap values.
void XW2I2B(Run& run, int unit, int d1, int d2, const int32_t* store, int i0, int j0, int n1,
            int n2, int cap, Text blanks, Status& st);
// As XW2I2B, reals.
void XW2R2B(Run& run, int unit, int d1, int d2, const float* store, int i0, int j0, int n1, int n2,
            int cap, Text blanks, Status& st);
// Strings first .. first + n - 1 of store (dsize declared) as counted 1-dimensional records of at
// most cap items, each beginning with blanks.
void WR1C1B(Run& run, int unit, int dsize, CStrs store, int first, int n, int cap, Text blanks,
            Status& st);
// As WR1C1B, integers.
void WR1I1B(Run& run, int unit, int dsize, const int32_t* store, int first, int n, int cap,
            Text blanks, Status& st);
// As WR1C1B, reals.
void WR1R1B(Run& run, int unit, int dsize, const float* store, int first, int n, int cap,
            Text blanks, Status& st);
// As WR1C1B without blanks (work files).
void WR1C1(Run& run, int unit, int dsize, CStrs store, int first, int n, int cap, Status& st);
// As WR1I1B without blanks (work files).
void WR1I1(Run& run, int unit, int dsize, const int32_t* store, int first, int n, int cap,
           Status& st);
// As WR1R1B without blanks (work files).
void WR1R1(Run& run, int unit, int dsize, const float* store, int first, int n, int cap,
           Status& st);

// ---- blocked real-array records ----
// access "seq" or "dir"; sec: the section of store written.
void WR7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const float* store,
           Section7 sec, int reccap, Status& st);

// ---- array writers ----
// A whole 1C array at header: strings first .. first + n - 1 of strs (dcount declared), each of
// used characters.
void PUTCV(Run& run, int unit, Text header, CStrs strs, int dcount, int first, int n, int used,
           Text longname, Status& st);
// A whole 2I array at header: an n1 x n2 matrix held column by column in store from position first
// (dsize declared).
void PUTIV(Run& run, int unit, Text header, const int32_t* store, int dsize, int first, int n1,
           int n2, Text longname, Status& st);
// As PUTIV, a 2R array of reals.
void PUTRV(Run& run, int unit, Text header, const float* store, int dsize, int first, int n1,
           int n2, Text longname, Status& st);
// A whole 2I array at header: rows i0 .. i0 + n1 - 1 and columns j0 .. j0 + n2 - 1 of the d1 x d2
// matrix store.
void PUTIS(Run& run, int unit, Text header, const int32_t* store, int d1, int d2, int i0, int j0,
           int n1, int n2, Text longname, Status& st);
// As PUTIS, a 2R array of reals.
void PUTRS(Run& run, int unit, Text header, const float* store, int d1, int d2, int i0, int j0,
           int n1, int n2, Text longname, Status& st);
// PUTIS of the n1 x n2 matrix from row 1 and column 1.
void PUTIM(Run& run, int unit, Text header, const int32_t* store, int d1, int d2, int n1, int n2,
           Text longname, Status& st);
// PUTRS of the n1 x n2 matrix from row 1 and column 1.
void PUTRM(Run& run, int unit, Text header, const float* store, int d1, int d2, int n1, int n2,
           Text longname, Status& st);
// A long text as a 1C array at header, cut into strings of piece characters.
void PUTCSHA(Run& run, Text longtext, int unit, Text header, Text longname, int piece, Status& st);
// The section sec of store as a seven-dimensional array; setinfo nonzero:
// "RE" with the set-and-element record from si (status, argpos, elpos per
// argument) and the element table eltab of eltabsize names.
void PUT7RE(Run& run, int unit, Text header, const float* store, Section7 sec, int setinfo,
            const HaSetInfo& si, int eltabsize, CStrs eltab, Text longname, int reccap, int echo,
            Status& st);
// PUT7RE without set information: an "RL" array.
void PUT7R(Run& run, int unit, Text header, const float* store, Section7 sec, Text longname,
           int reccap, int echo, Status& st);

// ---- array-definition record ----
// type, storage, longname: receiving texts (their lengths are checked).
void RDR2HA(Run& run, int unit, char* type, int typelen, char* storage, int storlen, int cap,
            int& ndim, int* sizes, char* longname, int lnlen, Status& st);
// The same into fixed texts of the record's own widths.
void RDR2HA(Run& run, int unit, FixedStr<2>& type, FixedStr<4>& storage, int cap, int& ndim,
            int* sizes, FixedStr<70>& longname, Status& st);

// ---- header search and positioning ----
// Finds header (letter case ignored) searching on from the current record and round from the start;
// found: the file stands after the header record.
void PS4BFS(Run& run, int unit, Text header, bool& found, Status& st);
// PS4BFS, then one record back when found, so the file stands before the header record.
void PS4BFSBS(Run& run, int unit, Text header, bool& found, Status& st);
// Finds header (exact letter case) as PS4BFS does; buf is the caller's scratch of header's length;
// not finding it is an error.
void POSFIL(Run& run, int unit, Text header, char* buf, int buflen, Status& st);
// As POSFIL, but not finding the header only sets found false.
void PSFILS(Run& run, int unit, Text header, char* buf, int buflen, bool& found, Status& st);
// As POSFIL with letter case folded when ignorecase, an error for an absent header only when
// mustfind; the header as written on the file into asfound.
void PSFIL2(Run& run, int unit, Text header, char* buf, int buflen, bool ignorecase, bool mustfind,
            bool& found, char* asfound, int asfoundlen, Status& st);
// Checks header before a write (4 characters, not all blank) and fits longname into lnout (70
// characters); a longer name is cut with a warning.
void CKHLN(Run& run, Text header, Text longname, char* lnout, int lnoutlen, Status& st);
// Finds the 1C, 2I or 2R array at header and returns its type, its two sizes and its long name
// without reading its data.
void FNDARR(Run& run, int unit, Text header, FixedStr<2>& type, int& size1, int& size2,
            FixedStr<70>& longname, bool& found, Status& st);

// ---- counted data record readers and skippers ----
// Counted 1C records into store from position first, only the first lentoread characters of each
// element; nread: the array's string count; capacity cap named capname.
void XMRCBD(Run& run, int unit, int cap, Text capname, Strs store, int first, int lentoread,
            int& nread, Text blanks, Status& st);
// Counted 1-dimensional records of strings, beginning with blanks, into store from position first;
// nread: the array's total; capacity cap named capname.
void R1C1BD(Run& run, int unit, int cap, Text capname, Strs store, int first, int& nread,
            Text blanks, Status& st);
// As R1C1BD, integers.
void R1I1BD(Run& run, int unit, int cap, Text capname, int32_t* store, int first, int& nread,
            Text blanks, Status& st);
// As R1C1BD, reals.
void R1R1BD(Run& run, int unit, int cap, Text capname, float* store, int first, int& nread,
            Text blanks, Status& st);
// As R1I1BD, with the capacity unnamed.
void RD1I1B(Run& run, int unit, int cap, int32_t* store, int first, int& nread, Text blanks,
            Status& st);
// Counted 1-dimensional records of strings without blanks (work files) into store from position
// first; nread: the array's total.
void RD1C1(Run& run, int unit, int cap, Strs store, int first, int& nread, Status& st);
// As RD1C1, integers.
void RD1I1(Run& run, int unit, int cap, int32_t* store, int first, int& nread, Status& st);
// As RD1C1, reals.
void RD1R1(Run& run, int unit, int cap, float* store, int first, int& nread, Status& st);
// 2I data records into store column by column from position first (capacity cap); rows and cols:
// the matrix's sizes read.
void XR2I1B(Run& run, int unit, int cap, int32_t* store, int first, int& rows, int& cols,
            Text blanks, Status& st);
// As XR2I1B, 2R data records of reals.
void XR2R1B(Run& run, int unit, int cap, float* store, int first, int& rows, int& cols, Text blanks,
            Status& st);
// 2I data records into the d1 x d2 matrix store from row i0 and column j0; rows and cols: the
// matrix's sizes read.
void XR2I2B(Run& run, int unit, int d1, int d2, int32_t* store, int i0, int j0, int& rows,
            int& cols, Text blanks, Status& st);
// As XR2I2B, 2R data records of reals.
void XR2R2B(Run& run, int unit, int d1, int d2, float* store, int i0, int j0, int& rows, int& cols,
            Text blanks, Status& st);
// Passes over nseq whole counted sequences without blanks, checking their to-come counts.
void SKAR(Run& run, int unit, int nseq, Status& st);
// As SKAR, the records beginning with blanks.
void SKARB(Run& run, int unit, int nseq, Text blanks, Status& st);

// ---- character and integer arrays ----
// The 1C array at header into store from position first (capacity cap): it must hold nstr strings
// of slen characters; its long name out.
void GETCVC(Run& run, int unit, Text header, Strs store, int cap, int first, int nstr, int slen,
            FixedStr<70>& longname, Status& st);
// As GETCVC, nstr and slen taken from the file and returned.
void GETCVN(Run& run, int unit, Text header, Strs store, int cap, int first, int& nstr, int& slen,
            FixedStr<70>& longname, Status& st);
// The 2I array at header into rows i0 .. and columns j0 .. of the d1 x d2 matrix store: it must
// have rows x cols values; its long name out.
void GETISC(Run& run, int unit, Text header, int32_t* store, int d1, int d2, int i0, int j0,
            int rows, int cols, FixedStr<70>& longname, Status& st);
// GETISC from row 1 and column 1.
void GETIMC(Run& run, int unit, Text header, int32_t* store, int d1, int d2, int rows, int cols,
            FixedStr<70>& longname, Status& st);
// The 2I array at header into store column by column from position first (capacity cap); rows and
// cols: its sizes on the file; its long name out.
void GETIVN(Run& run, int unit, Text header, int32_t* store, int cap, int first, int& rows,
            int& cols, FixedStr<70>& longname, Status& st);

// ---- set and element information ----
// mode: 'T' read the record, 't' skip it, 'B' read the element-name arrays,
// 'b' skip them. sizes: the array's 7 sizes.
void RDHSE(Run& run, int unit, const int sizes[7], char mode, HaSetInfo& si, HaSetWork& w,
           int ddset, NameStore el, Status& st);
// First half of RDHSE: the set-and-element record read (request nonzero, 'T') or skipped ('t').
void RDHSET(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, Status& st);
// Second half of RDHSE: the element-name arrays read into el (request nonzero, 'B') or skipped
// ('b'); the first half's outputs are passed back in.
void RDHSEB(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, NameStore el, Status& st);

// ---- real arrays ----
// The blocked records of an RE or RL array, from its sizes record ("seq": where the file stands;
// "dir": record firstrec), into the section of store with extents d starting at s; sizes: the 7
// sizes read.
void RD7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const int d[7], float* store,
           const int s[7], int sizes[7], Status& st);
// The blocked records of an RE or RL array, from its sizes record, into vec from position first
// (capacity cap) in the array's own shape; sizes: the 7 sizes read.
void RD7RB1(Run& run, int unit, Text blanks, int cap, float* vec, int first, int sizes[7],
            Status& st);
// RDHSET then RDHSEB: the set-and-element information after the array-definition record of an array
// of the given sizes.
void RDHASE(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, NameStore el, Status& st);
// The array at header into the section sec of store, through work when the
// section's layout differs from the file's; element names into el.
void FGR7CE(Run& run, int unit, Text header, float* store, Section7 sec, int echo,
            FixedStr<70>& longname, int request, HaSetInfo& si, int ddset, NameStore el,
            RealStore work, Status& st);
// FGR7CE without set information (request 0).
void FGTR7C(Run& run, int unit, Text header, float* store, Section7 sec, int echo,
            FixedStr<70>& longname, RealStore work, Status& st);
// The header side of GRVADE: header found, array-definition record and set-and-element record read;
// type, storage, sizes and work values out for GRVDEB.
void GRVDET(Run& run, int unit, Text header, int sizes[7], int ndimuse, FixedStr<70>& longname,
            int request, HaSetInfo& si, int ddset, FixedStr<2>& type, FixedStr<4>& storage,
            HaSetWork& w, Status& st);
// The values of the array at header, one after another, into the store to.
void GRVDEB(Run& run, int unit, Text header, RealStore to, const int sizes[7], int ndimuse,
            int request, HaSetInfo& si, int ddset, NameStore el, int echo, const FixedStr<2>& type,
            const FixedStr<4>& storage, HaSetWork& w, Status& st);
// The real array at header (2R, RE or RL) into the store to in its own shape; sizes out, element
// names into el when request is nonzero; echoed when echo is nonzero.
void GRVADE(Run& run, int unit, Text header, RealStore to, int sizes[7], int ndimuse,
            FixedStr<70>& longname, int request, HaSetInfo& si, int ddset, NameStore el, int echo,
            Status& st);
// GRVADE without set information (request 0).
void GTRVAD(Run& run, int unit, Text header, RealStore to, int sizes[7], int ndimuse,
            FixedStr<70>& longname, int echo, Status& st);

// ---- header listing and size queries ----
// Item count of the array at header, from its array-definition record; an absent header is an
// error.
void HAHMD1(Run& run, int unit, Text header, int64_t& count, Status& st);
// Item count of the array whose header record was just read; the file ends before that header
// record.
void HAHMD0(Run& run, int unit, int64_t& count, Status& st);
// Item count of the counted array whose header record was just read (blanks: its records begin with
// 4 blanks); the file ends after the whole array.
void RHMD1(Run& run, int unit, bool blanks, int64_t& count, Status& st);
// Item count of the array at header by the file's write type wtype ("ha" or "4b"); -1 and found
// false when absent (an error when mustfind).
void RHMDV2(Run& run, int unit, Text wtype, Text header, bool mustfind, bool& found, int64_t& count,
            Status& st);
// The headers of the file in file order into list (capacity cap named capname); countonly: only
// count them.
void LSTHD2(Run& run, int unit, bool countonly, int cap, Text capname, FixedStr<4>* list,
            int& count, Status& st);
// The same listing in one pass, into a list as long as the file needs.
void LSTHD2(Run& run, int unit, std::vector<FixedStr<4>>& list, Status& st);
// Compares the 7 expected sizes with the fdim found ones: exact when equal place by place (the
// expected beyond fdim being 1), same when equal once every size of 1 is left out; a message when
// not the same.
void KVCHMD(Run& run, const int expected[7], int fdim, const int found[7], bool& same, bool& exact,
            Status& st);
// The sizes as text (such as 3x4) into text; used: its used length.
void KVCXSZ(Run& run, int ndim, const int sizes[7], char* text, int textlen, int& used, Status& st);
// As KVCXSZ; ndim below 0 is replaced by the count up to the last size that is not 1.
void KVCXSZ2(Run& run, int& ndim, const int sizes[7], char* text, int textlen, int& used,
             Status& st);
// The echo line of an array read (action "r") or written ("w") of reals (vtype "r") or integers
// ("i"), cut at linelimit; nothing when echo is off.
void RPRWHS(Run& run, Text action, Text vtype, int ndim, const int sizes[7], bool hasheader,
            Text header, int linelimit, Status& st);

// ---- duplicate headers and closing new files (the policy: startup/duplicate_policy.hpp) ----
// Finds and reports the headers of list[0 .. count - 1] that are equal apart from letter case;
// nodup: none are.
void DUPHD(Run& run, int cap, int count, const FixedStr<4>* list, bool& nodup, Status& st);
// Closes a new header-array file with closestatus ("keep" or "delete") after checking it for
// duplicate headers under the run's policy.
void CLNWHF(Run& run, int unit, Text closestatus, Status& st);

// ---- file properties ----
// Writes ("wr") or reads ("rd") the file's write type ("ha" or "4b") at header XXWT.
void KVFLWT(Run& run, Text action, int unit, FixedStr<2>& wtype, Status& st);
// Writes ("wr") or reads ("rd") the blank count of the file's counted records at header XXNB.
void KVFLNB(Run& run, Text action, int unit, int& nblanks, Status& st);
// Item count of the array at header, read by the file's own write type (XXWT).
void RHMD1H(Run& run, int unit, Text header, int64_t& count, Status& st);

// ---- creation information, program and model headers ----
// Writes the creation information (program line progline, release line, date and time) in the form
// of ftype ("header", "unformatted", "formatted", "print") where the file stands.
void WRCREF(Run& run, int unit, Text progline, Text ftype, Status& st);
// Reads the creation information of form ftype from the start of the file; reports it on repunit
// when report.
void RCREPW(Run& run, int unit, Text ftype, bool report, int repunit, Status& st);
// Writes XXPR: the program version and the release integers as a 2I array of 2 x 1.
void KVWPRI(Run& run, int unit, Status& st);
// Writes a dated remark (40 characters) at header on an "unformatted" (a 1C array) or a "formatted"
// file (two lines).
void WRTMDT(Run& run, int unit, Text form, Text remark, Text header, Text longname, Status& st);
// Finds and reads the dated remark at header back into remark; found false when absent.
void RDTMDT(Run& run, int unit, Text form, Text header, bool& found, char* remark, int remarklen,
            FixedStr<70>& longname, Status& st);
// Writes MODL (model name, version, identifier) by the write type wtype.
void WMODEL(Run& run, int unit, Text wtype, Text model, int version, Text ident, Status& st);
// Reads MODL into model, version and ident; the write type read from XXWT unless wtknown.
void RMODEL(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, char* model, int modellen,
            int& version, char* ident, int identlen, Status& st);

// ---- variable and set information headers ----
// The variables of a model file (VARS, VNCP) into names and ncmp (capacity cap named capname); nvar
// and the largest component count maxcmp out.
void RDVARS(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, int cap, Text capname,
            int& maxcmp, int& nvar, Strs names, int32_t* ncmp, Status& st);
// The sets of a model file (STNM, SSZ/STSZ, STLB) into names, sizes and labels; complete false when
// a header is missing (not an error).
void RDSTS(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, int cap, Text capname,
           bool& complete, int& nset, Strs names, int32_t* sizes, Strs labels, Status& st);
// Total number of set elements nel: STEL's item count, else the sizes of the sets whose ELST status
// is "k" (statuses into statuses, present: ELST found).
void KVHMEL(Run& run, int unit, int cap, int nset, const int32_t* sizes, bool& present,
            Strs statuses, int64_t& nel, Status& st);

}  // namespace kv
