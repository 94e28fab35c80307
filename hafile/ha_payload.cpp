// Array-definition and set-and-element record payloads.
#include "hafile/ha_payload.hpp"

namespace kv {

// The count is written as given, but at most 7 sizes follow. With ndim 2 the record takes 4 + 2 +
// 4 + 70 + 4 + 8 = 92 bytes.
void encode_array_def(PayloadOut& o, const ArrayDef& d) {
  o.blanks(4);
  o.text(d.type, 2);
  o.text(d.storage, 4);
  o.text(d.longname, 70);
  o.int4(d.ndim);
  for (int i = 0; i < d.ndim && i < 7; ++i) o.int4(d.sizes[i]);
}

bool decode_array_def(PayloadIn& in, int cap, FixedStr<4>& lead, ArrayDef& d) {
  in.text(lead, 4);
  in.text(d.type, 2);
  in.text(d.storage, 4);
  in.text(d.longname, 70);
  d.ndim = in.int4();
  // d.ndim keeps the count as read while n bounds the loop: with cap 7, a count of 9 reads 7 sizes
  // and -1 reads none.
  const int n = d.ndim < 1 ? 0 : (d.ndim < cap ? d.ndim : cap);
  for (int i = 0; i < 7; ++i) d.sizes[i] = 1;
  for (int i = 0; i < n && i < 7; ++i) d.sizes[i] = in.int4();
  return in.ok();
}

void encode_set_element(PayloadOut& o, const SetElementRec& r) {
  o.blanks(4);
  o.int4(r.nelarrays);
  o.logical(r.dimsmatch);
  o.int4(r.nargs);
  o.text(r.coeff, 12);
  o.logical(r.setknown);
  // Arguments go out field by field: 2 of them give 24 bytes of names, 2 of status, then 8 of
  // positions.
  for (int i = 0; i < r.nargs; ++i) o.text(r.sets[i], 12);
  for (int i = 0; i < r.nargs; ++i) o.bytes(&r.status[i], 1);
  for (int i = 0; i < r.nargs; ++i) o.int4(r.argpos[i]);
  o.int4(r.nelnames);
  for (int i = 0; i < r.nelnames; ++i) o.text(r.elnames[i], 12);
}

}  // namespace kv
