// Set element names read from a header of a data file: the count at the
// header, the names read into the set's place, and their checks.
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/name_hash.hpp"
#include "frame/program_state.hpp"
#include "frame/strings.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "includes/set_records.hpp"
#include "includes/statement_input.hpp"
#include "modules/set_tables.hpp"
#include "modules/store_growth.hpp"

namespace kv {

namespace {

// Takes a set's element names from a header of a data file in two steps. set_names_count opens the
// file and gets the number of names; set_names_read, given that number, reads the names into the
// element store and checks them for number, blanks, style and duplicates. The set's ELAD must hold
// its first place, at least 1, before the second step. The names are checked after they are in the
// store, so a refused set leaves its names there, with the failure in the status.
void too_many(Run& run, const SetRecord& r, int count, Trace& tr, Status& st) {
  KVTO2(run, "\\n  At header '%s' expected at most %i", " names but found %i.", r.header, " ",
        r.szub0, count, st);
  if (st.error()) return;
  tr.fail("E-Too many names");
}

// The strict rules of the model language: a letter first, then letters,
// digits, "_" or "@", no blank. False after the message.
bool strict_name(Run& run, int k, const FixedStr<12>& nm, Status& st) {
  const std::string_view name = nm.trim();
  // A blank stands in for the first character of an empty name, which then fails the letter test
  // without an access past its end.
  const char c0 = name.empty() ? ' ' : name[0];
  const bool letter = (c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z');
  if (!letter) {
    KVTOG(run, 't', 0, "\\n Element number %i \"%t\" does not begin with a letter.",
          "\\n  This is normally not allowed.", "\\x", nm, " ", " ", k, 0, 0.0f, 0.0f, st);
    return false;
  }
  static constexpr const char* kRule =
      "\\n  Normally characters must be letters, digits, \"_\" or \"@\".";
  if (name.find(' ') != std::string_view::npos) {
    KVTOG(run, 't', 0, "\\n Element number %i \"%t\" has a space in its name.", kRule, "\\x", nm,
          " ", " ", k, 0, 0.0f, 0.0f, st);
    return false;
  }
  static constexpr std::string_view kAllowed = "abcdefghijklmnopqrstuvwxyz0123456789_@";
  for (char ch : name) {
    // Lower-casing first lets capitals pass against a list that holds only small letters.
    if (kAllowed.find(lower_ascii(ch)) != std::string_view::npos) continue;
    KVTOG(run, 't', 0, "\\n Element number %i \"%t\" contains character \"%t\".", kRule, "\\x", nm,
          std::string(1, ch), " ", k, 0, 0.0f, 0.0f, st);
    return false;
  }
  return true;
}

}  // namespace

void set_names_count(Run& run, const SetRecord& r, int rdun, int& lfnord, int rdfsno, int& count,
                     Trace& tr, Status& st) {
  open_for_reading(run, r.file, rdun, lfnord, rdfsno, st);
  if (st.error()) return;
  int64_t n = 0;
  HAHMD1(run, rdun, r.header, n, st);
  if (st.error()) return;
  // Every string takes at least one byte of the file.
  if (n < 0 || n > fl_size(run, rdun) || n > INT32_MAX - int64_t{run.get<QGPROGM>().TPSTEL}) {
    KVTO1(run, "\\n  At header '%s' the file gives a number of names it cannot hold.", r.header, 0,
          st);
    if (st.error()) return;
    ha::place_read(run, rdun);
    return tr.fail("E-Too many names");
  }
  // The cast loses nothing: n is now between 0 and INT32_MAX less TPSTEL.
  count = static_cast<int>(n);
  // Only status "e" takes its size from the file. For the others the size stays as it is and
  // set_names_read compares the count with it.
  if (r.szst != 'e') return;
  // SZWAIV lifts the upper limit szub0, here and in set_names_read, but not the bounds on n above.
  if (count > r.szub0 && !run.get<QGPROGM>().SZWAIV) return too_many(run, r, count, tr, st);
  run.mod<RVINC5>().SSZ(r.setno) = count;
}

void set_names_read(Run& run, const SetRecord& r, int rdun, int count, bool strict, Trace& tr,
                    Status& st) {
  auto& t = run.mod<RVINC5>();
  auto& el = run.mod<RVINC3>();
  const int at = t.ELAD(r.setno);
  if (at < 1) return tr.internal("E-SSZ(SETNO) problem");
  // The last name goes to at + count - 1: with at = 101 and 20 names, places 101 to 120 are
  // needed. This comes before the read, which is handed the store's address and its size MMEL.
  QGINCP(run, at + count - 1, el.MMEL, "MMEL", st);
  if (st.error()) return;
  int nstr = 0, slen = 0;
  FixedStr<70> longname;
  GETCVN(run, rdun, r.header, Strs(el.STEL.data()), el.MMEL, at, nstr, slen, longname, st);
  if (st.error()) return;
  // The number of names read is held against the earlier count before any of them is looked at.
  if (!ha::record_eq(run, rdun, nstr, count,
                     "its records hold %1 names where its definition gives %2.", "E 1 642", tr))
    return;
  // A name the set cannot take is named with the header and file it came
  // from.
  const auto refused = [&](Text msg) {
    ha::place_read(run, rdun);
    tr.fail(msg);
  };
  if (!run.get<QGPROGM>().SZWAIV && count > r.szub0) return too_many(run, r, count, tr, st);
  const int size = t.SSZ(r.setno);
  if (r.szst != 'e' && count != size) {
    KVTO2(run, "\\n  At header '%s' expected %i", " names but found %i.", r.header, " ", size,
          count, st);
    if (st.error()) return;
    return refused("E-Unexpected number of names");
  }
  // Names shorter in the file than the store's 12 characters get blanks behind them: with slen =
  // 8, columns 9 to 12 are cleared. Otherwise characters left there would count as part of the
  // name in the checks below.
  if (size > 0 && slen < 12) {
    for (int k = 0; k < size; ++k) el.STEL(at + k).put(slen + 1, 12, " ");
  }
  for (int k = 1; k <= size; ++k) {
    if (stop_in_loop(run, "set names", st)) return;
    const FixedStr<12>& nm = el.STEL(at + k - 1);
    if (nm.is_blank()) {
      KVTOG(run, 't', 0, "\\n  Element name number %i is all blanks.", "\\n  This is not allowed.",
            "\\x", " ", " ", " ", k, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
      return refused("E-One name blank");
    }
    // False can mean a broken rule or a message that failed, so the status is looked at next,
    // before the advice on flexible style is printed.
    if (!strict || strict_name(run, k, nm, st)) continue;
    if (st.error()) return;
    KVTOG(run, 't', 0, "\\n If you wish to use this element name, add the statement",
          "\\n   \"set elements read style = flexible ;\" \\n%s", "\\x",
          " to your Command file (see section 4.6.9 of KVD-2).", " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
    return refused("E-Illegal element name (QORDA style)");
  }
  std::vector<Text> list;
  for (int k = 0; k < size; ++k) list.push_back(el.STEL(at + k));
  // KVCDA gives the equal pair as positions from 1, while list counts from 0, hence first - 1 in
  // the message.
  int dup = 0, first = 0, second = 0;
  KVCDA(run, "first", size, list.data(), 1, dup, first, second, st);
  if (st.error()) return;
  if (dup == 0) return;
  KVTOG(run, 't', 0, "\\n  Element numbers %i and %i are the same '%t' %s.",
        "\\n  This is not allowed.", "\\x", list[first - 1], "(ignoring case)", " ", first, second,
        0.0f, 0.0f, st);
  if (st.error()) return;
  refused("E-Duplicate names");
}

}  // namespace kv
